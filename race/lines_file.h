// The robot lines files of a track folder, one per robot skill: the text
// header "ct03 %d" with the number of timed segments, then per segment its
// line count followed by its lines, each a line of nine numbers (point count
// and statistics) and one "[x y z] speed lean" line per point. Empty slots
// are not written, so a file read back fills each segment's first slots.
#pragma once
#include <cstdint>

struct vfs_file;

// The file names by skill: "lines_novice", "lines_amateur", "lines_expert".
extern const char* const robot_line_file_names[3];

// Reads a lines file into the library. A header whose count is not the
// library's segment count leaves the library as it was; a truncated file
// keeps what was read before the fault. Returns the number of segments whose
// line count was read; *fault (when given) is "" for a whole file, else
// what was wrong, in words for the player.
int32_t read_line_library(vfs_file* file, const char** fault = nullptr);
// Writes the library in the file format; 1 when every write succeeded.
int write_line_library(vfs_file* file);

// Reads the skill's file of the loaded track folder into the library.
void read_robot_lines(int32_t skill);
// With learning on (--learn), writes the library to the skill's file of the
// loaded track folder when the folder is one of the track list's: under a
// temporary name first, renamed into place only when complete, so a failed
// write keeps the old lines. Nothing is written otherwise.
void write_robot_lines(int32_t skill);

// Saving the edited track back into its folder: the billboards, the timing
// gates, the terrain's files, the statues and the gradients, each file whole
// or not at all (written under a temporary name, renamed into place). A file
// that cannot be written is reported on the console and the others are
// still written; the track counts as saved only when every one was.
#pragma once

struct vfs_file;

// The "timing_gates" text of the loaded course (starting positions, gates,
// both lap lists) onto a stream.
void write_timing_gates_stream(vfs_file* stream);
// Writes "@" + track folder + "/timing_gates"; 1 when written, else 0 with
// "Can't open 'timing_gates'" on the console.
int write_timing_gates();

// The "statues" text (the file's statues and those added since, not the
// gate statues and not those the track script made) onto a stream.
void write_statues_stream(vfs_file* stream);
// Writes "@" + track folder + "/statues"; 1 when written, else 0 with
// "Can't open 'statues'" on the console.
int write_statues();

// 's' and the Save button: writes every file of the track, then shows
// "Saved!" and clears the change-since-save bit when all were written.
// Refused while the terrain's edit lock is set (a server's track).
// 1 when every file was written.
int save_track();

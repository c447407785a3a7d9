// The operating-system services the file streams stand on: opening files
// with the game's case-insensitive names, creating folders, the program's
// own folder and its game data, and starting a helper program.
#pragma once
#include <cstddef>
#include <cstdio>

// The game's file names ignore case, as on the system it was made for. Writes
// `path` into `out` with every component that exists on disk (in any ASCII
// case) spelled as on disk; components from the first one that matches
// nothing on are kept as written. An exact match wins; among several
// case-insensitive matches the first in byte order does. 1 when every
// component matched.
int resolve_path_case(const char* path, char* out, size_t size);

// fopen with case-insensitive matching of the path's components. A read-mode
// open gives only regular files: a folder, FIFO, device or socket is refused at
// once, without blocking (all but folders logged). For writes an existing file
// of the same name in another case is the one written.
FILE* open_file_ignoring_case(const char* path, const char* mode);

// For reading: the first of path + suffixes[0], path + suffixes[1], ... that
// open_file_ignoring_case would open, the folder part matched once for all;
// *chosen is the index of its suffix. NULL when none opens.
FILE* open_first_variant_ignoring_case(const char* path, const char* const* suffixes, int count, int* chosen);

// A write-mode open (as open_file_ignoring_case) that stays inside `folder`,
// a real path without links: the folder the file goes in must be `folder`
// or lie within it once its links are followed, and the file itself must be
// no symbolic link (a link fails with ELOOP, a folder outside with EXDEV).
// An existing file is emptied only after both checks.
FILE* open_file_for_writing_inside(const char* path, const char* mode, const char* folder);

// Creates the folder ending before each '/' of the path (runs of '/' count
// as one); failures, for example because the folder exists, are ignored.
// Existing folders are matched without regard to case.
void create_parent_folders(const char* path);

// The folder holding the running program (from /proc/self/exe), without a
// trailing slash. 0 when the path cannot be had or does not fit.
int program_folder(char* out, size_t size);

// The game-data folder that goes with a program in the folder `program`,
// without a trailing slash: "../share/velmoor" from it (installed as
// <prefix>/bin and <prefix>/share/velmoor), else "data" in it (the build
// tree), the first of the two that holds a regular file `archive_name`, with
// its links and ".." resolved; else `program` itself. 0 when the path does
// not fit.
int data_folder_of_program(const char* program, const char* archive_name, char* out, size_t size);

// data_folder_of_program for the running program. 0 when its folder cannot
// be had or the path does not fit.
int program_data_folder(const char* archive_name, char* out, size_t size);

// Starts `argv[0]` (looked up on PATH unless it holds a slash) with the
// argument vector as given, no shell involved, and waits for it. The exit
// code, or -1 when it could not be started or did not exit normally.
int run_program(const char* const argv[]);

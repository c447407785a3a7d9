// Opening game files by name. An '@' name ("@config", "@tracks/a/terrain.hf")
// is relative to the search roots: each root is tried directly (with the
// ".gz", ".scram" and ".gz.scram" variants for reading), home folder first;
// writes go to the home folder only. Reads then fall back to the file index, which also
// holds the members of ".saf" archives. Any other name is a path used as it
// is. '@' names often come from outside the program (demos, servers, track
// scripts), so one that could lead outside the roots opens nothing.
#pragma once
#include "core/vfs_stream.h"

// A new stream, or NULL. Modes are fopen modes ("rb" and "wb"). A write mode
// with an '@' name opens in the home folder only (logged when it can't).
vfs_file* vfs_open(const char* name, const char* mode);

// Releases everything the stream holds and frees it. NULL is ignored.
void vfs_close(vfs_file* stream);

// Renames a file, replacing the target; an '@' name means that name in root 0
// (the home folder). 1 on success. A failed rename leaves both files as they
// were.
int vfs_rename(const char* from, const char* to);

// Removes a file; an '@' name means that name in root 0 (the home folder).
// 1 on success.
int vfs_remove(const char* name);

// The path on disk that vfs_rename and vfs_remove act on for `name` (root 0
// for an '@' name), existing components spelled as on disk. 0 when there is
// none (a refused '@' name, no home folder, too long).
int vfs_physical_path(const char* name, char* out, size_t size);

// For tests: after `count` more renames have succeeded, every further
// vfs_rename fails, leaving both files as they were, as a program killed at
// that moment would. A negative count turns the failure off (the start
// state).
void vfs_fail_renames_after(int count);

// The bytes after '@' of an '@' name stay inside the roots: no ".." folder,
// no leading slash and no drive letter. 1 when the name is safe.
int game_name_is_contained(const char* relative);

// A file name read from a track or data file may be opened only when it is
// an '@' name that stays inside the game folders: no absolute path, no ".."
// folder, no drive letter. Any other name would be a path of the running
// program's own folder or of the whole system. 1 when it is; otherwise 0 and
// a line naming `source`, the file the name came from, in the log and on
// standard error (a reported file problem).
int file_name_is_contained(const char* name, const char* source);

// Largest file file_to_string reads, plus one.
const uint32_t file_to_string_limit = 16777216;

// The whole file (any name vfs_open takes) as a new NUL-terminated block from
// checked_malloc, which the caller frees. NULL when it does not open or is
// file_to_string_limit bytes or longer (logged).
char* file_to_string(const char* name);

// Frees the roots, the file index and its name list (at shutdown).
void vfs_shutdown();

// Opening the files of a track folder: every file is opened by its '@' name,
// "@" + folder + "/" + file, so the search roots, the file index and the
// compressed and scrambled variants apply to each.
#pragma once
#include "core/vfs_stream.h"
#include "render/gl_init.h"

// Opens "@" + folder + "/" + name with an fopen mode, or NULL.
vfs_file* open_in_track_folder(const char* folder, const char* name, const char* mode);

// When `name` ends with `suffix`, the texture named `name` with that suffix
// replaced by `new_suffix` (0 when it cannot be loaded); otherwise 0.
texture_id load_texture_with_suffix(const char* name, const char* suffix, const char* new_suffix);

// Folder names reach the loader from servers and demos: one is taken only
// when it is not empty, fits the track folder record, and stays inside the
// search roots (no ".." folder, no leading slash or drive letter, no
// backslash). 1 when the name may be loaded.
int track_folder_name_is_safe(const char* folder);

// "@" + folder + "/" + name as a new block from xmalloc (fatal when out of
// memory); the caller frees it with checked_free.
char* track_file_at_name(const char* folder, const char* name);

// Opening the files of a track folder: the folder's '@' name, "/" and the
// file name. Saves go through core/vfs_save.h.
#pragma once
#include "core/vfs_stream.h"

// Opens folder + "/" + name for reading ("rb"), or NULL. With bit 0 of
// must_exist set a failure prints "Can't open '%.950s'" on the console. With
// no folder the name tried is empty, so nothing opens.
vfs_file* open_track_file(const char* folder, const char* name, int must_exist);

// folder + "/" + name + suffix; "" when there is no folder.
void track_file_name(char* out, int size, const char* folder, const char* name, const char* suffix);

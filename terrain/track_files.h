// Opening the files of a track folder: the folder's '@' name, "/" and the
// file name. Saves go through core/vfs_save.h.
#pragma once
#include <cstdint>

#include "core/vfs_stream.h"

// Opens folder + "/" + name for reading ("rb"), or NULL. With bit 0 of
// must_exist set a failure prints "Can't open '%.950s'" on the console. With
// no folder the name tried is empty, so nothing opens.
vfs_file* open_track_file(const char* folder, const char* name, int must_exist);

// A track file already read whole by the caller (as the file system
// delivers it, inflated), handed over so that the next open_track_file of the
// same folder and name reads these bytes instead of the file again. The
// terrain takes the xmalloc'ed bytes; `shown` is the path and `stored_kind`
// the vfs_kind of the file they came from, for log lines. An offer replaces the one before; forget_offered_track_file frees
// it once it is no longer needed (its stream closed).
void offer_track_file(const char* folder, const char* name, uint8_t* bytes, uint32_t size, const char* shown,
                      int32_t stored_kind);
void forget_offered_track_file();

// folder + "/" + name + suffix; "" when there is no folder.
void track_file_name(char* out, int size, const char* folder, const char* name, const char* suffix);

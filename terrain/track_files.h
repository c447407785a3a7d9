// Opening the files of a track folder: the folder's '@' name, "/" and the
// file name. Saving writes each file under a temporary name first and renames
// it into place once it is complete, so a failed save never leaves a half
// written file where the track's own was.
#pragma once
#include "core/vfs_stream.h"

// Opens folder + "/" + name for reading ("rb"), or NULL. With bit 0 of
// must_exist set a failure prints "Can't open '%.950s'" on the console. With
// no folder the name tried is empty, so nothing opens.
vfs_file* open_track_file(const char* folder, const char* name, int must_exist);

// The name a file of the folder is written under before it is renamed into
// place: folder + "/" + name + ".tmp".
void track_file_name(char* out, int size, const char* folder, const char* name, const char* suffix);

// A file being written into the track folder.
struct track_file_writer {
    vfs_file* stream;
    char final_name[1024];
    char temporary_name[1040];
};

// Creates the temporary file; 0 when it cannot be created.
int begin_track_file(track_file_writer* writer, const char* folder, const char* name);
// Flushes and closes the temporary file and, when every byte reached it,
// renames it over the track's file. 1 on success; on failure the track's own
// file is left as it was.
int finish_track_file(track_file_writer* writer, int written);

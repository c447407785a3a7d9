// Opening the settings files ("@config", "@setups/..."): the one place that
// turns their '@' names into streams, so reads and writes land in the home
// folder.
#pragma once
#include "core/vfs_stream.h"

// The line buffer of the settings readers: a line of "@config" or of a setup
// file is at most settings_line_bytes - 1 characters, its newline included.
// Writers keep their lines within it; a longer line is skipped whole.
const int settings_line_bytes = 1024;

// A new stream on the '@' name in the home folder, or NULL. Write modes
// create the missing folders.
vfs_file* open_settings_file(const char* name, const char* mode);
// Flushes and closes the stream and frees it; 1 when every byte reached the
// file. NULL gives 0.
int close_settings_file(vfs_file* file);

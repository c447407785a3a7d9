// Opening the settings files ("@config", "@setups/..."): the one place that
// turns their '@' names into streams, so reads and writes land in the home
// folder.
#pragma once
#include "core/vfs_stream.h"

// A new stream on the '@' name in the home folder, or NULL. Write modes
// create the missing folders.
vfs_file* open_settings_file(const char* name, const char* mode);
// Flushes and closes the stream and frees it; 1 when every byte reached the
// file. NULL gives 0.
int close_settings_file(vfs_file* file);

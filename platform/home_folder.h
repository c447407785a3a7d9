// The user's local application-data folder: $XDG_DATA_HOME, else
// $HOME/.local/share. The game appends "/Velmoor/" to it for its home folder.
#pragma once

// Writes the folder (no trailing slash) into `out`. Returns 1, or 0 when the
// system reports no such folder.
int local_app_data_folder(char* out, int out_size);


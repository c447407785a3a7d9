// The menus' Track choice over the installed tracks, and the settings the
// track loader takes from the front end before every load.
#pragma once

// The Track choice's options become the track list's titles.
void fill_track_choice();
// Selects the listed track whose folder is `folder`, or else the track whose
// title the configuration named; a track that is not installed leaves the
// choice as it was. 1 when `folder` was given and found.
int select_start_track(const char* folder, const char* configured_title);
// The Track choice, and the "Model Geometric Detail" setting the statue
// loader culls by, copied to the track loader; called before each load.
void hand_settings_to_track_loader();
// The track list goes away: the choice has no options any more.
void free_track_choice();

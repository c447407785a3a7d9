// The four graphics presets over fourteen graphics settings, and the history
// of the last 16 race servers connected to.
#pragma once
#include <cstdint>

const int graphics_preset_count = 4;

// Sets the fourteen settings to preset 0..3.
void apply_graphics_preset(int index);
// 1 when every one of the fourteen settings equals preset `index`.
int graphics_preset_matches(int index);
// "Current Settings: ..." for the last preset that matches, or "Custom".
const char* graphics_preset_report();

const int server_history_entries = 16;
const int server_history_bytes = 128;
extern char server_name_history[server_history_entries][server_history_bytes];
// The Multiplayer screen's position in the history; -1 when not browsing.
extern int32_t server_browse_position;

// Called when a connection to the Server field's server starts: the server
// becomes the newest entry unless it already is.
void remember_server_name();
// Empties every entry.
void clear_server_history();

// The settings that are plain variables rather than menu items, and the
// start-up and shutdown steps that give every setting its value: built-in
// defaults, the stability map, graphics preset 0, then the configuration
// file; written back at shutdown.
#pragma once
#include <cstdint>

// Window size in pixels (the configuration's xres and yres).
extern int32_t screen_xres, screen_yres;
// HUD displays of frame rate, time, ping and speed.
extern int32_t draw_fps, draw_time, draw_ping, draw_speed;
extern int32_t spy_mode;
extern int32_t billboard_optimize_lookahead;
extern int32_t demo_backups;
extern float map_scale;
// The track title the configuration named, to select once the track list
// exists (interned; NULL when none was read).
extern const char* configured_track_name;
// The Video Mode text the configuration named, kept while no mode list exists.
extern char configured_video_mode[128];

// Sane ranges of the integers read from the configuration.
const int32_t window_size_min = 64, window_size_max = 16384;
const int32_t message_lines_max = 100;
const int32_t demo_backups_max = 999;
const float map_scale_min = 0.125f, map_scale_max = 8.0f;

// Start-up: the Bike choice's names with "yz250f(2017)" selected, the video
// modes, the stability map at the Stability value, graphics preset 0, then
// "@config", then a fresh snapshot of the setup change table.
void load_settings();
// Every setting the configuration holds back at its built-in default, as the
// program has it before start-up reads anything.
void reset_settings();
// Shutdown: writes "@config".
void save_settings();

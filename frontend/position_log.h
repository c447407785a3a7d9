// The position log: points along the track, each with a text, that the
// rider code appends while the "log" console command has logging on, and
// that the scene draws as labels. A second array beside it holds the
// scene's drawing order; both are emptied together. Main thread only.
#pragma once
#include <cstdint>

#include "platform/growable_array.h"

const int32_t position_log_text_bytes = 1024;

struct position_log_entry {
    float x, y, z;
    int32_t depth_key; // written by the scene drawing
    char text[position_log_text_bytes];
};
static_assert(sizeof(position_log_entry) == 1040);

extern growable_array position_log_points;
extern growable_array position_log_order; // two ints per entry

// Start-up: both arrays with room for 16 entries, and the rider code's hooks
// pointed at the log. Shutdown frees both.
void create_position_log();
void free_position_log();

// Appends a point with up to 1023 characters of text; a point that does not
// fit after a failed growth is dropped.
void append_log_point(float x, float y, float z, const char* text);
// Distance from the point to the newest entry, 1000000 when the log is empty.
float distance_to_last_log_point(float x, float y, float z);
void clear_position_log();

// The labels in the scene from the camera at `position` with `orientation`
// (row by row, the third column pointing back): those at least 2 ft in front
// of the camera plane, farthest first, drawn over everything.
void draw_position_log_labels(const float* position, const float* orientation);
// The ordering step of the labels: writes every entry's depth key and puts
// the indexes of those drawn, farthest first, at the start of the ordering
// array; the number drawn.
int32_t order_log_labels(const float* position, const float* orientation);

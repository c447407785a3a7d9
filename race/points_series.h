// The points series records: one championship per ".series" file, its
// events with their place and leg point tables, and the places stored for
// the events run so far. The series menu screens read them to list the
// series and draw their standings; which series the player picked and which
// one it entered live here too, since the race stores results against them.
#pragma once
#include <cstdint>

const int32_t series_table_entries = 160;

struct series_event {
    const char* name;                        // shared string
    int32_t track;                           // index into the track list
    int32_t minutes, laps;                   // minutes 0: a lap race
    int32_t place_points[series_table_entries]; // by 0-based finishing place
    int32_t leg_points[series_table_entries];   // first 0: closes no leg
    int32_t places[series_table_entries];    // per series rider; rider_count = not placed
    int32_t ranks[series_table_entries];     // per series rider, in the leg this event closes
};

// Series riders are indexed 0..rider_count: i < rider_count is the robot
// numbered rider_numbers[i], rider_count is the local player.
struct points_series {
    const char* name;          // shared string
    const char* standings_file;
    int32_t event_count;
    int32_t events_run;
    series_event* events;
    int32_t skill;             // 0 novice, 1 amateur, 2 expert
    int32_t rider_count;       // at most 159
    int32_t rider_numbers[series_table_entries];
};

// The series read at start-up, in file-index order.
extern points_series* series_list;
extern int32_t series_count;

// The series the standings screen shows, the one the player entered (-1
// none) and how many of its events had been run when it was entered.
extern int32_t selected_series;
extern int32_t entered_series;
extern int32_t entered_series_events_run;

// The rules behind the race HUD and the rider instruments, apart from any
// drawing: which standings table is shown, laps from a course position, the
// time texts, the running-order board's cycle, the lap box, the needle and
// gear cell, where a rider's dot sits on the track map, the start caption's
// fade and the riders about to lap the viewed one. The drawing modules turn
// these into GL; the tests check them on their own.
#pragma once
#include <cstddef>
#include <cstdint>

struct standings_entry;

// The table shown: the final results once the race is officially finished,
// else the live standings order. Returns the row count.
int32_t hud_shown_table(const standings_entry** rows);

// Laps of a course position (gates passed): 0 before the first lap ends, else
// (position - first) / normal + 1; 0 without a normal lap.
int32_t laps_of_position(int32_t gates, int32_t first_length, int32_t normal_length);

// "%d:%02d.%03d" (minutes, seconds, milliseconds) and "%d:%02d.%d" (tenths)
// of a time in seconds; a negative time shows as 0.
void format_time_millis(char* out, size_t size, double seconds);
void format_time_tenths(char* out, size_t size, double seconds);

// The results table's gap of `row` in tics: G = the standings gap to the row
// before (the leader to row 1), shown as -G when G <= 0, else 0; 0 with fewer
// than two rows.
int32_t results_gap_tics(const standings_entry* table, int32_t count, int32_t row);

// The penalty line of a row: "%3s penalized ", the laps lost when there are
// any, and the seconds for cutting the course. Returns 0 (and writes nothing)
// when the row carries no penalty.
int format_penalty_line(char* out, size_t size, const char* number, int32_t laps_completed,
                        int32_t laps_of_row, int32_t penalty_tics, double tic_length);

// The board: half an entry per second. With k rows the cycle is k + 1
// entries (the last one blank); the first entry drawn and the board's x.
int32_t board_first_entry(double clock_seconds, int32_t rows);
float board_start_x(double clock_seconds);
const float board_entry_width = 21.5f;

// The lap box for the leader's laps L of a race finishing after F laps.
enum lap_box_kind { lap_box_green, lap_box_last_lap, lap_box_chequered };
lap_box_kind lap_box_for(int32_t leader_laps, int32_t finishing_lap);

// Degrees clockwise from straight up of the tachometer needle.
float needle_degrees(float rpm);
// The gear digit's cell (0 = first gear) in the 3 x 3 texture grid.
void gear_cell(int32_t gear, int32_t* column, int32_t* row);

// Where a rider at ground (x, z) lies on the map square (0..1 each way, +z
// down), for a dot of half-size `half`: a rider off the terrain is held at
// the edge so that the whole dot stays inside the map.
void map_dot_position(float x, float z, float extent, float half, float* u, float* v);
// Half-sizes of the map's squares in map units, the same on screen at any
// map scale.
float map_outline_half_size(float map_scale);
float map_dot_half_size(float map_scale);

// The race-start caption's opacity at t seconds into the race; 0 from 3 s.
float start_caption_alpha(double seconds);
// The race length line: "%d laps", "%d minutes + %d laps" or "%d minutes".
void format_race_length(char* out, size_t size, int32_t race_length_tics, int32_t laps, double tic_length);

// What the lapping-riders bar needs of one row ahead of the viewed rider.
struct lapping_row {
    const char* number;
    int32_t gates; // course position
    int32_t tic;   // of its last crossing
};
// The bar's text: the riders ahead (rows 0 .. count - 1) about to lap a
// rider at course position `own_gates` whose last crossing was at `own_tic`
// and whose crossing tics are `own_crossings` (-1 for crossings not made).
// A rider is listed when he passed the gate the viewed rider passed one or
// more laps earlier no more than 3 s after it, within 15 s of the viewed
// rider's last crossing. At most size - 1 characters.
void format_lapping_riders(char* out, size_t size, const lapping_row* ahead, int32_t count, int32_t own_gates,
                           int32_t own_tic, const int32_t* own_crossings, int32_t crossing_count,
                           int32_t first_length, int32_t normal_length, double tic_length);

// The lean indicator's angle: the ground normal in the bike's frame, atan2
// of its x over its y; and the arc band's segment count from a to b.
float lean_angle(const float normal_in_bike[3]);
int32_t arc_band_segments(float a, float b);

// The leader of the running standings: gates passed, or -1 with no leader.
int32_t running_standings_leader_gates();
// The race's officially finished flag.
int race_is_finished();

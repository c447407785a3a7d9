// The race set-up screens: New Race (a race against robots from the 40
// places of the starting line), Time Trial, and Playback Race (play a
// recorded demo or race against it). Their items are settings that the
// configuration keeps; each start closes the menus, leaves a race server,
// resets the network client and hands the race to the track loader.
#pragma once
#include <cstdint>

#include "bike/rider_slot.h"
#include "frontend/widgets.h"

// The offline race grid: the New Race screen's starting line as the last
// start built it, which start-up and the warp restart also start from.
extern int32_t offline_race_grid[RIDER_SLOTS];
// Moves every entry of the offline grid n places on: entry i goes to
// (i + n) mod 160.
void rotate_start_grid(int32_t n);

// The grid of a race against a demo: all empty but the player at the first
// Human gate of the starting line (gate 1 when there is none).
void race_against_grid(int32_t grid[RIDER_SLOTS]);
// The race length in tics of a Minutes setting (0 for a lap race).
int32_t race_tics_of_minutes(double minutes);
// The recording flag of a playback: off in Playback Only mode, and off with
// a console line when the demo to play is the one recording would write.
int playback_record_flag(int race_against, const char* demo_name, int record_choice);

// The '@' name of the demo to play, set only while a playback is set up.
extern const char* demo_play_name;
// The demo page of the Playback Race screen.
extern int32_t demo_page;
void fill_demo_page(int32_t page);

// The Track choice's key on New Race and Time Trial: Enter or a click
// opens the list chooser over the tracks; other keys change it in place.
void open_track_chooser(uint32_t key);

// Starts the race the New Race screen sets up.
void start_new_race();

void draw_new_race_screen();
void new_race_key(uint32_t key);
hit_rect* const* new_race_items();
void draw_time_trial_screen();
void time_trial_key(uint32_t key);
hit_rect* const* time_trial_items();
void draw_playback_screen();
void playback_race_key(uint32_t key);
hit_rect* const* playback_items();

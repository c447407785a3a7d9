// Setting up the grid of a race: from the 160 start codes of the race grid,
// which slot holds the local player, which a robot (and which roster rider),
// a remote rider or a rider of the demo being played; every rider's bike is
// built, given its engine sound and set down on its place behind the
// starting gates. Runs inside the track reset, after the track is loaded and
// before its script. Main thread only.
#pragma once
#include <cstdint>

#include "bike/rider_slot.h"

// Start codes of a race grid.
enum grid_code {
    GRID_EMPTY = 0, // the next demo rider during playback, else nobody
    GRID_LOCAL_PLAYER = 1,
    GRID_ROBOT = 2,
    GRID_ROBOT_125 = 3, // a robot whose roster bike is a "125"
    GRID_ROBOT_250 = 4, // a robot whose roster bike is a "250"
    GRID_REMOTE = 5, // a rider on the server
    GRID_ROBOT_NUMBERED = 1000, // + n: the roster robot numbered n
};

// Who rides a bike: number text, bike model name, rider name and the four
// '@' texture names (riding gear, helmet, bike graphics, wheel graphics),
// NULL for the bike's own.
struct grid_rider {
    const char* number;
    const char* bike;
    const char* name;
    const char* rider_texture;
    const char* head_texture;
    const char* bike_texture;
    const char* wheel_texture;
};

// What the grid takes from the player's settings: the local player's rider
// offline (the front end writes it from its Bike Setup records before a
// reset; the texts must outlive the reset) and the practice option, which
// gives every robot the "tester" personality.
struct grid_settings {
    grid_rider local_player;
    int32_t practice;
};
extern grid_settings race_grid_settings;

// The name shown for the rider of each slot: the demo rider's, the local
// player's, "Roborider" for robots, a remote rider's from the server; empty
// for an empty slot.
enum { RIDER_NAME_BYTES = 64 };
extern char rider_names[RIDER_SLOTS][RIDER_NAME_BYTES];

// The texture names each slot's rider was built with ("" for the bike's
// own), kept for the demo header written after the set-up.
struct slot_textures {
    char rider[256];
    char head[256];
    char bike[256];
    char wheel[256];
};
extern slot_textures slot_texture_names[RIDER_SLOTS];

// The local grid of a reset: a copy of the caller's 160 codes, or for a time
// trial (NULL) the local player alone in slot 0.
void make_local_grid(const int32_t* grid, int32_t local[RIDER_SLOTS]);
// The rules every grid obeys before riders are placed: there is at most one
// local player (later ones become code 0), and a grid of only zeros without
// demo riders gets a robot in slot 0. Returns the viewed slot: the local
// player's, else the first filled slot, else slot 0 with demo riders, else
// `viewed` unchanged.
int32_t settle_grid_codes(int32_t local[RIDER_SLOTS], int32_t demo_riders, int32_t viewed);

// The grid set-up of a reset: the local grid, the viewed slot, the robots'
// racing lines of the skill ("Analyzing lines"), then every slot's rider
// built and set down ("Loading bikes"). grid: 160 codes, or NULL for a time
// trial (the clock then starts 300 s in); online: the grid is the server's,
// and places follow the local player's place on the server's grid.
void set_up_race_grid(const int32_t* grid, int32_t skill, int online);

// The robot riders: 80 built-in riders, numbered 20 to 99, each with a
// personality, a bike and the textures that dress it, and the order in which
// a race hands them out. The order is shuffled at every track reset, so each
// race meets other riders first; grid codes that ask for a bike class or a
// rider by number pull that rider forward to the next free position.
#pragma once
#include <cstdint>

enum { ROBOT_ROSTER_ROWS = 80, FIRST_ROBOT_NUMBER = 20 };

struct robot_roster_row {
    const char* number; // "20" .. "99"
    const char* personality; // a personality name
    const char* bike; // a bike model name
    // '@' texture names, NULL for the bike's own.
    const char* rider_texture;
    const char* head_texture;
    const char* bike_texture;
    const char* wheel_texture;
};

// Row i of the roster (0..79).
const robot_roster_row* robot_roster_row_at(int32_t i);

// A permutation of the roster rows: position p holds the row that the p-th
// robot placed in the race takes.
extern int32_t roster_order[ROBOT_ROSTER_ROWS];

// Sets the order to 0..79 and shuffles it with the seeded generator: for i
// from 79 down to 1, j = (next value >> 16) mod i and positions i and j are
// swapped, so every row moves.
void shuffle_robot_roster();

// The roster position the r-th robot of a race stands on. Past the 80th
// robot the positions repeat, so a large grid reuses rows rather than
// running off the roster.
int32_t roster_position_of_robot(int32_t r);

// The row for the r-th robot when its grid code asks for a bike class: the
// first row from position 79 down to just past the robot's own position whose
// bike name contains `bike_part` is swapped onto its position. Returns the row
// at the robot's position afterwards, matched or not.
int32_t take_roster_row_with_bike(int32_t r, const char* bike_part);
// The same for a rider asked for by number text ("25").
int32_t take_roster_row_numbered(int32_t r, const char* number);

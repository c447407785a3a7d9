/*
 * Expands a compact table of robot riders into full rows with number and texture texts, and keeps
 * the order in which robots receive those rows. The first request for a row builds them all; they
 * point into static buffers, so the pointers handed out stay valid. Shuffling must come before any
 * row is taken, since it fills the order with the row indices. Taking a row by bike or number
 * swaps two positions, so the order remains a permutation.
 */
#include "race/robot_roster.h"

#include <cstdio>
#include <cstring>

#include "core/random.h"

int32_t roster_order[ROBOT_ROSTER_ROWS];

namespace {

// A roster row as its variant numbers: riding gear, helmet, bike graphics
// and wheel graphics, 0 for none.
struct compact_row {
    const char* personality;
    const char* bike;
    uint8_t gear, helmet, graphics, wheels;
};

// The place in this table decides the race number: row i rides as FIRST_ROBOT_NUMBER + i, so
// inserting or moving a row renumbers the riders after it.
const compact_row compact_rows[ROBOT_ROSTER_ROWS] = {
    // 20-24
    {"dusty", "kx125", 1, 1, 0, 0}, {"dusty", "kx125", 2, 2, 0, 0}, {"dusty", "kx125", 3, 3, 0, 0},
    {"dusty", "kx125", 1, 0, 1, 1}, {"dusty", "kx125", 1, 0, 0, 0},
    // 25-29
    {"dusty", "yz125", 2, 1, 0, 0}, {"dusty", "yz125", 3, 2, 0, 0}, {"dusty", "yz125", 1, 2, 1, 1},
    {"dusty", "yz125", 1, 3, 0, 0}, {"dusty", "yz125", 2, 1, 0, 0},
    // 30-34
    {"dusty", "cr125", 3, 0, 0, 0}, {"dusty", "cr125", 1, 1, 1, 1}, {"dusty", "cr125", 1, 2, 0, 0},
    {"dusty", "cr125", 2, 3, 0, 0}, {"dusty", "cr125", 3, 1, 0, 0},
    // 35-39
    {"dusty", "rm125", 1, 0, 1, 1}, {"dusty", "rm125", 1, 1, 0, 0}, {"dusty", "rm125", 2, 2, 0, 0},
    {"dusty", "rm125", 3, 3, 0, 0}, {"dusty", "rm125", 0, 1, 0, 0},
    // 40-44
    {"steady", "crf250", 1, 1, 0, 0}, {"steady", "crf250", 2, 2, 0, 0}, {"steady", "crf250", 3, 3, 0, 0},
    {"steady", "crf250", 0, 0, 0, 0}, {"steady", "crf250", 1, 2, 0, 0},
    // 45-49
    {"steady", "kx250f", 2, 3, 0, 0}, {"steady", "kx250f", 3, 1, 0, 0}, {"steady", "kx250f", 0, 1, 0, 0},
    {"steady", "kx250f", 1, 3, 0, 0}, {"steady", "kx250f", 2, 1, 0, 0},
    // 50-53
    {"steady", "rmz250", 3, 2, 0, 0}, {"steady", "rmz250", 0, 0, 0, 0}, {"steady", "rmz250", 1, 1, 0, 0},
    {"steady", "rmz250", 2, 2, 0, 0},
    // 54-58
    {"steady", "yz250f", 3, 3, 0, 0}, {"steady", "yz250f", 0, 1, 0, 0}, {"steady", "yz250f", 1, 2, 0, 0},
    {"steady", "yz250f", 2, 3, 0, 0}, {"steady", "yz250f", 3, 1, 0, 0},
    // 59
    {"steady", "yz250f_se(2006)", 0, 0, 0, 0},
    // 60-64
    {"dusty", "crf250", 1, 3, 0, 0}, {"dusty", "crf250", 2, 1, 0, 0}, {"dusty", "crf250", 3, 2, 0, 0},
    {"dusty", "crf250", 0, 1, 0, 0}, {"dusty", "crf250", 1, 1, 0, 0},
    // 65-69
    {"dusty", "kx250f", 2, 2, 0, 0}, {"dusty", "kx250f", 3, 3, 0, 0}, {"dusty", "kx250f", 0, 0, 0, 0},
    {"dusty", "kx250f", 1, 2, 0, 0}, {"dusty", "kx250f", 2, 3, 0, 0},
    // 70-74
    {"dusty", "rmz250", 3, 1, 0, 0}, {"dusty", "rmz250", 0, 1, 0, 0}, {"dusty", "rmz250", 1, 3, 0, 0},
    {"dusty", "rmz250", 2, 1, 0, 0}, {"dusty", "rmz250", 3, 2, 0, 0},
    // 75-78
    {"dusty", "yz250f", 0, 0, 0, 0}, {"dusty", "yz250f", 1, 1, 0, 0}, {"dusty", "yz250f", 2, 2, 0, 0},
    {"dusty", "yz250f", 3, 3, 0, 0},
    // 79
    {"dusty", "yz250f_se(2006)", 0, 0, 0, 0},
    // 80-84
    {"brisk", "crf250", 1, 1, 1, 1}, {"brisk", "crf250", 2, 2, 2, 2}, {"brisk", "crf250", 1, 1, 1, 1},
    {"brisk", "crf250", 2, 2, 2, 2}, {"brisk", "crf250", 1, 1, 1, 1},
    // 85-89
    {"brisk", "kx250f", 1, 1, 1, 1}, {"brisk", "kx250f", 2, 2, 2, 2}, {"brisk", "kx250f", 1, 1, 1, 1},
    {"brisk", "kx250f", 2, 2, 2, 2}, {"brisk", "kx250f", 1, 1, 1, 1},
    // 90-94
    {"brisk", "yz250f", 1, 1, 1, 1}, {"brisk", "yz250f", 2, 2, 2, 2}, {"brisk", "yz250f", 1, 1, 1, 1},
    {"brisk", "yz250f", 2, 2, 2, 2}, {"brisk", "yz250f", 1, 1, 1, 1},
    // 95-99
    {"brisk", "rmz250", 1, 1, 1, 1}, {"brisk", "rmz250", 2, 2, 2, 2}, {"brisk", "rmz250", 1, 1, 1, 1},
    {"brisk", "rmz250", 2, 2, 2, 2}, {"brisk", "rmz250", 1, 1, 1, 1},
};

// The rows with their texts spelled out, built on first use.
struct roster_texts {
    // Room for two digits and the terminator, with one byte to spare; snprintf would cut a longer
    // number short.
    char number[4];
    char rider[32];
    char head[32];
    char bike[48];
    char wheels[32];
};
roster_texts texts[ROBOT_ROSTER_ROWS];
robot_roster_row rows[ROBOT_ROSTER_ROWS];
bool built = false;

void build_rows()
{
    for (int32_t i = 0; i < ROBOT_ROSTER_ROWS; i++) {
        const compact_row& c = compact_rows[i];
        roster_texts& t = texts[i];
        robot_roster_row& row = rows[i];
        snprintf(t.number, sizeof t.number, "%d", FIRST_ROBOT_NUMBER + i);
        snprintf(t.rider, sizeof t.rider, "@rider_body-alt%d.png", c.gear);
        snprintf(t.head, sizeof t.head, "@rider_head-alt%d.png", c.helmet);
        snprintf(t.bike, sizeof t.bike, "@%s-alt%d.png", c.bike, c.graphics);
        snprintf(t.wheels, sizeof t.wheels, "@wheels-alt%d.png", c.wheels);
        row.number = t.number;
        row.personality = c.personality;
        row.bike = c.bike;
        // The text is written in any case, but variant 0 leaves the pointer null. Row 3, with
        // variants 1, 0, 1, 1, becomes number "23" with "@rider_body-alt1.png", no head texture,
        // "@kx125-alt1.png" and "@wheels-alt1.png".
        row.rider_texture = c.gear ? t.rider : nullptr;
        row.head_texture = c.helmet ? t.head : nullptr;
        row.bike_texture = c.graphics ? t.bike : nullptr;
        row.wheel_texture = c.wheels ? t.wheels : nullptr;
    }
    built = true;
}

void swap_positions(int32_t a, int32_t b)
{
    int32_t kept = roster_order[a];
    roster_order[a] = roster_order[b];
    roster_order[b] = kept;
}

// Pulls the first row from the back of the order that `matches` onto the
// robot's position; later positions are the rows no robot has taken yet.
template <typename match>
int32_t take_row(int32_t r, match matches)
{
    const int32_t p = roster_position_of_robot(r);
    // The robot's own position is left out of the search, so a matching row further back is
    // preferred even when the robot's present row would match too.
    for (int32_t q = ROBOT_ROSTER_ROWS - 1; q > p; q--)
        if (matches(robot_roster_row_at(roster_order[q]))) {
            // The displaced row moves to position q and can still be drawn by a later robot. Among
            // the first 80 robots, taken in rising order, the swap leaves the rows of earlier
            // robots where they are.
            swap_positions(p, q);
            break;
        }
    return roster_order[p];
}

} // namespace

const robot_roster_row* robot_roster_row_at(int32_t i)
{
    if (i < 0 || i >= ROBOT_ROSTER_ROWS) return nullptr;
    if (!built) build_rows();
    return &rows[i];
}

void shuffle_robot_roster()
{
    // Starting again from the plain order makes the result depend on the generator alone and not
    // on swaps left from the race before.
    for (int32_t i = 0; i < ROBOT_ROSTER_ROWS; i++) roster_order[i] = i;
    // The partner always lies below i, never at i itself, so the swaps join all rows into one
    // cycle. Using i + 1 as the divisor would let rows stay in place. The loop ends at 1 because a
    // divisor of 0 is not allowed.
    for (int32_t i = ROBOT_ROSTER_ROWS - 1; i >= 1; i--) swap_positions(i, (int32_t)((mt_rand() >> 16) % (uint32_t)i));
}

int32_t roster_position_of_robot(int32_t r)
{
    // Robot 85 stands on position 5, and a negative number is treated as the first robot.
    return r < 0 ? 0 : r % ROBOT_ROSTER_ROWS;
}

int32_t take_roster_row_with_bike(int32_t r, const char* bike_part)
{
    // A substring is enough: "250f" matches "kx250f", "yz250f" and "yz250f_se(2006)" but not
    // "crf250".
    return take_row(r, [&](const robot_roster_row* row) { return strstr(row->bike, bike_part) != nullptr; });
}

int32_t take_roster_row_numbered(int32_t r, const char* number)
{
    // Numbers are unique, so at most one row matches. If an earlier position already holds it,
    // nothing is swapped and the robot keeps the row it had.
    return take_row(r, [&](const robot_roster_row* row) { return strcmp(row->number, number) == 0; });
}

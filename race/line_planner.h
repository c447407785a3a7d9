// The line planner: which line of a segment may follow which line of the
// previous one (the next line starts on the continuation of the closing arc
// and at a speed the rider can reach), what each line costs in tics under a
// planning mode, and the cheapest chains of linked lines by dynamic
// programming over the LINE_SLOTS candidates of each segment. It serves the
// lap plans (best first lap and best repeating normal lap, modes 0 to 2,
// stored as line ids) and the look-ahead scores of a robot's next pick.
// Matrices live on the stack; only the lap plans' back-pointers allocate.
#pragma once
#include <cstdint>

#include "race/line_library.h"

// The cost of a chain that cannot be ridden.
const int32_t plan_no_chain = 100000000;
// The cost of a line a cautious mode will not take.
const int32_t plan_refused = 1000000;
// A back-pointer that leads nowhere.
const uint8_t plan_no_line = LINE_SLOTS;

// The centre, in the x-z plane, of the circle through three points, at the
// first point's height; nearly straight points give a centre 1000000 times
// the first chord's length away on the first chord's perpendicular bisector.
void circle_centre_xz(const line_point& p0, const line_point& p1, const line_point& p2, double centre[3]);

// 255 when line `next` of the following segment may follow line `line`, else 0.
uint8_t line_link(const robot_line* line, const robot_line* next);

// The line's cost in tics under planning mode 0, 1, 2 (measured results,
// rising caution about failures) or 3 (prefers lines tried less).
int32_t line_plan_cost(const robot_line* line, int32_t mode);

typedef int32_t plan_costs[LINE_SLOTS][LINE_SLOTS];
typedef uint8_t plan_back[LINE_SLOTS][LINE_SLOTS];

// Cheapest chains over n segments from running segment index `start`:
// cost[a][x] for chains starting with line a and followed by line x of the
// segment after the last. `back` (n - 1 blocks, or NULL) gets the chosen line
// of every step after the first.
void plan_lines_dp(int32_t start, int32_t n, int32_t mode, plan_costs cost, plan_back* back);
// Writes the ids of the chain from line a, followed by x, into ids[0..n-1]
// (0 where the line has 5 successes or fewer, or where the chain breaks).
void plan_backtrack(int32_t start, int32_t n, int32_t a, int32_t x, const plan_back* back, int32_t* ids);

// The lap plan of mode m: the best repeating normal lap, then the best first
// lap leading into it, as ids in the plan slice of the mode.
void plan_lap_lines(int32_t mode);
// Lap plans of modes 0, 1 and 2.
void plan_all_laps();
// The plan entry of mode m for library segment s.
int32_t lap_plan_line(int32_t mode, int32_t segment);

// Scores 0..1 of the lines of library segment s under mode m by their
// cheapest chain over 8 segments; the best start scores 1.
void score_lines_ahead(int32_t segment, int32_t mode, float scores[LINE_SLOTS]);

// The grid set-up's step after reading a lines file: prune, then plan.
void analyze_robot_lines();

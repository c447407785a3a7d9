// The robots' racing lines. The course is cut into timed segments by the lap
// lists: every lap-list entry without the untimed mark ends one. Library
// segments 0..F-1 belong to the first lap and F..F+N-1 to the repeating
// normal lap; each segment has LINE_SLOTS slots, each holding one short
// polyline sampled every 32 tics from a real run, with the times of that run
// and the results of the robot runs made on it. The library is one flat block
// indexed by segment * LINE_SLOTS + slot, made when a track's timing gates
// are read and emptied when the track is left; all its state lives in the one
// `line_library` record. Main thread only.
#pragma once
#include <cstdint>

struct vfs_file;

enum { LINE_SLOTS = 45 };

// One sample of a line, 20 bytes: the bike frame's position (ft), its speed
// (ft/s, stored negative when both wheels were off the ground) and its lean
// angle (radians).
struct line_point {
    float x, y, z;
    float speed;
    float lean;
};
static_assert(sizeof(line_point) == 20, "line points are 20-byte records");

// Times are in tics. An empty slot has count 0.
struct robot_line {
    line_point* points; // owned
    int32_t count;
    int32_t recorded_segment_time;
    int32_t recorded_two_segment_time;
    int32_t successes;
    int32_t best_segment_time;
    int32_t best_two_segment_time;
    int32_t segment_time_sum;
    int32_t two_segment_time_sum;
    int32_t failures;
    int32_t last_picked; // tic; -1000000 after every track load
    int32_t id;          // unique while the library lives; 0 = no line
};

struct line_library_record {
    robot_line* lines;       // (first + normal) * LINE_SLOTS, NULL without timing
    int32_t first_segments;  // F
    int32_t normal_segments; // N
    int32_t* lap_plans;      // 3 * (F + N) line ids, one plan per planning mode
    int32_t id_counter;      // the last id given
};

extern line_library_record line_library;

// Set by --learn: learnt lines are written back to the lines file.
extern int32_t robot_lines_learning;

// Five seconds in tics: the weight of a failure in the line costs.
const int32_t line_patience_tics = 640;
// Files hold at most this many points per line (more than 6 hours of
// samples); a larger count is a damaged record.
const int32_t line_point_limit = 100000;

// The library and plans for F first-lap and N normal-lap segments: every slot
// reset, plans 0, id counter 0. F + N of 0 frees the library.
void prepare_line_library(int32_t first_segments, int32_t normal_segments);
// Every slot of every segment reset (the block stays).
void empty_line_library();
// Frees the slots' points, the block and the plans.
void free_line_library();
// Every slot's last-picked tic becomes -1000000.
void reset_line_pick_tics();

// The library exists (the track has timing gates).
int line_library_ready();
int32_t line_segment_count();
// Slot `slot` (0..44) of library segment `segment`.
robot_line* library_line(int32_t segment, int32_t slot);
// Frees the points and gives the slot the values of an empty one; the
// last-picked tic is kept.
void reset_robot_line(robot_line* line);

// The number of course positions among the first n crossings (positions
// 0..n-1) whose lap-list entry has no untimed mark; 0 for n <= 0. For a
// rider's gates-passed count it is the running segment index the rider is in.
int32_t count_timed_segments(int32_t n);
// The library segment of running segment index i: i itself on the first
// lap, then F + ((i - F) mod N).
int32_t library_segment(int32_t running);

// Reads one line record (nine numbers, then that many points) into the slot,
// or reads it and throws it away when `slot` is NULL. A record that fails
// leaves the slot as it was; one whose points are cut short leaves it empty. The result is the scanf result of the last pattern read.
int read_robot_line(vfs_file* file, robot_line* slot);
// The same, telling also whether the nine numbers converted and whether the
// slot took the line.
struct line_record_result {
    int last;
    int numbers_read;
    int stored;
};
line_record_result read_line_record(vfs_file* file, robot_line* slot);
// Counts and sums of a line read from a file back in range: up to 17 rounds
// of halving the successes and failures (with the sums rescaled to the new
// success count) while the two-segment sum exceeds 100000000 or a count
// 65535, then both sums clamped to 100000000 and the counts to 65535.
// Negative counts and sums become 0.
void keep_line_statistics_in_range(robot_line* line);

// The cost of dropping a line, in tics: its average robot two-segment time
// plus its failure rate weighted by five seconds, or for an untried line its
// recorded two-segment time with a quarter added (and five seconds once it
// has failed).
int64_t line_eviction_cost(const robot_line* line);
// The slot of the segment to drop when it is full, or -1 when none
// qualifies.
int32_t pick_line_to_evict(int32_t segment);
// Thins every first-lap segment holding more than 43 lines, two lines per
// round: the line crossing the most others, then the one to evict.
void prune_line_library();
// 1 when the two polylines cross in the x-z plane (some edge of each properly
// crosses some edge of the other).
int lines_cross_xz(const robot_line* a, const robot_line* b);

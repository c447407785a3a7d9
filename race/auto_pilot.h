// The auto pilot of robot riders. Each robot keeps a line buffer: the points
// it drives along, made of the lines it picked from the line library, one per
// timed segment, spliced together with a cubic blend. Every race tic, before
// the bike dynamics, it advances along the buffer, picks and splices the next
// segment's line when the buffer runs low, and drives through the same
// control channels a player's input drives: a scripted start at the gate
// (revving, holding, the reaction time, the launch in second gear), the
// driving controller (race/auto_pilot_drive.h) in normal running, or a slow
// recovery driver after losing the line. Its state lives in the rider slot.
// Main thread only, inside the race tic; its only randomness is the race's
// one generator, so races repeat exactly.
#pragma once
#include <cstdint>

#include "race/line_library.h"

struct rider_slot;

// The per-tic entry for a robot slot: writes its control channels, gear and
// assist flags, and may push its bodies while unsticking it.
void auto_pilot_tic(rider_slot* slot);

// Holds the bike at the gate: foot down, clutch out, both brakes on, wheel
// straight, automatic shifting off and second gear (first when the bike has
// no second). The throttle is left as it is.
void auto_pilot_hold(rider_slot* slot);

// Picks the line the rider takes in library segment s, or NULL (finished, or
// no line with points in the segment). Marks it, and the lines ending near
// it, as picked now.
robot_line* pick_next_line(rider_slot* slot, int32_t segment);

// Appends the picked line to the rider's buffer: the buffer's used head
// trimmed to 30 points behind the advance index, five copies of the first
// point when the buffer is empty, then a cubic blend from the buffer into the
// new line over up to five points (none across an airborne point).
void lay_line(rider_slot* slot, const robot_line* line);

// Where the bike is along its line buffer, as a fractional index.
float line_progress(const rider_slot* slot);

// The first index in [from, min(from + 20, count)) whose point and the next
// both were airborne in the recorded run, else -1.
int32_t first_airborne_ahead(const rider_slot* slot, int32_t from);

// Point i of the rider's buffer, the index clamped to it (NULL when empty).
const line_point* buffer_point(const rider_slot* slot, int32_t i);

// The point auto align turns a slow rider toward: a robot's current line
// point (nothing when its index is past the buffer's end), otherwise the
// point four on from the nearest point of the segment's line with the
// lowest recorded segment time, continuing into the next segment's line.
// 0 when there is none; the gate ahead is then the target.
int robot_line_target(const rider_slot* slot, float target[2]);

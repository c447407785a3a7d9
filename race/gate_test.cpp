/*
 * Finds which gate, if any, a rider's front wheel is passing and books the crossing.
 * learn_lines_tic samples the rider's motion first and then runs rider_gate_test, which tries the
 * crossings around gates_passed and hands the first that counts to make_crossing. That records the
 * time, feeds the line learning, may finish the rider and leaves gates_passed one beyond the
 * crossing.
 */
#include "race/gate_test.h"

#include "bike/rider_slot.h"
#include "race/line_learning.h"
#include "race/race_state.h"
#include "race/rider_timing.h"
#include "race/standings.h"
#include "race/timing_gates.h"

// The front wheel is within the gate's circle on its forward side (or on
// its plane).
static int wheel_through_gate(const rider_slot* slot, const timing_gate* gate)
{
    const dReal* p = dBodyGetPosition(slot->bodies[BODY_FRONT_WHEEL]);
    float x = (float)p[0], z = (float)p[2];
    float ddx = x - gate->position[0], ddz = z - gate->position[2];
    return ddx * ddx + ddz * ddz <= gate->radius * gate->radius &&
           ddx * gate->direction[0] + ddz * gate->direction[2] >= 0;
}

static void make_crossing(rider_slot* slot, int32_t c, int32_t offset)
{
    slot->gates_passed = c;
    rider_record_gate_time(slot, c, race.current_tic);
    learn_lines_crossing(slot, c, offset);
    slot->gates_passed = c + 1;
    if (crossing_completes_lap(c) && !slot->finished) {
        int32_t finishing = race_status.finishing_lap;
        int32_t end = finishing == 0 ? 0 : lap_end_crossing(finishing);
        const standings_entry* leader = standings_leader();
        int32_t leader_gates = leader ? leader->gates_passed : 0;
        // With first_length 10 and normal_length 8, crossing 17 gives 1 + (18 - 10) / 8 = 2
        // completed laps.
        int32_t completed = 1 + (c + 1 - track_course.laps.first_length) / track_course.laps.normal_length;
        if (leader_gates > end || completed >= finishing) {
            slot->finished = 1;
            slow_down_after_finish(slot);
        }
    }
    refresh_standings();
    slot->touched_ground = 0;
}

int32_t rider_gate_test(rider_slot* slot)
{
    if (!track_has_timing() || slot->finished) return -1;
    // With gates_passed 10 the crossings tried are 7, 8, 10, 11 and 12; 9, the one just made, is
    // left out. Those behind count only while they have no time, so a skipped gate can be made up:
    // making 8 sets gates_passed back to 9.
    static const int32_t offsets[] = {-3, -2, 0, 1, 2};
    int32_t g = slot->gates_passed;
    for (int32_t offset : offsets) {
        int32_t c = g + offset;
        if (c < 0) continue;
        int unrecorded = rider_gate_time(slot, c) < 0;
        if (wheel_through_gate(slot, crossing_gate(c))) {
            if (offset >= 0 || unrecorded) {
                make_crossing(slot, c, offset);
                return c;
            }
        } else if (crossing_completes_lap(c) && unrecorded) {
            // No gate beyond a finish line not yet crossed counts.
            return -1;
        }
    }
    return -1;
}

void learn_lines_tic(rider_slot* slot)
{
    if (!track_has_timing() || slot->finished) return;
    learn_lines_sample(slot);
    rider_gate_test(slot);
}

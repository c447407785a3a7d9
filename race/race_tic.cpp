/*
 * Advances the race by one tic. History-driven riders are rebuilt before the collisions, the world
 * is stepped after them, and each rider's controls and dynamics run before the clock moves on.
 * Offline, the riders not driven from history are tested against each other in pairs; online, only
 * the local rider is tested against the remote ones. The steps share the race record, and later
 * ones read the state that earlier ones leave.
 */
#include "race/race_tic.h"

#include <cmath>

#include "bike/bike_dynamics.h"
#include "bike/ground_contacts.h"
#include "bike/object_contacts.h"
#include "bike/rider_controls.h"
#include "bike/rider_pairs.h"
#include "bike/rider_slot.h"
#include "bike/wheel_effects.h"
#include "core/console.h"
#include "race/auto_pilot.h"
#include "race/dirt_particles.h"
#include "race/demo_playback.h"
#include "race/demo_record.h"
#include "race/gate_test.h"
#include "race/track_script_calls.h"
#include "race/race_state.h"
#include "race/rider_timing.h"
#include "race/rider_history.h"
#include "race/standings.h"
#include "race/statues.h"
#include "race/start_gate_motion.h"
#include "race/suspension_telemetry.h"
#include "race/time_trial.h"
#include "terrain/erode_queue.h"
#include "bike/body_pose.h"

struct rider_speed {
    rider_slot* rider;
    float speed;
};

// Moves the entry at root down until neither child is slower, which keeps the slowest at the top;
// both subtrees must already be in that order. Equal speeds stop the descent.
static void sift_down_slowest(rider_speed* heap, int32_t root, int32_t count)
{
    for (;;) {
        int32_t child = 2 * root + 1;
        if (child >= count) return;
        // The slower child; the right one only when the left is strictly faster.
        if (child + 1 < count && heap[child].speed > heap[child + 1].speed) child++;
        if (!(heap[root].speed > heap[child].speed)) return;
        rider_speed swap = heap[root];
        heap[root] = heap[child];
        heap[child] = swap;
        root = child;
    }
}

// Each pass swaps the slowest one left to the end of the shrinking heap: speeds 5, 9, 7 become 7,
// 9, 5 and then 9, 7, 5. The heap has room for RIDER_SLOTS entries, so count must not exceed that;
// 0 and 1 need no sorting.
void sort_riders_by_speed(rider_slot** riders, int32_t count)
{
    rider_speed heap[RIDER_SLOTS];
    for (int32_t i = 0; i < count; i++) heap[i] = {riders[i], body_speed(riders[i]->bodies[BODY_FRAME])};
    for (int32_t i = count / 2 - 1; i >= 0; i--) sift_down_slowest(heap, i, count);
    for (int32_t end = count - 1; end > 0; end--) {
        rider_speed swap = heap[0];
        heap[0] = heap[end];
        heap[end] = swap;
        sift_down_slowest(heap, 0, end);
    }
    for (int32_t i = 0; i < count; i++) riders[i] = heap[i].rider;
}

void false_start_rule(rider_slot* slot)
{
    race_state& r = race_status;
    // A running penalty is served before the gate test below, so it goes on after the gate has
    // dropped, one tic off the hold at each call.
    if (r.false_start_hold > 0) {
        r.false_start_hold--;
        rider_set_front_brake(slot, 1);
        rider_set_rear_brake(slot, 1);
        rider_set_back_up(slot, 0);
        rider_set_clutch(slot, 0);
        rider_set_throttle(slot, 0);
        rider_set_dab(slot, 1);
        return;
    }
    if (race.current_tic > race.gate_drop_tic) return;
    rider_set_dab(slot, 1);
    const dReal* p = dBodyGetPosition(slot->bodies[BODY_FRAME]);
    float dx = (float)p[0] - r.start_position[0], dy = (float)p[1] - r.start_position[1],
          dz = (float)p[2] - r.start_position[2];
    // The squared distance is compared, so 9 means 3 units from the grid place in any direction.
    if (dx * dx + dy * dy + dz * dz >= 9) {
        // The tics left to the gate drop are added so that the 15 s run on after it: 256 tics
        // early gives 256 + 1920 = 2176.
        r.false_start_hold = (race.gate_drop_tic - race.current_tic) + (int32_t)(15 / race.tic_length);
        console_print("15 second false start penalty");
    }
}

static int before_gate_objects_end()
{
    double dt = race.tic_length;
    return race.current_tic * dt <= race.gate_drop_tic * dt + 10;
}

static void offline_collisions()
{
    rider_slot* list[RIDER_SLOTS];
    int32_t count = 0;
    for (int32_t s = 0; s < RIDER_SLOTS; s++) {
        rider_slot* slot = race.riders[s];
        if (!slot) continue;
        // History-driven riders stay out of the list, so offline they are tested against no rider
        // or statue, only against the gate objects until 10 s after the drop.
        if (race.slot_kinds[s] != SLOT_FROM_HISTORY) {
            list[count++] = slot;
            collide_rider_statues(slot);
        } else if (before_gate_objects_end()) {
            collide_rider_gate_objects(slot);
        }
    }
    sort_riders_by_speed(list, count);
    // Nothing moves during the pass, so one sphere per rider tells the pairs
    // that cannot touch before their part-by-part tests. The sweep leaves
    // out only pairs those spheres would part, and keeps the pairs' order.
    rider_bounds bounds[RIDER_SLOTS];
    for (int32_t i = 0; i < count; i++) rider_bounds_of(list[i], &bounds[i]);
    // Sized for each unordered pair of slots once. Being static it stays off the stack, but two
    // threads must not run this at once.
    static rider_pair pairs[RIDER_SLOTS * (RIDER_SLOTS - 1) / 2];
    const int32_t near = rider_pairs_near(bounds, count, pairs);
    for (int32_t k = 0; k < near; k++) {
        const int32_t i = pairs[k].i, j = pairs[k].j;
        if (!rider_bounds_apart(&bounds[i], &bounds[j])) rider_vs_rider(list[i], list[j], 0, &bounds[j]);
    }
}

static void online_collisions()
{
    rider_slot* list[RIDER_SLOTS];
    int32_t count = 0;
    int warm_up = race_in_warm_up();
    for (int32_t s = 0; s < RIDER_SLOTS; s++) {
        rider_slot* slot = race.riders[s];
        if (!slot || race.slot_kinds[s] != SLOT_FROM_HISTORY || !remote_rider_current(s)) continue;
        list[count++] = slot;
        if (warm_up && before_gate_objects_end()) collide_rider_gate_objects(slot);
    }
    int32_t local = race_status.local_slot;
    rider_slot* own = local >= 0 && local < RIDER_SLOTS ? race.riders[local] : nullptr;
    if (!own) return;
    collide_rider_statues(own);
    if (warm_up) return;
    sort_riders_by_speed(list, count);
    rider_bounds own_bounds;
    rider_bounds_of(own, &own_bounds);
    for (int32_t i = 0; i < count; i++) {
        rider_bounds other;
        rider_bounds_of(list[i], &other);
        if (!rider_bounds_apart(&own_bounds, &other) && rider_vs_rider(own, list[i], 1, &other))
            rider_unhide(list[i]);
        if (rider_is_solid(list[i])) collide_rider_statues(list[i]);
    }
}

// Roost and treadmarks, the rider served first moving on by one place every
// tic.
static void wheel_effects()
{
    rider_slot* list[RIDER_SLOTS];
    int32_t count = 0;
    for (int32_t s = 0; s < RIDER_SLOTS; s++)
        if (race.riders[s]) list[count++] = race.riders[s];
    for (int32_t e = 0; e < count; e++) {
        // With 3 riders at tic 4 the order is 1, 2, 0. An empty list never reaches the modulo.
        rider_slot* slot = list[(race.current_tic + e) % count];
        spawn_roost(slot);
        update_treadmarks(slot);
    }
}

static void erosion_feed()
{
    if (race_erosion <= 0 || race_in_warm_up()) return;
    for (int32_t s = 0; s < RIDER_SLOTS; s++)
        if (race.riders[s] && race.slot_kinds[s] != SLOT_FROM_HISTORY) rider_feed_erosion(race.riders[s]);
}

static void rider_steps()
{
    int online = race_status.online;
    for (int32_t s = 0; s < RIDER_SLOTS; s++) {
        rider_slot* slot = race.riders[s];
        if (!slot) continue;
        int32_t kind = race.slot_kinds[s];
        // The auto pilot and the false-start rule set controls before the dynamics, so that these
        // act in the same tic.
        if (kind == SLOT_ROBOT) auto_pilot_tic(slot);
        if (online && kind == SLOT_FROM_HISTORY) rider_fade_step(slot);
        if (online && kind == SLOT_SIMULATED) false_start_rule(slot);
        bike_dynamics_tic(slot);
        if (!online || kind == SLOT_SIMULATED) learn_lines_tic(slot);
    }
}

static int32_t slot_laps(int32_t s)
{
    return race.riders[s] ? rider_laps_completed(race.riders[s]) : 0;
}

void simulate_tic()
{
    script_tic();
    // Early in the race the lag would give negative tics, so until it has passed the riders are
    // rebuilt at tic 0.
    int32_t delayed = race.current_tic - race_status.playback_delay;
    apply_history_riders(delayed > 0 ? delayed : 0);
    int32_t laps_before[2] = {0, 0};
    if (race_status.time_trial) {
        // Taken before the rider steps so that the check at the end of the tic can tell a lap
        // completed in between.
        laps_before[0] = slot_laps(0);
        laps_before[1] = slot_laps(1);
    }
    if (race_status.online)
        online_collisions();
    else
        offline_collisions();
    wheel_effects();
    dWorldStep(race.world, race.tic_length);
    // The contact joints serve one step; left in the group they would still act in the next.
    dJointGroupEmpty(race.contact_group);
    erosion_feed();
    rider_steps();
    step_particles();
    animate_start_gates();
    race.current_tic++;
    // Once every 512 tics, or 4 s, first as the clock reaches 511.
    if (race_status.online && race.current_tic % 512 == 511 && !race_status.race_finished) update_standings();
    write_demo_tic(0);
    read_demo_tic();
    if (race_status.time_trial) time_trial_lap_checks(laps_before[0], laps_before[1]);
    suspension_telemetry_tic();
}

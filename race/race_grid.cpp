/*
 * Fills the rider slots for a race from a grid of start codes. set_up_race_grid takes a private
 * copy of the codes, settles it so that at most one local player remains, reads and analyzes the
 * robot lines, and then goes through the slots in rising order. For each slot place_slot works out
 * where the rider starts, who it is, builds it, sets it down and records it in the race's tables.
 * One set of counts runs through the whole loop and decides which roster rider, demo rider or
 * online place comes next, so the order of the slots affects the result.
 */
#include "race/race_grid.h"

#include <cstdio>
#include <cstring>

#include "bike/bike_assembly.h"
#include "bike/engine_sound.h"
#include "bike/race_shared.h"
#include "bike/rider_controls.h"
#include "platform/log.h"
#include "race/bike_placement.h"
#include "race/demo_playback.h"
#include "race/race_state.h"
#include "race/robot_personality.h"
#include "race/robot_roster.h"
#include "race/track_load_screen.h"
#include "race/line_planner.h"
#include "race/lines_file.h"
#include "race/track_load_steps.h"
#include "terrain/erode_queue.h"
#include "terrain/terrain.h"

// The local_player part is the player's identity offline, and also online when the server has none
// for the slot. The practice flag gives every robot the "tester" personality.
grid_settings race_grid_settings = {{"999", "yz250f(2017)", "Joe Motocross", nullptr, nullptr, nullptr, nullptr}, 0};
// Copies of the names, cut to fit, so they stay valid whatever becomes of the strings they came
// from.
char rider_names[RIDER_SLOTS][RIDER_NAME_BYTES];
slot_textures slot_texture_names[RIDER_SLOTS];

namespace {

const char* const loading_bikes = "Loading bikes";
// A time trial's clock starts long after the gate drop.
const double time_trial_start_seconds = 300;
// A rider driven from recorded frames steers through its frames, not its
// handling: the setters keep it from fighting them.
const float history_roll_damping = 100;
const float history_full_lock_speed = 5;
const float history_restricted_lock_speed = 50;
const float history_restricted_lock = 0.04363323f; // 2.5 degrees
// Codes no caller makes get a plain robot on this bike.
const char* const fallback_bike = "rm125";

// Counts over one set-up: robots placed, riders of codes 0 and 5 placed, and
// demo riders used.
struct placement_counts {
    // Also the number of the next robot when a roster rider is picked. It is raised only after a
    // robot is built.
    int32_t robots;
    // Feeds online_place_number for everyone but the local player. It is raised while the slot is
    // planned, before the rider is built.
    int32_t others;
    int32_t demo_used;
};

// Lives for one place_slot call. The strings in rider are borrowed pointers; only number is stored
// here.
struct slot_plan {
    int32_t kind;
    grid_rider rider;
    const char* personality; // robots only
    // rider.number may point into this buffer, so a copied plan would still refer to the buffer of
    // the first one. Pass it by reference or pointer.
    char number[12];
};

void set_name(int32_t slot, const char* name)
{
    snprintf(rider_names[slot], sizeof rider_names[slot], "%s", name ? name : "");
}

// The null rider is what marks the slot as empty. The kind is still set, so that no slot keeps a
// robot or player kind from an earlier grid.
void leave_empty(int32_t slot)
{
    race.riders[slot] = nullptr;
    race.slot_kinds[slot] = SLOT_FROM_HISTORY;
    rider_names[slot][0] = 0;
    slot_texture_names[slot] = slot_textures{};
}

// A missing texture name is kept as an empty string.
void keep_texture_names(int32_t slot, const grid_rider& who)
{
    slot_textures& t = slot_texture_names[slot];
    snprintf(t.rider, sizeof t.rider, "%s", who.rider_texture ? who.rider_texture : "");
    snprintf(t.head, sizeof t.head, "%s", who.head_texture ? who.head_texture : "");
    snprintf(t.bike, sizeof t.bike, "%s", who.bike_texture ? who.bike_texture : "");
    snprintf(t.wheel, sizeof t.wheel, "%s", who.wheel_texture ? who.wheel_texture : "");
}

// With keep_number set, the number already in the plan stays and only the bike, textures and
// personality come from the row.
void take_roster_row(slot_plan* plan, int32_t row_index, int keep_number)
{
    const robot_roster_row* row = robot_roster_row_at(row_index);
    if (!keep_number) snprintf(plan->number, sizeof plan->number, "%s", row->number);
    plan->rider.bike = row->bike;
    plan->rider.rider_texture = row->rider_texture;
    plan->rider.head_texture = row->head_texture;
    plan->rider.bike_texture = row->bike_texture;
    plan->rider.wheel_texture = row->wheel_texture;
    plan->personality = row->personality;
}

grid_place place_of_slot(int32_t k, int32_t code, int online, const placement_counts& counts)
{
    int32_t n = race_status.start_gate_count;
    // Bounds the gate count to the size of start_gates, whatever race_status holds.
    n = n < 0 ? 0 : n > START_GATES ? START_GATES : n;
    const float extent = race.ground->extent;
    // Offline the slot index is itself the place on the grid.
    if (!online) return grid_place_of(k, start_gates, n, extent);
    const int32_t p = race_status.grid_position;
    if (code == GRID_LOCAL_PLAYER) {
        // A grid position below 0 or from WARM_UP_POSITION up sends the player to the warm-up
        // place instead of a gate.
        if (p < 0 || p >= WARM_UP_POSITION) return warm_up_place(start_gates, n, extent);
        return grid_place_of(p, start_gates, n, extent);
    }
    return grid_place_of(online_place_number(n, counts.others, p), start_gates, n, extent);
}

// Who rides in the slot; 0 when the slot stays empty.
int plan_slot(int32_t k, int32_t code, int online, placement_counts* counts, slot_plan* plan)
{
    *plan = slot_plan{};
    plan->rider.name = "Roborider";
    // Counts only robots already built, so a failed build offers the same roster position to the
    // next robot.
    const int32_t r = counts->robots;
    switch (code) {
    case GRID_EMPTY:
        plan->kind = SLOT_FROM_HISTORY;
        // An empty code is filled from the demo while it has riders left; otherwise the slot stays
        // empty.
        if (counts->demo_used >= demo_rider_count() || !demo_rider_identity(counts->demo_used, &plan->rider))
            return 0;
        // Maps the demo rider to this slot under its index, so it has to come before the count
        // moves on.
        map_demo_rider(counts->demo_used, k);
        counts->demo_used++;
        counts->others++;
        break;
    case GRID_LOCAL_PLAYER:
        plan->kind = SLOT_SIMULATED;
        if (!online || !server_rider_identity(k, &plan->rider)) plan->rider = race_grid_settings.local_player;
        break;
    case GRID_ROBOT:
        plan->kind = SLOT_ROBOT;
        take_roster_row(plan, roster_order[roster_position_of_robot(r)], 0);
        break;
    case GRID_ROBOT_125:
    case GRID_ROBOT_250:
        plan->kind = SLOT_ROBOT;
        take_roster_row(plan, take_roster_row_with_bike(r, code == GRID_ROBOT_125 ? "125" : "250"), 0);
        break;
    case GRID_REMOTE:
        plan->kind = SLOT_FROM_HISTORY;
        if (!server_rider_identity(k, &plan->rider)) return 0;
        counts->others++;
        break;
    default:
        plan->kind = SLOT_ROBOT;
        if (code >= GRID_ROBOT_NUMBERED) {
            // Takes the offset off again: GRID_ROBOT_NUMBERED + 12 gives the text "12", which is
            // then looked up in the roster and kept as the robot's number.
            snprintf(plan->number, sizeof plan->number, "%d", code - GRID_ROBOT_NUMBERED);
            take_roster_row(plan, take_roster_row_numbered(r, plan->number), 1);
        } else {
            // No caller makes these codes: a plain robot that takes no
            // roster rider.
            plan->rider.bike = fallback_bike;
            plan->personality = "steady";
        }
        break;
    }
    // Demo, server and local riders leave the buffer empty and keep the number of their own
    // identity.
    if (plan->number[0]) plan->rider.number = plan->number;
    return 1;
}

rider_slot* build_rider(int32_t k, const slot_plan& plan)
{
    if (!race.world) {
        log_printf("No physics world: the rider of slot %d is not built\n", k);
        return nullptr;
    }
    const grid_rider& who = plan.rider;
    const char* bike = current_bike_name(who.bike ? who.bike : "");
    // The third argument is true for the player and the robots and false for riders driven from
    // recorded frames.
    return create_rider(bike, k, plan.kind != SLOT_FROM_HISTORY, who.number ? who.number : "", who.rider_texture,
                        who.head_texture, who.bike_texture, who.wheel_texture);
}

void place_slot(int32_t k, int32_t code, int online, placement_counts* counts)
{
    // Worked out before plan_slot, which raises counts.others: the first other rider online must
    // be placed with a count of 0.
    const grid_place place = place_of_slot(k, code, online, *counts);
    slot_plan plan;
    if (!plan_slot(k, code, online, counts, &plan)) {
        leave_empty(k);
        return;
    }
    loading_progress(loading_bikes);

    rider_slot* rider = build_rider(k, plan);
    if (!rider) {
        // A robot that could not be built leaves its roster rider to the next.
        leave_empty(k);
        return;
    }
    race.riders[k] = rider;
    race.slot_kinds[k] = plan.kind;
    set_name(k, plan.kind == SLOT_ROBOT ? "Roborider" : plan.rider.name);
    keep_texture_names(k, plan.rider);
    setup_engine_sound(&engine_sounds[k], rider, plan.rider.bike_texture);

    set_down_rider(rider, race.ground, place);

    if (plan.kind == SLOT_SIMULATED) {
        race_status.false_start_hold = 0;
        // Read after set_down_rider, so this is where the frame stands on the ground.
        const dReal* p = dBodyGetPosition(rider->bodies[BODY_FRAME]);
        for (int i = 0; i < 3; i++) race_status.start_position[i] = (float)p[i];
    }
    if (plan.kind == SLOT_FROM_HISTORY) {
        // Riders driven from recorded frames start hidden; the player and the robots are shown at
        // once.
        rider_hide(rider);
        rider_set_roll_damping(rider, history_roll_damping);
        rider_set_full_lock_speed(rider, history_full_lock_speed);
        rider_set_restricted_lock_speed(rider, history_restricted_lock_speed);
        rider_set_restricted_lock(rider, history_restricted_lock);
    } else {
        rider_show(rider);
    }
    if (plan.kind == SLOT_ROBOT) {
        set_auto_pilot_personality(k, race_grid_settings.practice ? "tester" : plan.personality);
        counts->robots++;
    }
}

} // namespace

// Always a copy, because settle_grid_codes changes the codes and the caller's grid is const.
// Without a grid it is a time trial: the player alone in slot 0.
void make_local_grid(const int32_t* grid, int32_t local[RIDER_SLOTS])
{
    if (grid) {
        memcpy(local, grid, RIDER_SLOTS * sizeof *local);
        return;
    }
    memset(local, 0, RIDER_SLOTS * sizeof *local);
    local[0] = GRID_LOCAL_PLAYER;
}

// The viewed slot is the local player's if there is one, else the first slot with a code, else
// slot 0 when a demo has riders. With no codes and no demo, slot 0 gets a robot and the given
// viewed slot is kept. For a robot in slot 2 and players in slots 4 and 7, slot 4 is viewed and
// slot 7 is emptied.
int32_t settle_grid_codes(int32_t local[RIDER_SLOTS], int32_t demo_riders, int32_t viewed)
{
    int32_t first = -1;
    for (int32_t k = 0; k < RIDER_SLOTS && first < 0; k++)
        if (local[k] != GRID_EMPTY) first = k;
    if (first >= 0) viewed = first;
    else if (demo_riders > 0) viewed = 0;
    else local[0] = GRID_ROBOT;

    int32_t player = -1;
    for (int32_t k = 0; k < RIDER_SLOTS; k++) {
        if (local[k] != GRID_LOCAL_PLAYER) continue;
        if (player < 0) {
            player = k;
            viewed = k;
        } else {
            // An emptied slot is treated like any other and may still receive a demo rider.
            local[k] = GRID_EMPTY;
        }
    }
    return viewed;
}

void set_up_race_grid(const int32_t* grid, int32_t skill, int online)
{
    int32_t local[RIDER_SLOTS];
    make_local_grid(grid, local);
    if (!grid) {
        // The tic counter starts at the tic that lies 300 seconds in, for example 600 at a tic of
        // 0.5 seconds.
        race.current_tic = (int32_t)(time_trial_start_seconds / race.tic_length);
        race_status.best_time_trial_lap = 0;
        race_status.last_own_lap = 0;
    }
    race.viewed_slot = settle_grid_codes(local, demo_rider_count(), race.viewed_slot);

    read_robot_lines(skill);
    loading_begin_step("Analyzing lines");
    analyze_robot_lines();
    loading_done("Analyzing lines");

    loading_begin_step(loading_bikes);
    placement_counts counts = {};
    // Every slot is visited, also those with an empty code, since these may take a demo rider and
    // otherwise must be cleared of the previous race.
    for (int32_t k = 0; k < RIDER_SLOTS; k++) place_slot(k, local[k], online, &counts);
    loading_done(loading_bikes);
}

// Time trials: lap checks, promotion of the fastest lap, ghosts and restarts.
#include "race/time_trial.h"

#include <cmath>
#include <cstdio>

#include "bike/bike_assembly.h"
#include "bike/engine_sound.h"
#include "bike/race_shared.h"
#include "bike/rider_slot.h"
#include "bike/state_history.h"
#include "core/vfs.h"
#include "core/vfs_save.h"
#include "race/bike_placement.h"
#include "race/demo_playback.h"
#include "race/demo_record.h"
#include "race/gate_test.h"
#include "race/race_grid.h"
#include "race/race_state.h"
#include "race/rider_timing.h"
#include "race/standings.h"
#include "race/timing_gates.h"
#include "race/track_load.h"
#include "terrain/terrain_inputs.h"

namespace {

// The restart distance the load starts from.
const int32_t first_restart_distance = 2;

void track_file_name(char* out, size_t size, const char* file)
{
    snprintf(out, size, "@%s/%s", track_folder, file);
}

int file_opens(const char* name)
{
    vfs_file* f = vfs_open(name, "rb");
    if (!f) return 0;
    vfs_close(f);
    return 1;
}

// Copies the file in pieces of 1024 bytes. The copy is written beside the
// target and renamed over it once whole, so a copy cut short leaves the old
// ghost as it was. Nothing when the source does not open or the copy cannot
// be created.
void copy_file(const char* from, const char* to)
{
    vfs_file* in = vfs_open(from, "rb");
    if (!in) return;
    vfs_save out;
    if (!vfs_save_begin(&out, to)) {
        vfs_close(in);
        return;
    }
    uint8_t piece[1024];
    int ok = 1;
    for (;;) {
        const int32_t n = vfs_read(in, piece, sizeof piece);
        if (n <= 0) break;
        if (vfs_write(out.stream, piece, n) != n) {
            ok = 0;
            break;
        }
    }
    vfs_close(in);
    if (ok)
        vfs_save_commit(&out);
    else
        vfs_save_abort(&out);
}

int32_t lap_start_crossing()
{
    const int32_t c = track_course.laps.first_length - 1;
    return c > 0 ? c : 0;
}

// The ghosts of "fastlap.qzdemo", just opened for playback, into slots 1 and
// up: hidden riders driven from history, each starting its lap at the
// finish line.
void build_ghosts()
{
    if (!race.world) return;
    int32_t count = demo_rider_count();
    if (count > RIDER_SLOTS - 1) count = RIDER_SLOTS - 1;
    for (int32_t j = 0; j < count; j++) {
        grid_rider who;
        if (!demo_rider_identity(j, &who)) continue;
        const int32_t s = j + 1;
        rider_slot* ghost = create_rider(current_bike_name(who.bike), s, 0, who.number, who.rider_texture,
                                         who.head_texture, who.bike_texture, who.wheel_texture);
        if (!ghost) continue;
        race.riders[s] = ghost;
        race.slot_kinds[s] = SLOT_FROM_HISTORY;
        snprintf(rider_names[s], sizeof rider_names[s], "%s", who.name ? who.name : "");
        setup_engine_sound(&engine_sounds[s], ghost, who.bike_texture);
        rider_hide(ghost);
        rider_truncate_timing(ghost, lap_start_crossing());
        // The ghost this one replaces may have left frames read ahead of
        // the clock; mixed with the new lap's they would throw the ghost
        // between two places on the course.
        clear_state_history(s);
        map_demo_rider(j, s);
    }
}

} // namespace

int32_t time_trial_lap_tics(const rider_slot* slot)
{
    if (!slot || !track_has_timing()) return 0;
    const int32_t first = track_course.laps.first_length - 1;
    const int32_t last = track_course.laps.first_length + track_course.laps.normal_length - 1;
    for (int32_t c = first; c <= last; c++)
        if (rider_gate_time(slot, c) < 0) return 0;
    return rider_gate_time(slot, last) - rider_gate_time(slot, first);
}

int32_t time_trial_restart_crossing(int32_t restart_distance)
{
    const int32_t n = track_course.laps.normal_length;
    int32_t back = n - restart_distance;
    if (back < 0) back = 0;
    return track_course.laps.first_length + (n > 0 ? back % n : 0);
}

void stop_demos()
{
    close_demo_playback();
    write_demo_tic(1);
    finish_demo_recording();
    forget_demo_playback();
    for (int32_t s = 1; s < RIDER_SLOTS; s++) {
        free_slot_rider(s);
        race.slot_kinds[s] = SLOT_FROM_HISTORY;
        rider_names[s][0] = 0;
    }
}

void restart_time_trial(int32_t restart_distance)
{
    stop_demos();
    rider_slot* player = race.riders[0];
    if (!player || !track_has_timing() || !race.ground) return;

    const timing_gate* gate = crossing_gate(time_trial_restart_crossing(restart_distance));
    const float dx = gate->direction[0], dz = gate->direction[2];
    // The bike faces its local -Z axis: this heading turns it along the gate.
    const grid_place place = {gate->position[0], gate->position[2], std::atan2(-dx, -dz)};
    set_down_rider(player, race.ground, place);
    // The set-down's trial contacts are not this tic's.
    if (race.contact_group) dJointGroupEmpty(race.contact_group);

    rider_truncate_timing(player, lap_start_crossing());
    race_status.last_own_lap = 0;
    if (!race_status.race_finished) update_standings();
}

void restart_time_trial_at_load()
{
    race_status.restart_distance = first_restart_distance;
    restart_time_trial(race_status.restart_distance);
    race_status.restart_distance += 1;
}

void time_trial_lap_checks(int32_t laps_before_0, int32_t laps_before_1)
{
    // The ghost's lap sets the best lap the player rides against.
    rider_slot* ghost = race.riders[1];
    if (ghost && rider_laps_completed(ghost) != laps_before_1) {
        const int32_t lap = time_trial_lap_tics(ghost);
        if (lap > 0 && (race_status.best_time_trial_lap == 0 || race_status.best_time_trial_lap > lap))
            race_status.best_time_trial_lap = lap;
    }

    rider_slot* player = race.riders[0];
    if (!player || rider_laps_completed(player) == laps_before_0) return;

    const int32_t v = player->gates_passed;
    const int32_t w = ghost ? ghost->gates_passed : -1;
    stop_demos();
    if (!track_has_timing()) return;

    char last_lap[track_folder_bytes + 32], fast_lap[track_folder_bytes + 32];
    track_file_name(last_lap, sizeof last_lap, "lastlap.qzdemo");
    track_file_name(fast_lap, sizeof fast_lap, "fastlap.qzdemo");
    const int had_fast_lap = file_opens(fast_lap);

    const int32_t lap = time_trial_lap_tics(player);
    race_status.last_own_lap = lap;
    if (lap > 0 && (race_status.best_time_trial_lap == 0 || lap < race_status.best_time_trial_lap))
        race_status.best_time_trial_lap = lap;

    // Promoted: the first lap when there is no ghost yet, else a timed lap
    // that ended with the player ahead of the ghost.
    if (!had_fast_lap || (lap > 0 && v >= 0 && v > w)) copy_file(last_lap, fast_lap);

    if (open_demo_playback()) build_ghosts();

    // The finish line just reached is crossed again at this tic: it starts
    // the new lap.
    rider_truncate_timing(player, lap_start_crossing());
    learn_lines_tic(player);

    start_demo_recording();
    write_demo_tic(1);
    if (!race_status.race_finished) update_standings();
}

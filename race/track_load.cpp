/*
 * Takes the game from one race to the next: the old race is put away, riders are freed, the next
 * track is chosen and loaded or the present one kept, and then grid, script, laps, standings and
 * view are set up. A non-empty track_folder is the mark that a track is loaded; load_track sets it
 * and forget_track clears it. While a track loads, load_digest collects its files step by step,
 * and the result reaches track_digest only when the load succeeds. Between the longer steps the
 * load checks whether the program is ending and, if so, frees what it has.
 */
#include "race/track_load.h"

#include <cstdio>
#include <cstring>

#include "bike/bike_assembly.h"
#include "bike/engine_sound.h"
#include "bike/race_shared.h"
#include "bike/rider_slot.h"
#include "bike/script_sound.h"
#include "core/alloc.h"
#include "core/console.h"
#include "core/digest.h"
#include "core/file_problems.h"
#include "core/file_index.h"
#include "core/process_memory.h"
#include "core/random.h"
#include "core/vfs.h"
#include "platform/log.h"
#include "platform/sound.h"
#include "race/billboards.h"
#include "race/dirt_particles.h"
#include "race/demo_playback.h"
#include "race/demo_record.h"
#include "race/rider_history.h"
#include "bike/state_history.h"
#include "race/points_series.h"
#include "race/line_library.h"
#include "race/lines_file.h"
#include "race/race_grid.h"
#include "race/race_state.h"
#include "race/robot_roster.h"
#include "race/standings.h"
#include "race/time_trial.h"
#include "race/timing_gates.h"
#include "race/track_cameras.h"
#include "race/track_digest.h"
#include "race/track_folder_files.h"
#include "race/track_list.h"
#include "race/track_load_screen.h"
#include "race/track_editor.h"
#include "race/track_load_steps.h"
#include "race/statues.h"
#include "race/track_objects.h"
#include "render/model.h"
#include "render/render_options.h"
#include "render/texture_registry.h"
#include "render/texture_upload.h"
#include "terrain/erode_queue.h"
#include "terrain/terrain.h"
#include "terrain/terrain_inputs.h"
#include "terrain/terrain_load.h"
#include "terrain/terrain_record.h"
#include "terrain/track_files.h"
#include "terrain/treadmarks.h"

track_load_state_record track_load_state = {nullptr, 0, 0, -1, 0};
int32_t offline_erosion = 0;
// Called through a pointer, so another clock can be put in. Its value seeds the robot shuffle and
// the offline gate drop, so a fixed clock makes both repeatable.
time_t (*reset_seed_clock)(time_t*) = time;

void free_slot_rider(int32_t slot)
{
    // The sound is released before the rider is freed, and also when a voice remains in a slot
    // without a rider.
    if (engine_sounds[slot].engine_voice || race.riders[slot]) release_engine_sound(&engine_sounds[slot]);
    if (race.riders[slot]) {
        free_rider(race.riders[slot]);
        race.riders[slot] = nullptr;
    }
}

void free_riders()
{
    log_printf("Deallocating bikes\n");
    for (int32_t slot = 0; slot < RIDER_SLOTS; slot++) free_slot_rider(slot);
    // The standings name slots that are now empty; with a count of 0 nothing reads them until
    // update_standings fills them again.
    standings_count = 0;
    log_printf("Finished deallocating bikes\n");
}

namespace {

// The digest being built by the load in progress.
ripemd160_context load_digest;

int track_loaded()
{
    return track_folder[0] != 0;
}

void forget_track()
{
    track_folder[0] = 0;
    track_load_state.track_title = nullptr;
}

// The folder the reset loads, or NULL. A folder from a server or a demo is
// outside input: only a contained name is taken.
const char* choose_folder(int online, int play_demo)
{
    // A chosen demo comes first, even online. When it does not open, the choice falls through to
    // the server's folder or the menu's track. The caller checks the name whichever source it came
    // from.
    if (play_demo) {
        const char* demo_folder = open_chosen_demo();
        if (demo_folder) return demo_folder;
    }
    if (online) return server_track_folder();
    const int32_t chosen = track_list.chosen_track;
    // With an empty list even index 0 fails this test, and the result is NULL.
    if (chosen >= 0 && chosen < track_list.count) return track_list.folders[chosen];
    return nullptr;
}

// Between the load's steps: when the program is ending, what was loaded is
// freed and the load given up (1).
int load_given_up()
{
    if (!terrain_loading_stopped()) return 0;
    log_printf("Track loading stopped: the program is ending\n");
    // The track is already freed when this returns 1, so load_track has only to return 0.
    free_track();
    return 1;
}

// Load steps 1 to 18; 0 when the terrain did not load or the program is
// ending (then nothing of the track stays loaded).
int load_track(const char* folder, int online)
{
    // The failure message of the reset uses the latest file problem, so problems of an earlier
    // load must be gone before this one starts.
    forget_file_problems();
    // From here on track_loaded() is true, although nothing is loaded yet; each way out with 0 has
    // to clear the name again.
    snprintf(track_folder, sizeof track_folder, "%s", folder);
    load_generation++;
    model_generation++;
    texture_memory_bytes = 0;
    // The title is a borrowed pointer, either into track_list or to track_folder itself, and is
    // not to be freed.
    track_load_state.track_title = track_list_title(track_folder);
    if (!track_load_state.track_title) track_load_state.track_title = track_folder;

    // The digest covers the ground files, timing_gates, statues and then the statue shapes, in
    // that order. Moving a hash call, or adding a file, changes the digest of an unchanged track,
    // so it would no longer match a digest made in the old order.
    ripemd160_init(&load_digest);
    create_track_object_lists();
    char saved_folder[track_folder_bytes + 1];
    snprintf(saved_folder, sizeof saved_folder, "@%s", track_folder);
    finish_terrain_save(saved_folder); // before the files are hashed

    loading_begin_step("Scanning");
    for (const char* name : digest_ground_files) {
        loading_progress("Scanning");
        if (strcmp(name, "terrain.hf") == 0) {
            // The heights are the largest file: the terrain reads them from
            // the bytes hashed rather than reading and inflating them again.
            uint32_t size = 0;
            int32_t stored_kind = 0;
            char shown[256];
            uint8_t* bytes =
                hash_and_keep_track_file(&load_digest, track_folder, name, &size, shown, sizeof shown, &stored_kind);
            offer_track_file(saved_folder, name, bytes, size, shown, stored_kind);
        } else {
            hash_track_file(&load_digest, track_folder, name);
        }
    }
    loading_done("Scanning");
    if (render_options.verbose) log_printf("Loading '@%s'\n", track_folder);

    load_track_lighting(track_folder);

    char terrain_name[track_folder_bytes + 1];
    snprintf(terrain_name, sizeof terrain_name, "@%s", track_folder);
    const int terrain_loaded = load_terrain(&track_terrain, terrain_name);
    // The offer ends here whether or not the terrain loaded, so the bytes of this height field
    // cannot serve a later load.
    forget_offered_track_file();
    if (!terrain_loaded) {
        // Clearing the folder name makes the next reset treat the game as having no track, so it
        // loads even the same folder afresh.
        forget_track();
        return 0;
    }
    race.ground = &track_terrain;
    if (load_given_up()) return 0;
    if (render_options.verbose)
        log_printf("%lu bytes texture memory used after hf creation\n", (unsigned long)texture_memory_bytes);

    hash_track_file(&load_digest, track_folder, "timing_gates");
    char* gates = track_file_at_name(track_folder, "timing_gates");
    // A damaged file (said by the reader) leaves the track without timing,
    // with the starting positions read before the fault: it still races and
    // opens in the editor.
    read_timing_gates(gates);
    checked_free(gates);

    make_particle_billboards();

    loading_begin_step("Loading flaggers");
    load_track_flaggers(track_folder);
    loading_done("Loading flaggers");
    if (render_options.verbose)
        log_printf("%lu bytes texture memory used after flagger creation\n", (unsigned long)texture_memory_bytes);

    statue_marks.script_base = track_statue_count();
    billboard_marks.script_base = billboard_list.count;

    load_track_billboards(track_folder);
    if (render_options.verbose)
        log_printf("%lu bytes texture memory used after billboard creation\n", (unsigned long)texture_memory_bytes);
    if (load_given_up()) return 0;

    hash_track_file(&load_digest, track_folder, "statues");
    load_track_statues(track_folder);
    if (load_given_up()) return 0;

    loading_begin_step("Loading map");
    if (render_options.verbose)
        log_printf("%lu bytes texture memory used after statue creation\n", (unsigned long)texture_memory_bytes);
    // Most tracks have no map picture: look before asking the texture loader,
    // which would warn about it.
    vfs_file* map = open_in_track_folder(track_folder, "map.png", "rb");
    // Set to 0 first, so a track without a picture does not show the map of the track before it.
    track_load_state.map_texture = 0;
    if (map) {
        vfs_close(map);
        char* map_name = track_file_at_name(track_folder, "map.png");
        track_load_state.map_texture = load_texture(map_name);
        checked_free(map_name);
    }
    loading_done("Loading map");

    build_statue_grid();
    if (editor_enabled()) track_editor.init();

    // The shapes are found through the statue list, so this has to follow the loading of the
    // statues.
    hash_statue_shapes(&load_digest);
    ripemd160_final(&load_digest);

    // The cameras need the loaded terrain for their heights. They are read after the digest is
    // finished and do not count in it.
    read_track_cameras(track_folder, &track_terrain);
    if (online) track_terrain.edit_lock = 1;
    return 1;
}

void load_track_script()
{
    loading_begin_step("Loading track script");
    char nofrills[track_folder_bytes + 16];
    snprintf(nofrills, sizeof nofrills, "%s/nofrills.js", track_folder);
    // "nofrills.js" wins when a folder has both scripts. It is among the files hashed into the
    // digest, while "frills.js" is not, so changing the latter leaves the digest as it was.
    track_load_state.script_is_nofrills = vfs_exists_in_index(nofrills);
    char* name = track_file_at_name(track_folder, track_load_state.script_is_nofrills ? "nofrills.js" : "frills.js");
    script_load(name);
    checked_free(name);
    loading_done("Loading track script");
}

void set_lap_bookkeeping()
{
    // A race with a length in tics has no fixed last lap yet. Otherwise the half-way lap is
    // rounded up: 5 laps give 3, and 4 laps give 2.
    if (race_status.race_length != 0) {
        race_status.half_way_lap = LAP_NOT_FIXED;
        race_status.finishing_lap = LAP_NOT_FIXED;
    } else {
        race_status.finishing_lap = race_status.laps;
        race_status.half_way_lap = (race_status.laps + 1) / 2;
    }
}

} // namespace

// The low 31 bits of r are scaled to 0 up to just under 2 and added to 13, so the gate drops
// between 13 and 15, counted in the unit of tic_length. With a tic of 1/128, r = 0 gives tic 1664,
// r = 0x40000000 gives 1792 and the largest r gives 1919. tic_length must be above 0.
int32_t offline_gate_drop_tic(uint32_t r, double tic_length)
{
    return (int32_t)(((r & 0x7fffffffu) * (1.0 / 1073741824.0) + 13.0) / tic_length);
}

void reset_and_load_track(const int32_t* grid, int play_demo, int record, int32_t race_tics, int32_t laps,
                          int32_t skill)
{
    store_series_race();
    loading_draw("Resetting...");
    log_printf("Resetting\n");
    loading_reset_gap();

    mt_seed((uint32_t)reset_seed_clock(nullptr));
    shuffle_robot_roster();

    loading_begin_step("Remembering lines");
    // This runs while the old track's folder name and lines are still in place; free_track further
    // down clears them. A lines_skill of -1 means there are no lines to write.
    if (track_loaded()) {
        if (track_load_state.lines_skill != -1) write_robot_lines(track_load_state.lines_skill);
        empty_line_library();
        close_demo_playback();
    }
    loading_done("Remembering lines");
    finish_demo_recording();
    forget_demo_playback();

    loading_begin_step("Cleaning up");
    free_riders();
    loading_done("Cleaning up");

    race_status.race_length = race_tics;
    race_status.laps = laps;
    reset_race_clock();

    const int32_t* online_grid = server_grid();
    // The grid is the server's by its address, not by its content: a copy of it would start an
    // offline race. A NULL grid is an offline time trial.
    const int online = grid && grid == online_grid;
    const char* folder;
    if (!online) {
        race.gate_drop_tic = offline_gate_drop_tic(mt_rand(), race.tic_length);
        race_erosion = offline_erosion;
        race_status.playback_delay = 0;
        race_status.time_trial = grid == nullptr;
        reset_slot_histories();
    } else {
        // The server's grid holds one more entry after the slots, the tic of the gate drop, so it
        // must be at least RIDER_SLOTS + 1 long.
        race.gate_drop_tic = grid[RIDER_SLOTS];
        race_erosion = -1;
        race_status.playback_delay = race_status.grid_position == WARM_UP_POSITION ? 127 : 0;
        race_status.time_trial = 0;
    }
    folder = choose_folder(online, play_demo);

    script_unload();
    free_script_sounds();
    init_rider_slots();

    // The folder is about to be copied into the track record; a name that
    // could reach outside the game's folders is refused like a missing track.
    if (!folder || !track_folder_name_is_safe(folder)) {
        if (folder) {
            log_printf("Refusing track folder \"%.900s\"\n", folder);
            loading_failed(folder, "the folder name leads outside the game folders");
        } else {
            log_printf("No track to load\n");
        }
        // The old track goes too, so after a refused or absent folder no track is loaded and the
        // rest of the reset is skipped.
        if (track_loaded()) free_track();
        track_load_state.track_reload_pending = 0;
        return;
    }

    int load = 1;
    if (!track_loaded()) {
        // The loaded track is kept only offline, for the same folder and with no reload pending.
        // Otherwise it is freed before load_track writes the new name. The folder string must not
        // lie in track_folder, since free_track empties that before load_track reads the string.
        track_load_state.track_reload_pending = 0;
    } else if (online || strcmp(folder, track_folder) != 0 || track_load_state.track_reload_pending) {
        track_load_state.track_reload_pending = 0;
        free_track();
    } else {
        load = 0;
        erosion_queue_reset();
        // The script is loaded again below even for a kept track, so objects placed by its last
        // run have to go first or they would be there twice.
        drop_scripted_track_objects();
        // The ruts stay, but the marks of earlier races go: kept, they would
        // pile up race after race until the treadmark limit.
        clear_treadmarks(&track_terrain);
    }
    if (load) {
        if (!load_track(folder, online)) {
            // A load given up because the program is ending is no failure
            // to tell the player about.
            if (terrain_loading_stopped()) return;
            const char* reason = latest_file_problem();
            loading_failed(folder, reason[0] ? reason : "its terrain did not load");
            return;
        }
        // Copied only after a complete load, so a failed one leaves the digest of the last track
        // that loaded.
        memcpy(track_digest, load_digest.digest, sizeof track_digest);
        erosion_queue_reset();
    }

    set_up_race_grid(grid, skill, online);
    // Kept for the next reset, which writes this race's robot lines under the skill they were
    // ridden at.
    track_load_state.lines_skill = skill;
    clear_state_histories();
    if (record) start_demo_recording();
    reset_particle_pool();
    reset_line_pick_tics();
    load_track_script();

    char text[64];
    // Shifting by 20 divides by 1048576 and drops the fraction. The figure is taken before the
    // purge that follows.
    snprintf(text, sizeof text, "%d MB texture memory used\n", (int)(texture_memory_bytes >> 20));
    console_print(text);
    purge_textures(0);
    release_models(0);

    set_lap_bookkeeping();
    // The gates are set back here and not in load_track, because a kept track does not pass
    // through it.
    for (start_gate& gate : start_gates) {
        gate.angle = 1;
        gate.fall_speed = 0;
    }
    if (race_status.time_trial) restart_time_trial_at_load();

    const char* gap_message = "";
    double gap = loading_longest_gap(&gap_message);
    log_printf("Max loading delay was %f (%s)\n", gap, gap_message);

    write_demo_tic(1);
    read_demo_tic();
    race_status.race_finished = 0;
    // free_riders emptied the standings, so they are filled here before the choice of the viewed
    // rider looks at their first entry.
    update_standings();

    // The viewed slot stays as it is while it still has a rider; otherwise the view goes to the
    // first in the standings. With no standings the slot may remain invalid, which is why it is
    // tested again below.
    if (race.viewed_slot < 0 || race.viewed_slot >= RIDER_SLOTS || !race.riders[race.viewed_slot])
        if (standings_count > 0) race.viewed_slot = standings[0].slot;
    // Emptying the group destroys the contact joints left in it, so the new race starts without
    // them.
    if (race.contact_group) dJointGroupEmpty(race.contact_group);

    rider_slot* viewed = race.viewed_slot >= 0 && race.viewed_slot < RIDER_SLOTS ? race.riders[race.viewed_slot] : nullptr;
    // A viewed rider that is not simulated here passes NULL, as an empty slot does.
    apply_setup_after_reset(viewed && race.slot_kinds[race.viewed_slot] == SLOT_SIMULATED ? viewed : nullptr);
    if (viewed && viewed->bodies[BODY_FRAME]) {
        const dReal* p = dBodyGetPosition(viewed->bodies[BODY_FRAME]);
        // The camera is put 5 above the frame; index 1 is the height.
        const float above[3] = {(float)p[0], (float)p[1] + 5.0f, (float)p[2]};
        place_free_camera_over(above);
    }
    tune_process_memory();
}

// load_given_up calls this in the middle of a load, even before the editor was started or the
// statues were read, so each step here has to cope with a partly loaded track. The editor goes
// first, while the terrain it works on still exists, and the folder name goes last. track_digest
// is left alone.
void free_track()
{
    log_printf("Deallocating track\n");
    if (editor_enabled()) track_editor.free();
    free_line_library();
    free_track_objects();
    free_terrain(&track_terrain);
    track_load_state.map_texture = 0;
    forget_track();
    log_printf("Finished deallocating track\n");
}

// Only the record is cleared and nothing is freed; a track that is still loaded has to go through
// free_track first.
void reset_track_load_state()
{
    track_folder[0] = 0;
    track_load_state = track_load_state_record{nullptr, 0, 0, -1, 0};
}

int reset_replaces_track(int32_t index)
{
    if (!track_loaded())
        return 0;
    // An index outside the list makes an offline reset find no folder and free the loaded track,
    // which counts as replacing it.
    if (index < 0 || index >= track_list.count)
        return 1;
    // The same test as the offline one in reset_and_load_track; the two have to be changed
    // together.
    return track_load_state.track_reload_pending || strcmp(track_list.folders[index], track_folder) != 0;
}

/*
 * Runs the program frame by frame until a quit request or a failed buffer swap. Each pass of
 * run_frame_loop chooses the view, draws it with its menus, updates the sound, measures the
 * elapsed time and then runs as many fixed tics as that time calls for. run_one_tic hands each tic
 * the input that belongs to its moment before simulating, and after_tics does the work needed once
 * a frame. The loop's state is global, so reset_main_loop must restore it before a fresh run.
 */
#include "frontend/main_loop.h"

#include <cstring>

#include "bike/engine_sound.h"
#include "bike/race_shared.h"
#include "bike/sound_listener.h"
#include "bike/rider_accessors.h"
#include "core/alloc.h"
#include "core/console.h"
#include "core/sleep.h"
#include "frontend/bike_setup_screens.h"
#include "frontend/cameras.h"
#include "frontend/control_table.h"
#include "frontend/first_person_view.h"
#include "frontend/frame_timing.h"
#include "frontend/hud_rules.h"
#include "frontend/input_dispatch.h"
#include "frontend/editor_hooks.h"
#include "frontend/menu_items.h"
#include "frontend/menus.h"
#include "frontend/net_hooks.h"
#include "frontend/player_notice.h"
#include "frontend/program_options.h"
#include "frontend/race_hud.h"
#include "frontend/race_setup_screens.h"
#include "frontend/rider_instruments.h"
#include "frontend/rider_input.h"
#include "frontend/running_order.h"
#include "frontend/scene_render.h"
#include "frontend/screenshot.h"
#include "frontend/settings.h"
#include "frontend/title_screen.h"
#include "frontend/track_choice.h"
#include "frontend/video_frames.h"
#include "frontend/widgets.h"
#include "platform/axis_handle.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/message_box.h"
#include "platform/input_codes.h"
#include "platform/input_events.h"
#include "platform/main_handles.h"
#include "platform/sound.h"
#include "race/race_state.h"
#include "race/race_tic.h"
#include "race/track_load.h"
#include "render/command_queue.h"
#include "render/font_text.h"
#include "render/gl_direct.h"
#include "render/shader_programs.h"
#include "terrain/erode_queue.h"
#include "terrain/height_queries.h"
#include "terrain/terrain.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_inputs.h"

static const loop_options default_loop = {0.0f, 0, 0, 1, 1, 0, {0.0f, 2.52f, 0.52f}, nullptr, 1380, 0, 0};
loop_options loop = default_loop;

int32_t view_state = view_first_person;
int32_t local_flag;
int32_t quit_requested;
int32_t paused;
// -1 while no menu is open.
int32_t menu_screen = -1;
int32_t key_swallow;
// When set, called at the start of each tic, before its input events are taken.
void (*loop_tic_hook)(double moment);
// Sum of the frame steps after scaling to the server's clock, so it can drift from real time while
// connected.
double running_time;

uint32_t frame_time_histogram[8];
float* frame_time_log;
int32_t frame_time_log_count;
// Start values that the first ordinary frame replaces; a step of a second or more does not lower
// the minimum.
double min_frame_time = 1.0, max_frame_time = 0.0;

// In seconds; 0 turns the stutter messages off.
double stutter_threshold;
static double last_stutter_probe;

// Written by a signal handler, hence the type: volatile makes the loop read it afresh, and
// sig_atomic_t is written in one piece.
volatile sig_atomic_t termination_requested;
axis_handle* cursor_axes[2];

namespace {

double previous_frame_time; // the clock at the end of the previous frame's timing
tic_schedule schedule;
int32_t previous_mouse_x, previous_mouse_y;

double clock_seconds()
{
    int32_t s, us;
    get_time(&s, &us);
    return (double)s + (double)us * 1e-6;
}

const frame_clock_source real_clock = {clock_seconds, sleep_seconds};

void on_termination_signal(int)
{
    // Only sets the flag, since little else is allowed inside a signal handler. run_one_tic turns
    // it into quit_requested.
    termination_requested = 1;
}

int track_loaded()
{
    return track_folder[0] != 0;
}

int32_t viewed_slot_kind()
{
    // The range check keeps a viewed slot outside the table from indexing slot_kinds; -1 then
    // stands for no kind.
    const int32_t slot = race.viewed_slot;
    return slot >= 0 && slot < RIDER_SLOTS ? race.slot_kinds[slot] : -1;
}

void draw_view(int32_t width, int32_t height)
{
    const int32_t slot = race.viewed_slot;
    const float fov = (float)fov_slider.value;
    switch (view_state) {
    case view_first_person: {
        rider_slot* rider = viewed_rider();
        // Without a rider no scene is drawn, but the instruments and race display below still are.
        if (rider)
            render_first_person_view(rider_get_rider_body(rider), slot);
        if (loop.hud_shown) {
            draw_rider_instruments(slot);
            draw_race_hud(slot);
        }
        break;
    }
    case view_third_person: {
        rider_slot* rider = viewed_rider();
        if (rider) {
            third_person_inputs in = {};
            dBodyID bike = rider_get_bike_body(rider);
            dVector3 anchor;
            // chase_centre is given in the bike's own axes; this turns it into a world point that
            // leans and turns with the bike.
            dBodyGetRelPointPos(bike, loop.chase_centre[0], loop.chase_centre[1], loop.chase_centre[2], anchor);
            dVector3 forward;
            // The bike's forward direction is its negative z axis.
            dBodyVectorToWorld(bike, 0, 0, -1, forward);
            const dReal* velocity = dBodyGetLinearVel(bike);
            for (int k = 0; k < 3; k++) {
                in.anchor[k] = (float)anchor[k];
                in.forward[k] = (float)forward[k];
                in.velocity[k] = (float)velocity[k];
            }
            in.local = local_flag;
            in.rigid = rigid_camera_choice.index == option_yes;
            in.distance = (float)third_person_distance_slider.value;
            in.height = (float)third_person_height_slider.value;
            in.orbit_angle = orbit_camera.angle;
            in.orbit_distance = orbit_camera.distance;
            in.orbit_height = orbit_camera.height;
            float position[3], orientation[9];
            third_person_camera(in, [](float x, float z) { return terrain_average_height(&track_terrain, x, z); },
                                position, orientation);
            // The camera rides along with the bike: the engines' Doppler
            // shifts are heard from its velocity.
            for (int k = 0; k < 3; k++) listener_view.velocity[k] = in.velocity[k];
            render_scene(position, orientation, fov, -1);
        }
        if (loop.hud_shown) {
            draw_rider_instruments(slot);
            draw_race_hud(slot);
        }
        break;
    }
    case view_trackside:
        if (track_loaded())
            render_trackside_view();
        // Set after the trackside view has been drawn, so the race display uses the slider's field
        // of view whatever the camera used.
        set_perspective(width, height, fov);
        if (loop.hud_shown) {
            if (camera_tracking)
                draw_rider_caption(slot);
            draw_race_hud(slot);
        }
        break;
    case view_editor:
        draw_editor_view();
        if (loop.hud_shown)
            draw_race_hud(slot);
        break;
    case view_title:
        // No scene covers the window here, so the previous picture has to be cleared first.
        qzglClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        qzglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw_title_screen(title_notice());
        if (loop.hud_shown)
            draw_race_hud(slot);
        break;
    }
}

void draw_centred_caption(const char* text, float line)
{
    begin_text_layout(30.0f);
    qzglTranslatef(0.0f, -line, 0.0f);
    // Width of the view in text units, for centring: on a 16:9 view it is 30 * 16 / 9, about 53.3.
    const float width = 30.0f * overlay_half_width / overlay_half_height;
    draw_text_centred_shadowed(1.0f, 1.0f, 1.0f, 1.0f, 0.0f, width, text);
    end_layout();
}

// Draws the frame; 0 when the buffer swap failed.
int draw_frame(frame_rect* frame)
{
    // Chosen again before the menus below, because drawing the view may leave another program
    // active.
    qzglUseProgram(slot_unlit);
    client_width = frame->width;
    client_height = frame->height;
    // Only a windowed size is remembered, so a full-screen frame does not overwrite the window's
    // size in the options.
    if (current_video_mode == video_mode_windowed) {
        program_options.window_width = frame->width;
        program_options.window_height = frame->height;
    }
    set_perspective(frame->width, frame->height, (float)fov_slider.value);
    draw_view(frame->width, frame->height);
    // Nothing is recorded while paused. The recording also comes before the warmup caption and the
    // menus are drawn, so neither is in the picture it takes.
    if (paused) {
        if (loop.pause_shown)
            draw_centred_caption("Paused", 1.0f);
    } else if (loop.record_video && (view_state != view_title || title_notice()[0])) {
        // The title screen is recorded while it tells of a failure, so the
        // recording shows what the player was told.
        record_video_frame(frame->width, frame->height, &loop.record_video);
    }
    if (local_flag && net_hooks.connected() && net_hooks.grid_position() == RIDER_SLOTS)
        draw_centred_caption("Warmup mode - collisions disabled", 28.0f);
    qzglUseProgram(slot_unlit);
    draw_menus();
    // The finished picture, before the swap leaves the back buffer undefined.
    take_requested_screenshot(frame->width, frame->height);
    report_stutter("draw");
    // Comes after the "draw" report, so the wait for the graphics card counts towards "flip".
    if (loop.glfinish)
        qzglFinish();
    qzglFlush();
    qzglWaitForFrameBefore();
    // A result of 0 makes run_frame_loop leave its loop.
    if (!end_frame(main_display))
        return 0;
    report_stutter("flip");
    return 1;
}

void play_sound()
{
    if (!main_sound)
        return;
    const float factor = engine_volume_factor(paused, view_state == view_editor, menu_screen != -1, local_flag);
    // Copied from the sliders every frame before the engine sounds are updated, so a moved slider
    // is heard at once.
    menu_volume = static_cast<float>(volume_slider.value);
    menu_competitor_volume = static_cast<float>(comp_volume_slider.value);
    update_engine_sounds(factor);
    sound_update(main_sound);
    report_stutter("sound");
}

void take_event(uint32_t code, int32_t pressed)
{
    report_stutter("getmessage");
    // The close request is noted here and still passed on to the dispatcher like any other event.
    if (code == input_code_close && pressed)
        quit_requested = 1;
    dispatch_input_event(code, pressed);
}

void run_one_tic(double moment, double now)
{
    // Cleared before the hook and the events, so what they set counts for this tic.
    clear_control_inputs();
    if (loop_tic_hook)
        loop_tic_hook(moment);
    uint32_t code;
    int32_t pressed;
    // A tic whose moment has reached the present takes all waiting events; an earlier one takes
    // only those before its moment. With tics at 5.00 and 5.01 and the clock at 5.02, a key
    // pressed at 5.004 goes to the second, so a slow frame does not bunch input into its first
    // tic.
    if (moment >= now) {
        while (poll_input_event(main_display, &code, &pressed)) take_event(code, pressed);
    } else {
        int whole, micro;
        split_seconds(moment, &whole, &micro);
        while (poll_input_event_before(main_display, &code, &pressed, whole, micro)) take_event(code, pressed);
    }
    if (termination_requested)
        quit_requested = 1;
    report_stutter("processmessage");
    // A nonzero result ends the tic here: no network work, no simulation and no recorded sound.
    if (!per_tic_input_work()) {
        report_stutter("action");
        if (loop.connect_target)
            net_hooks.tic();
        // Checked in every tic, after its input. The title view set here also keeps simulate_tic
        // below from running without a track.
        if (!track_loaded())
            view_state = view_title;
        else
            report_stutter("net");
        // Until the server's tic is estimated to be above 0, a connected race stands still.
        const int waiting_for_server = net_hooks.connected() && net_hooks.estimated_server_tic() <= 0;
        if (!paused && view_state != view_title && !waiting_for_server) {
            simulate_tic();
            report_stutter("tic");
        }
        // The recording follows the tics that reach the race: a tic that a
        // menu over the player's race or the editor ended adds no sound.
        if (loop.audio_file && main_sound) {
            // One block per tic, so the length of the sound follows the simulation and not the
            // frame rate.
            const uint8_t* block = sound_render(main_sound);
            if (block)
                fwrite(block, 1, (size_t)loop.audio_bytes_per_tic, loop.audio_file);
        }
    }
}

// The bike of the first slot with a rider simulated here.
int first_local_bike_position(float out[3])
{
    // Returns 0 and leaves `out` untouched when no slot has such a rider.
    for (int32_t slot = 0; slot < RIDER_SLOTS; slot++) {
        if (!race.riders[slot] || race.slot_kinds[slot] != SLOT_SIMULATED)
            continue;
        const dReal* p = dBodyGetPosition(rider_get_bike_body(race.riders[slot]));
        for (int k = 0; k < 3; k++) out[k] = (float)p[k];
        return 1;
    }
    return 0;
}

void after_tics()
{
    if (loop.warp && view_state != view_title &&
        warp_restart_due(running_standings_leader_gates(), race_status.laps, race_is_finished(), race.first_lap_length,
                         race.normal_lap_length)) {
        // The order matters: the grid is rotated and the settings handed over before the load that
        // starts the next race.
        rotate_start_grid(1);
        hand_settings_to_track_loader();
        reset_and_load_track(offline_race_grid, 0, record_demo_choice.index,
                             race_tics_of_minutes(minutes_slider.value), (int32_t)laps_slider.value,
                             robot_skill_choice.index);
    }
    if (view_state != view_title) {
        if (race_erosion > 0 && track_loaded()) {
            float viewer[3];
            const int has_viewer = first_local_bike_position(viewer);
            // The lock is lifted only while the queue is processed and then put back as it was
            // found, so a lock held by someone else survives.
            const int32_t lock = track_terrain.edit_lock;
            track_terrain.edit_lock = 0;
            // race_erosion counts in 1/1024 steps: 512 gives 0.5. Without a local rider the viewer
            // is null.
            erosion_queue_process(&track_terrain, has_viewer ? viewer : nullptr, (float)race_erosion / 1024.0f, race.current_tic);
            track_terrain.edit_lock = lock;
        }
        report_stutter("erode");
        program_options.terrain_upload_budget =
            terrain_upload_budget(view_state == view_editor, terrain_resync_rate_slider.value);
        height_upload_budget = program_options.terrain_upload_budget;
        if (track_loaded())
            terrain_background_step(&track_terrain);
        frame_clock = running_time;
        console_hud_expire_step();
        report_stutter("update");
    }
    // Outside the test above, so identity and setup changes are reported from the title screen
    // too.
    report_identity_change();
    net_hooks.report_setup_changes();
}

} // namespace

frame_split_record frame_split;

static void add_to_frame_split(const char* probe)
{
    // Waits for the graphics card, so drawing time is charged to the stage that issued it. This
    // slows the frames while the split is on.
    qzglFinish();
    const double now = clock_seconds();
    int32_t k = 0;
    // Names are compared by their text, but only the pointer is stored, so `probe` must stay
    // valid, as a string literal does.
    while (k < frame_split.count && strcmp(frame_split.probes[k], probe) != 0)
        k++;
    if (k == frame_split.count && k < 32) {
        frame_split.probes[k] = probe;
        frame_split.seconds[k] = 0;
        frame_split.count++;
    }
    // A name that finds the table of 32 full is not counted, yet `last` still moves on, so its
    // time is not charged to the next probe.
    if (k < frame_split.count && frame_split.last > 0.0)
        frame_split.seconds[k] += now - frame_split.last;
    frame_split.last = now;
}

// Call it at the end of a stage: the time since the previous call is charged to `probe`. With a
// threshold of 0.05, "draw" at 2.00 and "flip" at 2.08 print "Stutter in flip - 0.080000 seconds".
void report_stutter(const char* probe)
{
    if (frame_split.on)
        add_to_frame_split(probe);
    if (stutter_threshold == 0.0)
        return;
    const double now = clock_seconds();
    // The first call after a reset has nothing to measure from and only stores its time.
    if (last_stutter_probe > 0.0 && now - last_stutter_probe > stutter_threshold) {
        char text[160];
        snprintf(text, sizeof text, "Stutter in %s - %f seconds", probe, now - last_stutter_probe);
        console_print(text);
    }
    last_stutter_probe = now;
}

void catch_termination_signals()
{
    signal(SIGINT, on_termination_signal);
    signal(SIGTERM, on_termination_signal);
    // A message box on the screen must not keep a program asked to end.
    message_box_give_up_when(&termination_requested);
}

void reset_main_loop()
{
    // The tic hook, the cursor axes, the frame split and the log's buffer are left as they are;
    // only the log's count returns to 0.
    loop = default_loop;
    view_state = view_first_person;
    local_flag = 0;
    quit_requested = 0;
    paused = 0;
    menu_screen = -1;
    key_swallow = 0;
    running_time = 0.0;
    for (uint32_t& bin : frame_time_histogram) bin = 0;
    frame_time_log_count = 0;
    min_frame_time = 1.0;
    max_frame_time = 0.0;
    stutter_threshold = 0.0;
    last_stutter_probe = 0.0;
    termination_requested = 0;
    previous_frame_time = 0.0;
    schedule = tic_schedule{0.0, 0.0};
    previous_mouse_x = previous_mouse_y = 0;
}

void run_frame_loop()
{
    // The log lives only as long as this function runs. It is freed at the end, so it has to be
    // read before then.
    if (!frame_time_log)
        frame_time_log = (float*)xmalloc((uint32_t)frame_time_log_capacity * (uint32_t)sizeof(float));
    schedule = tic_schedule{0.0, 0.0};
    previous_frame_time = clock_seconds();
    for (;;) {
        // Tested once per frame: a quit request made during a tic lets the frame's remaining tics
        // and after_tics finish, and no further frame is drawn.
        if (quit_requested)
            break;
        rider_slot* rider = viewed_rider();
        // Chosen afresh before each drawing, because the tics before it may have changed the track
        // or the viewed rider. It also updates local_flag.
        view_state = choose_view_state(view_state, track_loaded(), viewed_slot_kind(), rider != nullptr,
                                       spy_mode, &local_flag);
        if (view_state != view_title)
            clear_title_notice();
        frame_rect* frame = begin_frame(main_display);
        // Without a frame to draw on, only the drawing is skipped; sound, input and tics go on.
        if (frame && !draw_frame(frame))
            break;
        play_sound();

        double now;
        double dt = frame_time_step(previous_frame_time, net_hooks.connected(), loop.lock_fps, loop.warp,
                                    frame_time_histogram, real_clock, &now);
        // The extremes are taken before the server scaling below, so they describe the frames and
        // not the adjusted clock.
        if (dt < min_frame_time)
            min_frame_time = dt;
        if (dt > max_frame_time)
            max_frame_time = dt;
        // Stretches or shrinks the step while connected: a factor of 1.01 makes 0.0100 s into
        // 0.0101 s.
        if (net_hooks.connected())
            dt *= server_clock_scale(net_hooks.estimated_server_tic(), race.current_tic, race.gate_drop_tic);
        // Logs the real time between frames, unscaled. Once the log is full, later frames are not
        // recorded.
        if (frame_time_log_count < frame_time_log_capacity)
            frame_time_log[frame_time_log_count++] = (float)(now - previous_frame_time);
        schedule.target += dt;
        running_time += dt;

        // An axis that could not be opened reads as 0.
        mouse_x = cursor_axes[0] ? read_axis(cursor_axes[0]) : 0;
        mouse_y = cursor_axes[1] ? read_axis(cursor_axes[1]) : 0;
        menu_mouse_motion(mouse_x, mouse_y, previous_mouse_x, previous_mouse_y);
        previous_mouse_x = mouse_x;
        previous_mouse_y = mouse_y;
        // Cleared once per frame, not per tic, so a key swallowed in one tic stays swallowed for
        // the rest of the frame's tics.
        key_swallow = 0;

        // Ties the schedule to the clock so that its target falls on `now`: with now = 100.0 and
        // target = 2.5 the base is 97.5, and schedule time 2.49 is 99.99 on the clock. Input
        // events are compared with these clock moments.
        const double base = now - schedule.target;
        double moment;
        while (next_tic(&schedule, base, &moment)) run_one_tic(moment, now);
        after_tics();
        // Updated last, because the log entry above needs the previous frame's time.
        previous_frame_time = now;
    }
    checked_free(frame_time_log);
    frame_time_log = nullptr;
    frame_time_log_count = 0;
}

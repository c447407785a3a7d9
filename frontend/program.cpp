#include "frontend/program.h"

#include "bike/collision_shape.h"
#include "bike/knockout_table.h"
#include "bike/race_shared.h"
#include "core/alloc.h"
#include "core/console.h"
#include "core/file_index.h"
#include "core/file_problems.h"
#include "core/game_data.h"
#include "core/intern.h"
#include "core/search_roots.h"
#include "core/text.h"
#include "core/vfs.h"
#include "frontend/binding_capture.h"
#include "frontend/camera_keyframes.h"
#include "frontend/cameras.h"
#include "frontend/bindings.h"
#include "frontend/command_line.h"
#include "frontend/frame_timing.h"
#include "frontend/net_hooks.h"
#include "frontend/position_log.h"
#include "frontend/race_hud.h"
#include "frontend/variants.h"
#include "bike/engine_sound.h"
#include "race/demo_file.h"
#include "race/demo_playback.h"
#include "race/demo_record.h"
#include "race/lighting.h"
#include "bike/script_sound.h"
#include "frontend/loading_screen.h"
#include "frontend/main_loop.h"
#include "frontend/menus.h"
#include "frontend/race_setup_screens.h"
#include "frontend/series_screens.h"
#include "frontend/player_notice.h"
#include "frontend/screenshot.h"
#include "frontend/menu_items.h"
#include "frontend/presets.h"
#include "frontend/render_shutdown.h"
#include "frontend/program_options.h"
#include "frontend/race_start.h"
#include "frontend/rider_setup.h"
#include "frontend/settings.h"
#include "frontend/start_lists.h"
#include "frontend/stock_shape_check.h"
#include "frontend/title_screen.h"
#include "frontend/track_choice.h"
#include "frontend/widgets.h"
#include "platform/axis_handle.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input_events.h"
#include "platform/log.h"
#include "platform/main_handles.h"
#include "platform/message_box.h"
#include "platform/options.h"
#include "platform/sound.h"
#include "race/line_library.h"
#include "race/lines_file.h"
#include "race/race_grid.h"
#include "race/race_state.h"
#include "race/standings.h"
#include "race/track_cameras.h"
#include "race/track_list.h"
#include "race/track_load.h"
#include "race/track_load_screen.h"
#include "race/track_load_steps.h"
#include "render/command_queue.h"
#include "render/font.h"
#include "render/gl_direct.h"
#include "render/gl_init.h"
#include "render/hud_textures.h"
#include "render/shader_programs.h"
#include "terrain/terrain.h"
#include "terrain/terrain_inputs.h"

#include "stock_data_digest.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <xmmintrin.h>

command_line start_options;

namespace {

// Audio is recorded at 88320 frames per second: 690 stereo frames per tic.
const int32_t record_audio_rate = 88320;
const int32_t record_audio_frames_per_tic = 690;

// Denormals would make the simulation slow and machine-dependent: flush them
// to zero (and treat denormal inputs as zero) for the whole run.
void flush_denormals_to_zero()
{
    _mm_setcsr(_mm_getcsr() | 0x8040);
}

void close_main_display()
{
    close_gl_display(main_display);
    main_display = nullptr;
}

void close_main_sound()
{
    if (main_sound)
        sound_close(main_sound);
    main_sound = nullptr;
}

void show_fatal_message(const char* caption, const char* text)
{
    show_message_box(caption, "%s", text);
}

// A failure that ends the start-up: standard error, the log and the box.
void start_up_failed(const char* text)
{
    log_printf("%s\n", text);
    show_message_box("Problem starting Velmoor", "%s", text);
}

// The home folder keeps the log, the configuration and the screenshots; a
// player whose folder cannot be written is told once at start that nothing
// of this run will be kept there. The game runs all the same.
void check_home_folder()
{
    const char* home = get_search_root(0);
    if (!home || access(home, W_OK) == 0)
        return;
    show_message_box("Problem starting Velmoor",
                     "Can't write in the home folder %.900s (%s): the log, the configuration and screenshots are "
                     "not kept",
                     home, strerror(errno));
}

void drop_pending_input()
{
    uint32_t code;
    int32_t pressed;
    while (poll_input_event(main_display, &code, &pressed)) {
    }
}

int termination_was_requested()
{
    return termination_requested != 0;
}

// The terrain's and the track loader's steps show on the loading screen, a
// load is given up when the program is asked to end, and a race reset puts
// the player's setup on the bike.
void connect_loading_hooks()
{
    loading_screen.stop_requested = termination_was_requested;
    rider_setup_applier = apply_setup_after_race_reset;
    loading_screen.begin_step = begin_loading_step;
    loading_screen.progress = show_loading_progress;
    loading_screen.done = show_loading_done;
    track_loading.draw = draw_loading_screen;
    track_loading.begin_step = begin_loading_step;
    track_loading.progress = show_loading_progress;
    track_loading.done = show_loading_done;
    track_loading.reset_gap = reset_loading_gap;
    track_loading.longest_gap = longest_loading_gap;
    track_loading.failed = report_track_load_failure;
}

// Steps 11 and 12: the settings derived for the lower layers, then the
// command line over them. -1 to go on, else the exit code.
int32_t read_options(int argc, char** argv)
{
    program_options = default_program_options();
    program_options.window_width = screen_xres;
    program_options.window_height = screen_yres;
    derive_program_options(current_graphics_settings(), &program_options);

    command_line_defaults(&start_options, draw_fps, draw_time, draw_ping, draw_speed);
    // The password is best not typed where other users can list it.
    start_options.password = getenv("VELMOOR_PASSWORD");
    const int32_t exit_code = read_command_line(argc, argv, &start_options, &program_options);
    if (start_options.messages[0])
        fputs(start_options.messages, stderr);
    if (start_options.show_options)
        print_command_line_options(exit_code == 0 ? stdout : stderr);
    if (exit_code == 0 && start_options.open_home)
        open_home_folder();
    if (exit_code >= 0)
        return exit_code;

    const command_line& o = start_options;
    draw_fps = o.draw_fps;
    draw_time = o.draw_time;
    draw_ping = o.draw_ping;
    draw_speed = o.draw_speed;
    if (o.draw_render_stats)
        show_render_statistics();
    loop.lock_fps = o.lock_fps;
    loop.warp = o.warp;
    loop.record_video = o.record_video;
    loop.hud_shown = o.hud_shown;
    loop.pause_shown = o.pause_shown;
    loop.glfinish = o.glfinish;
    for (int k = 0; k < 3; k++) loop.chase_centre[k] = o.chase_centre[k];
    loop.editor_enabled = o.editor;
    offline_erosion = o.erode_amount;
    robot_lines_learning = o.learn_lines == 1;
    net_hooks.set_fake_link(o.fake_lag_seconds, o.fake_loss_percent);
    loop.connect_target = o.connect != nullptr;
    if (o.connect) {
        snprintf(server_field.text, (size_t)server_field.capacity + 1, "%s", o.connect);
        server_field.cursor = (int32_t)strlen(server_field.text);
        remember_server_name();
        net_hooks.set_connect_target(server_field.text);
    }
    net_hooks.set_password(o.password);
    if (o.record_video) {
        // A reader that goes away must not kill the program: the write fails
        // and recording stops.
        signal(SIGPIPE, SIG_IGN);
    }
    return -1;
}

// Step 14. 0 when the display cannot be opened.
int open_window()
{
    int32_t mode = video_mode_choice.index;
    if (mode < 0 || mode >= video_mode_count)
        mode = video_mode_windowed;
    int32_t width = program_options.window_width, height = program_options.window_height;
    uint32_t mode_word = (uint32_t)start_options.colour_depth;
    if (mode != video_mode_windowed && video_modes) {
        width = video_modes[mode].width;
        height = video_modes[mode].height;
        mode_word |= mode_word_fullscreen;
    }
    current_video_mode = mode;
    main_display = open_gl_display("Velmoor", width, height, mode_word, 0, start_options.depth_bits, 0, 0);
    if (!main_display)
        return 0;
    fatal_hooks.close_display = close_main_display;
    fatal_hooks.show_message_box = show_fatal_message;
    return 1;
}

// Step 15. 0 when the GL is too old.
int start_gl()
{
    if (!qzglInit(main_display)) {
        start_up_failed("Can't start OpenGL (the log says why)");
        return 0;
    }
    log_printf("GL_VENDOR: %s\n", gl_info.vendor);
    log_printf("GL_RENDERER: %s\n", gl_info.renderer);
    log_printf("GL_VERSION: %s\n", gl_info.version);
    log_printf("GL_EXTENSIONS: %s\n", gl_info.extensions);
    if (gl_version_too_old(gl_info)) {
        start_up_failed("OpenGL version too old");
        return 0;
    }
    return 1;
}

// Steps 21 and 22.
void build_menu_lists(const char* const* names)
{
    build_demo_list(names, program_options.debug_level > 0);
    fill_demo_page(0);
    free_series_list();
    const int32_t series_files = count_names_ending(names, ".series");
    if (series_files > 0)
        series_book.series_list = (points_series*)checked_malloc(sizeof(points_series) * (uint64_t)series_files);
    for (int32_t i = 0; series_files > 0 && names && names[i]; i++)
        if (string_ends_with(names[i], ".series") && series_book.series_count < series_files) {
            char name[1100];
            snprintf(name, sizeof name, "@%.1000s", names[i]);
            series_book.series_count += read_points_series(&series_book.series_list[series_book.series_count], name);
        }
    if (series_book.series_count == 0) {
        checked_free(series_book.series_list);
        series_book.series_list = nullptr;
    }
    reset_series_choice();
}

// Step 24. 0 when the audio record file cannot be created.
int open_sound()
{
    if (start_options.record_audio) {
        loop.audio_file = fopen(start_options.record_audio, "wb");
        if (!loop.audio_file) {
            char text[1100];
            snprintf(text, sizeof text, "Can't create audio record file '%.900s' (%s)", start_options.record_audio,
                     strerror(errno));
            start_up_failed(text);
            return 0;
        }
        loop.audio_bytes_per_tic = 2 * record_audio_frames_per_tic;
        main_sound = sound_open_readback(main_display, record_audio_rate, record_audio_frames_per_tic);
    } else if (!start_options.no_sound) {
        main_sound = sound_open(main_display);
    }
    fatal_hooks.close_sound = close_main_sound;
    return 1;
}

// Steps 25 to 27. 0 when the first buffer swap failed.
int draw_first_frame()
{
    frame_rect* frame;
    while (!(frame = begin_frame(main_display))) {
        drop_pending_input();
        sleep_for(0, 62500);
    }
    if (ground_mipmaps_choice.index == option_no) {
        program_options.ground_mipmaps = 0;
        apply_program_options(program_options, start_options.terrain_wireframe);
    }
    qzglClearColor(0.196078f, 0.6f, 0.8f, 0.0f);
    qzglClear(GL_COLOR_BUFFER_BIT);
    qzglEnable(GL_CULL_FACE);
    qzglPixelStorei(GL_PACK_ALIGNMENT, 1);
    qzglPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    load_fonts();
    load_hud_textures();
    qzglFlush();
    return end_frame(main_display);
}

// Step 28.
void resolve_controls()
{
    cursor_axes[0] = open_axis(main_display, "cursor-x");
    cursor_axes[1] = open_axis(main_display, "cursor-y");
    for (control_binding& binding : control_bindings) resolve_binding(&binding);
    resolve_menu_keys();
}

// A named demo that does not play: why, in the reader's words when it gave
// any.
void report_demo_failure(const char* demo)
{
    char what[1100], why[1100];
    snprintf(what, sizeof what, "Can't play demo %.900s", demo);
    const char* said = latest_file_problem();
    vfs_file* file = said[0] ? nullptr : vfs_open(demo, "rb");
    if (said[0])
        snprintf(why, sizeof why, "%s", said);
    else if (!file)
        snprintf(why, sizeof why, "%.900s: Can't open it (%s)", demo, strerror(errno));
    else
        snprintf(why, sizeof why, "%.900s: not a demo file (its first line names no demo version from 4 to 6)", demo);
    if (file)
        vfs_close(file);
    tell_player_failure(what, why);
}

// Steps 30 to 33.
void start_race_world()
{
    dInitODE2(0);
    race.world = dWorldCreate();
    dWorldSetGravity(race.world, 0, -32, 0);
    race.contact_group = dJointGroupCreate(0);
    race.tic_length = tic_seconds;
    race.ground = &track_terrain;

    const char* demo_name = start_options.demo;
    accurate_skip = start_options.accurate_skip;
    if (demo_name) {
        forget_file_problems();
        demo.playback_file = demo_name;
        if (open_demo_playback()) {
            // A demo names its own track: only a listed one is taken.
            if (track_list_has_folder(demo.track)) {
                snprintf(track_folder, sizeof track_folder, "%s", demo.track);
            } else {
                char what[1100], why[1100];
                log_printf("Demo \"%.900s\" names a track that is not installed\n", demo_name);
                snprintf(what, sizeof what, "Can't play demo %.900s", demo_name);
                snprintf(why, sizeof why, "%.600s: its track %.300s is not installed", demo_name, demo.track);
                tell_player_failure(what, why);
            }
            close_demo_playback();
        } else {
            report_demo_failure(demo_name);
        }
    }
    for (int32_t slot = 0; slot < RIDER_SLOTS; slot++) {
        race.riders[slot] = nullptr;
        race.slot_kinds[slot] = SLOT_FROM_HISTORY;
        offline_race_grid[slot] = 0;
    }
    standings_count = 0;
    // A track named on the command line starts with a robot riding it
    // behind the main menu, from which the player sets up a race.
    if (!demo_name)
        offline_race_grid[0] = GRID_ROBOT;

    if (start_options.track) {
        // A folder that holds no track is said so; another track is not
        // loaded in its place.
        if (!track_list_has_folder(start_options.track)) {
            char what[1100], why[1100];
            snprintf(what, sizeof what, "Can't load track %.900s", start_options.track);
            snprintf(why, sizeof why, "%.900s: no track there (a track's folder holds its terrain.hf)",
                     start_options.track);
            tell_player_failure(what, why);
            return;
        }
        snprintf(track_folder, sizeof track_folder, "%s", start_options.track);
    }
    if (track_folder[0]) {
        // The load takes the track of the Track choice, which the folder
        // selected when it is installed.
        track_folder[0] = 0;
        hand_settings_to_track_loader();
        // A race on a track named here is recorded as the Record Demo
        // setting says, like one started from the menus; a demo played is
        // not recorded over.
        const int record = demo_name ? 0 : record_demo_choice.index;
        reset_and_load_track(offline_race_grid, demo_name != nullptr, record, 0, 1000, robot_skill_choice.index);
    }
    demo.playback_file = nullptr;
}

// Shutdown steps 1 to 8.
void stop_race_world()
{
    if (net_hooks.connected())
        net_hooks.send_disconnect();
    net_hooks.reset();
    store_series_race();
    if (track_load_state.lines_skill != -1)
        write_robot_lines(track_load_state.lines_skill);
    free_line_library();

    if (race.contact_group)
        dJointGroupDestroy(race.contact_group);
    race.contact_group = nullptr;
    // The engine voices go back to the driver while it is still open.
    free_riders();

    script_unload();
    free_script_sounds();
    close_demo_playback();

    finish_demo_recording();
    free_track();
    if (race.world)
        dWorldDestroy(race.world);
    race.world = nullptr;
    dCloseODE();

    show_loading_message("Freeing memory (1)");
    free_position_log();
    free_track_cameras();
    free_camera_keyframes();

    show_loading_message("Closing input devices");
    cancel_binding_capture();
    for (axis_handle*& axis : cursor_axes) {
        if (axis)
            close_axis(axis);
        axis = nullptr;
    }
    for (control_binding& binding : control_bindings) {
        if (binding.axis)
            close_axis(binding.axis);
        binding.axis = nullptr;
    }
}

// Shutdown from step 9 on: also the tail that early failures enter.
void shut_down_from_audio()
{
    show_loading_message("Closing audio");
    // The samples go back to the driver before it closes.
    free_engine_sound_data();
    close_main_sound();
    if (loop.audio_file)
        fclose(loop.audio_file);
    loop.audio_file = nullptr;

    show_loading_message("Writing config files");
    screen_xres = program_options.window_width;
    screen_yres = program_options.window_height;
    save_settings();
    // After the configuration is written: freeing resets the choices.
    free_appearance_variant_lists();
    net_hooks.cleanup();

    show_loading_message("Freeing memory (2)");
    free_series_list();
    free_track_choice();
    free_track_list();
    show_loading_message("Freeing memory (3)");
    free_demo_list();
    free_video_modes();

    show_loading_message("Freeing file list");
    vfs_shutdown();
    show_loading_message("Freeing memory (4)");
    free_shapes();
    delete_textures_models_and_fonts();
    close_main_display();
    // Texture and model names are interned: the table goes after them.
    free_interned_strings();
    log_printf(nullptr);
    dump_allocations();
    sleep_for(1, 0);
}

} // namespace

int program_main(int argc, char** argv)
{
    if (argc == 2 && strcmp(argv[1], "--open-home") == 0) {
        open_home_folder();
        return 0;
    }
    const int box_exit = message_box_process_main(argc, argv);
    if (box_exit >= 0)
        return box_exit;
    setlocale(LC_ALL, "C");
    // Each run decides its own log and reads the options anew, as a new
    // process would: an earlier run in this process closed its log.
    log_restart();
    options_forget();
    display_forget_options();
    flush_denormals_to_zero();
    catch_termination_signals();
    memset(console.lines, 0, sizeof console.lines);
    reset_loading_screen();
    reset_main_loop();
    reset_trackside_view();
    reset_menus();
    reset_screenshots();

    // The program accepts the game data its own build generated.
    expected_game_data_digest = VELMOOR_STOCK_DATA_DIGEST;
    if (!startup_log_and_find_data()) {
        show_message_box("Problem starting Velmoor", "Can't find game data\n");
        log_printf(nullptr);
        return 1;
    }
    log_printf("Velmoor version %s\n", build_string);
    check_home_folder();
    memset(knockout_table, 0, sizeof knockout_table);
    reset_lighting();
    load_settings();
    clear_rider_slot_descriptions();
    reset_track_load_state();

    const int32_t option_exit = read_options(argc, argv);
    if (option_exit >= 0) {
        log_printf(nullptr);
        return option_exit;
    }
    apply_program_options(program_options, start_options.terrain_wireframe);
    if (start_options.connect)
        start_options.track = nullptr;
    request_gl_version(start_options.gl_major, start_options.gl_minor, start_options.gl_profile);

    if (!open_window()) {
        start_up_failed("Can't open the game window (the log says why)");
        log_printf(nullptr);
        return 1;
    }
    if (!start_gl()) {
        shut_down_from_audio();
        return 1;
    }
    if (!qzglCreatePrograms()) {
        start_up_failed("Can't initialize shaders (the log says why)");
        close_main_display();
        log_printf(nullptr);
        return 1;
    }
    connect_loading_hooks();
    busy_tick();
    file_index_busy_tick = busy_tick;
    keep_cut_demo_recording(); // listed with the other demos
    // A damaged archive is said by the index; the title screen shows it too.
    const unsigned problems_before = file_problems_reported();
    const char* const* names = file_index_build();
    char archive_problem[1024] = "";
    if (file_problems_reported() != problems_before)
        snprintf(archive_problem, sizeof archive_problem, "%s", latest_file_problem());
    check_stock_shapes();
    log_printf("Stock collision shapes: %s\n", stock_shapes_match ? "yes" : "no");
    // The four texture variant lists and their choices.
    build_appearance_variant_lists();
    if (scan_tracks() == 0) {
        char text[1100];
        snprintf(text, sizeof text, "No tracks found%s%s", archive_problem[0] ? "\n" : "", archive_problem);
        draw_loading_screen(text);
        start_up_failed(text);
        close_main_display();
        log_printf(nullptr);
        return 1;
    }
    if (archive_problem[0])
        show_title_notice("Damaged game data", archive_problem);
    fill_track_choice();
    build_menu_lists(names);
    if (!select_start_track(start_options.track, configured_track_name) && start_options.track)
        log_printf("Track \"%.900s\" is not installed\n", start_options.track);
    if (!open_sound()) {
        shut_down_from_audio();
        return 1;
    }
    if (!draw_first_frame()) {
        log_printf("The first buffer swap failed\n");
        shut_down_from_audio();
        return 1;
    }
    resolve_controls();
    create_position_log();
    start_race_world();

    client_width = program_options.window_width;
    client_height = program_options.window_height;
    menu_screen = start_options.connect ? screen_none : screen_main;
    menu_item = 0;
    if (loop.editor_enabled && track_folder[0] && !start_options.connect) {
        // "--editor" with a track opens that track in the editor; Tab
        // leaves it for the riding views.
        view_state = view_editor;
        menu_screen = screen_none;
    }
    run_frame_loop();

    stop_race_world();
    shut_down_from_audio();
    return 0;
}

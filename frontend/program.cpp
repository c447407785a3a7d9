#include "frontend/program.h"

#include "core/alloc.h"
#include "core/file_index.h"
#include "core/game_data.h"
#include "core/intern.h"
#include "core/vfs.h"
#include "frontend/loading_screen.h"
#include "frontend/settings.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input_events.h"
#include "platform/log.h"
#include "platform/main_handles.h"
#include "platform/message_box.h"
#include "platform/sound.h"
#include "render/gl_direct.h"
#include "render/gl_init.h"
#include "render/shader_programs.h"

#include "stock_data_digest.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <xmmintrin.h>

// Denormals would make the simulation slow and machine-dependent: flush them
// to zero (and treat denormal inputs as zero) for the whole run.
static void flush_denormals_to_zero()
{
    _mm_setcsr(_mm_getcsr() | 0x8040);
}

// The window size and buffers until the settings and the command line choose
// them.
const int32_t default_window_width = 640;
const int32_t default_window_height = 480;
const int32_t default_colour_depth = 16;
const int32_t default_depth_bits = 16;

static void close_main_display()
{
    close_gl_display(main_display);
    main_display = nullptr;
}

static void close_main_sound()
{
    if (main_sound)
        sound_close(main_sound);
    main_sound = nullptr;
}

static void show_fatal_message(const char* caption, const char* text)
{
    show_message_box(caption, "%s", text);
}

// Takes every pending input event; 1 when one of them asked to close.
static int drain_input_events()
{
    int close_asked = 0;
    uint32_t code;
    int32_t pressed;
    while (poll_input_event(main_display, &code, &pressed))
        if (code == input_code_close)
            close_asked = 1;
    return close_asked;
}

// Clears the window every frame until it is closed. The scene, the menus and
// the fixed tics take this loop over.
static void run_window_loop()
{
    const int64_t frame_ms = 16;
    for (;;) {
        int64_t start = platform_timer_ms();
        if (drain_input_events())
            return;
        frame_rect* frame = begin_frame(main_display);
        if (!frame) {
            sleep_for(0, 62500);
            continue;
        }
        qzglClearColor(0.25f, 0.4f, 0.6f, 1.0f);
        qzglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        qzglFlush();
        end_frame(main_display);
        int64_t left = frame_ms - (platform_timer_ms() - start);
        if (left > 0)
            sleep_for(0, (int32_t)left * 1000);
    }
}

// Sets the GL layer up on the new context. Returns 1 to go on; 0 when the GL
// is too old, which goes straight to shutdown; exits on broken shaders.
static int start_gl()
{
    if (!qzglInit(main_display))
        return 0;
    log_printf("GL_VENDOR: %s\n", gl_info.vendor);
    log_printf("GL_RENDERER: %s\n", gl_info.renderer);
    log_printf("GL_VERSION: %s\n", gl_info.version);
    log_printf("GL_EXTENSIONS: %s\n", gl_info.extensions);
    if (gl_version_too_old(gl_info)) {
        log_printf("OpenGL version too old\n");
        return 0;
    }
    if (!qzglCreatePrograms()) {
        fprintf(stderr, "Can't initialize shaders\n");
        exit(1);
    }
    return 1;
}

int program_main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    setlocale(LC_ALL, "C");
    flush_denormals_to_zero();
    // The program accepts the game data its own build generated.
    expected_game_data_digest = VELMOOR_STOCK_DATA_DIGEST;
    if (!startup_log_and_find_data()) {
        show_message_box("Problem starting Velmoor", "Can't find game data\n");
        log_printf(nullptr);
        return 1;
    }
    log_printf("Velmoor starting\n");
    load_settings();

    request_gl_version(3, 1, gl_profile_core);
    main_display = open_gl_display("Velmoor", default_window_width, default_window_height,
                                   default_colour_depth, 0, default_depth_bits, 0, 0);
    if (!main_display) {
        fprintf(stderr, "Can't open the game window (the log says why)\n");
        log_printf(nullptr);
        return 1;
    }
    fatal_hooks.close_display = close_main_display;
    fatal_hooks.show_message_box = show_fatal_message;

    // Without a sound device the game runs silent: every sound call takes a
    // NULL driver.
    main_sound = sound_open(main_display);
    fatal_hooks.close_sound = close_main_sound;

    if (start_gl()) {
        file_index_busy_tick = busy_tick;
        begin_loading_step("");
        file_index_build();
        run_window_loop();
    }

    log_printf("Shutting down\n");
    close_main_sound();
    save_settings();
    vfs_shutdown();
    close_main_display();
    free_interned_strings();
    log_printf(nullptr);
    dump_allocations();
    return 0;
}

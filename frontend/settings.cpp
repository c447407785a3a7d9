/*
 * Holds the plain-variable settings and fills them in layers, from built-in defaults through
 * graphics preset 0 to the configuration file, so the order in load_settings decides which value
 * wins.
 */
#include "frontend/settings.h"

#include "frontend/bindings.h"
#include "frontend/config_file.h"
#include "frontend/menu_items.h"
#include "frontend/presets.h"
#include "frontend/rider_setup.h"
#include "platform/display_modes.h"

int32_t screen_xres = 640, screen_yres = 480;
int32_t draw_fps = 0, draw_time = 0, draw_ping = 1, draw_speed = 0;
int32_t spy_mode = 0;
int32_t billboard_optimize_lookahead = 8;
int32_t demo_backups = 0;
float map_scale = 1.0f;
const char* configured_track_name;
char configured_video_mode[128];

void reset_settings()
{
    reset_config_settings();
    reset_setup_settings();
    reset_bindings_to_defaults();
    clear_server_history();
}

void load_settings()
{
    // A second program run in one process starts where the first did.
    reset_settings();
    build_video_modes(get_display_modes());
    attach_bike_names();
    set_choice_by_text(&bike_choice, "yz250f(2017)");
    // Uses the slider's value from before the configuration is read.
    apply_stability((int)stability_slider.value);
    apply_graphics_preset(0);
    read_config();
    // Comes last, so the snapshot is taken after the configuration has been read.
    snapshot_setup_changes();
}

void save_settings()
{
    write_config();
}

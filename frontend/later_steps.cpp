#include "frontend/later_steps.h"

// Each step does nothing until its subsystem takes it over (see the header).

void clear_rider_slot_descriptions()
{
}

void fill_demo_page(int32_t page)
{
    (void)page;
}

int read_points_series(const char* name)
{
    (void)name;
    return 0;
}

void fill_series_page(int32_t page)
{
    (void)page;
}

void create_object_arrays()
{
}

int open_demo_playback(const char* name)
{
    (void)name;
    return 0;
}

void script_frame()
{
}

void draw_robot_lines(const float* camera)
{
    (void)camera;
}

void draw_position_log_labels(const float* position, const float* orientation)
{
    (void)position;
    (void)orientation;
}

void draw_rider_instruments(int32_t slot)
{
    (void)slot;
}

void draw_race_hud(int32_t slot)
{
    (void)slot;
}

void draw_rider_caption(int32_t slot)
{
    (void)slot;
}

void draw_running_order()
{
}

void editor_draw()
{
}

void draw_menus()
{
}

int32_t running_standings_leader_gates()
{
    return -1;
}

int race_is_finished()
{
    return 0;
}

void rotate_start_grid(int32_t* grid)
{
    (void)grid;
}

void report_setup_changes()
{
}

void menu_key(uint32_t code)
{
    (void)code;
}

hit_rect* const* open_screen_item_table()
{
    return nullptr;
}

int binding_capture_running()
{
    return 0;
}

void binding_capture_key(uint32_t code)
{
    (void)code;
}

void binding_capture_tic()
{
}

int editor_key(uint32_t code, int32_t pressed)
{
    (void)code;
    (void)pressed;
    return 0;
}

void editor_tic()
{
}

void seek_demo_playback(int32_t seconds)
{
    (void)seconds;
}

void restart_time_trial(int32_t restart_distance)
{
    (void)restart_distance;
}

void net_tic()
{
}

int net_connected()
{
    return 0;
}

int32_t net_estimated_server_tic()
{
    return 0;
}

int32_t net_grid_position()
{
    return 0;
}

void send_disconnect()
{
}

void net_reset()
{
}

void free_object_arrays()
{
}

int32_t race_laps;
int32_t menu_item;

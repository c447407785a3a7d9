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

void release_held_controls()
{
}

int open_demo_playback(const char* name)
{
    (void)name;
    return 0;
}

void render_first_person_view(int32_t slot)
{
    (void)slot;
}

void render_scene(const float* position, const float* orientation, float fov, int32_t first_person_slot)
{
    (void)position;
    (void)orientation;
    (void)fov;
    (void)first_person_slot;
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

void editor_draw()
{
}

void draw_menus()
{
}

void menu_mouse_motion(int32_t x, int32_t y, int32_t previous_x, int32_t previous_y)
{
    (void)x;
    (void)y;
    (void)previous_x;
    (void)previous_y;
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

void clear_control_inputs()
{
}

void dispatch_input_event(uint32_t code, int32_t pressed)
{
    (void)code;
    (void)pressed;
}

int per_tic_input_work()
{
    return 0;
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

void net_cleanup()
{
}

void free_object_arrays()
{
}

int32_t race_laps;

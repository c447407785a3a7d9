#include "frontend/later_steps.h"

// Each step does nothing until its subsystem takes it over (see the header).

int read_points_series(const char* name)
{
    (void)name;
    return 0;
}

void create_object_arrays()
{
}

void script_frame()
{
}

void draw_position_log_labels(const float* position, const float* orientation)
{
    (void)position;
    (void)orientation;
}

void editor_draw()
{
}

const char* running_series_event_name()
{
    return nullptr;
}

void report_setup_changes()
{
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

int32_t net_rider_ping_tics(int32_t slot)
{
    (void)slot;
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

int time_trials_ready()
{
    return 0;
}

int series_races_ready()
{
    return 0;
}

int start_next_series_event()
{
    return 0;
}

int terrain_modified_since_save()
{
    return 0;
}

void free_object_arrays()
{
}

int32_t race_laps;

#include "frontend/later_steps.h"

#include "core/console.h"

// Each step does nothing until its subsystem takes it over (see the header).

void clear_rider_slot_descriptions()
{
}

int read_points_series(const char* name)
{
    (void)name;
    return 0;
}

void create_object_arrays()
{
}

int open_demo_playback(const char* name)
{
    (void)name;
    return 0;
}

void draw_position_log_labels(const float* position, const float* orientation)
{
    (void)position;
    (void)orientation;
}

const char* running_series_event_name()
{
    return nullptr;
}

void report_setup_changes()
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

int net_client_ready()
{
    return 0;
}

int32_t net_connection_state()
{
    return net_contacting;
}

void net_request_close()
{
}

void send_restart_request()
{
}

void net_set_connect_target(const char* server)
{
    (void)server;
}

int32_t net_server_grid_code(int32_t slot)
{
    (void)slot;
    return 0;
}

void net_slot_description(int32_t slot, const char** number, const char** bike, const char** name)
{
    (void)slot;
    *number = *bike = *name = "";
}

// Until the commands exist the line is kept in the history and answered.
int console_line_handler(const char* line)
{
    (void)line;
    console_print("Console commands and chat are not available yet");
    return 1;
}

int demo_playback_ready()
{
    return 0;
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

void free_object_arrays()
{
}

int32_t race_laps;

/*
 * Gives the callers of these steps fixed answers: actions return at once, queries report 0 and the
 * connection state is net_contacting. No call affects another, so their order does not matter
 * here. Only the file upload shows anything, a console message.
 */
#include "frontend/later_steps.h"

#include "core/console.h"

// Each step does nothing until its subsystem takes it over (see the header).

void create_object_arrays()
{
}

void report_setup_changes()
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

// The three pointers are never null and point to constant text, which callers must neither change
// nor free.
void net_slot_description(int32_t slot, const char** number, const char** bike, const char** name)
{
    (void)slot;
    *number = *bike = *name = "";
}

void net_mark_setup_changed()
{
}

void start_file_upload(const char* name)
{
    (void)name;
    console_print("Sending files to the race server is not available yet");
}

int time_trials_ready()
{
    return 0;
}

void free_object_arrays()
{
}

// Starts at 0, as a global without an initializer.
int32_t race_laps;

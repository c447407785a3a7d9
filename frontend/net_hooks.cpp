// The network client's hook table with its offline answers.
#include "frontend/net_hooks.h"

#include "core/console.h"

namespace {

// Supplies a do-nothing or fixed answer for each network operation, so the front end can call
// through net_hooks without testing for null pointers. The functions keep no state; installing a
// client means overwriting the table's entries.
void offline_nothing()
{
}

int offline_no()
{
    return 0;
}

int32_t offline_zero()
{
    return 0;
}

int32_t offline_ping(int32_t)
{
    return 0;
}

int32_t offline_grid_position()
{
    return 160;
}

// The same value as a connection still being contacted, so callers have to ask connected() first
// to tell the two apart.
int32_t offline_state()
{
    return net_contacting;
}

void offline_target(const char*)
{
}

int32_t offline_grid_code(int32_t)
{
    return 0;
}

// All three outputs are set, so a caller can print them without a check.
void offline_description(int32_t, const char** number, const char** bike, const char** name)
{
    *number = *bike = *name = "";
}

void offline_fake_link(double, int32_t)
{
}

int offline_queue(int32_t, const void*, int32_t)
{
    console_print("Not connected to server");
    return 0;
}

void offline_password(const char*)
{
}

void offline_upload(const char*)
{
    console_print("Not connected to server");
}

} // namespace

// Filled by position, so the order must follow the struct's fields. Several neighbours share a
// signature, such as reset and cleanup, and the compiler would accept them swapped.
net_hook_table net_hooks = {
    offline_nothing,       // tic
    offline_no,            // connected
    offline_zero,          // estimated_server_tic
    offline_ping,          // rider_ping_tics
    offline_grid_position, // grid_position
    offline_nothing,       // send_disconnect
    offline_nothing,       // reset
    offline_nothing,       // cleanup
    offline_no,            // client_ready
    offline_state,         // connection_state
    offline_nothing,       // request_close
    offline_nothing,       // send_restart_request
    offline_target,        // set_connect_target
    offline_grid_code,     // server_grid_code
    offline_description,   // slot_description
    offline_fake_link,     // set_fake_link
    offline_queue,         // queue_reliable
    offline_password,      // set_password
    offline_upload,        // start_file_upload
    offline_nothing,       // mark_setup_changed
    offline_nothing,       // report_setup_changes
};

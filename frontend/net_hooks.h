// What the front end calls in the network client, which sits above it: the
// per-tic step, the connection's state and the server's grid for the menus
// and the HUD, connect and leave requests, and the reliable messages the
// console and the setup screens send. Every entry starts as the offline
// answer (not connected, nothing to send, "Not connected to server"); the
// program's entry puts the client's operations here at start-up
// (net_install). New entries go at the end of the table, each with its
// offline default in net_hooks.cpp.
#pragma once
#include <cstdint>

// The connection states the front end tells apart.
enum net_state_value {
    net_contacting = 0,
    net_accepted = 3,
    net_track_known = 5,
    net_riders_arriving = 7,
    net_loaded = 9,
    net_racing = 11,
    net_new_race = 14,
    net_closing = 15,
};

struct net_hook_table {
    // The per-tic step, before the race tic.
    void (*tic)();
    // 1 while the socket is open.
    int (*connected)();
    // The server's clock as the client estimates it; the race tic waits
    // while connected until it is above 0.
    int32_t (*estimated_server_tic)();
    // A rider's ping as the server reported it, in tics.
    int32_t (*rider_ping_tics)(int32_t slot);
    // The own place on the server's grid (160 in warm-up).
    int32_t (*grid_position)();
    // Sends the disconnect once (callers that leave at once, then reset).
    void (*send_disconnect)();
    // The client reset: offline, nothing queued.
    void (*reset)();
    // Once at shutdown, after the reset.
    void (*cleanup)();
    // 1 once a race server can be contacted.
    int (*client_ready)();
    // The connection state while the socket is open.
    int32_t (*connection_state)();
    // The polite disconnect: asks the server to let the client go.
    void (*request_close)();
    // Asks the server to restart its race.
    void (*send_restart_request)();
    // The server the next network step contacts ("host" or "host:port").
    void (*set_connect_target)(const char* server);
    // A slot's start code on the server's grid: 1 the local player, 5 a
    // remote rider, 0 nobody.
    int32_t (*server_grid_code)(int32_t slot);
    // The number, bike and name of a slot's rider ("" when unknown).
    void (*slot_description)(int32_t slot, const char** number, const char** bike, const char** name);
    // The simulated bad link: lag in seconds, loss in percent.
    void (*set_fake_link)(double lag_seconds, int32_t loss_percent);
    // Queues one reliable message of the sub-kind: 1 when queued; offline
    // it prints "Not connected to server", sends nothing and gives 0.
    int (*queue_reliable)(int32_t sub_kind, const void* data, int32_t length);
    // The password the proof is made from (NULL or "" for none); the text
    // must outlive the connection. It is never shown or logged.
    void (*set_password)(const char* password);
    // The console's "sendfile": starts sending "@outgoing/" + name.
    void (*start_file_upload)(const char* name);
    // The setup changed: the identity text goes to the server again.
    void (*mark_setup_changed)();
    // Every drawn frame: every 5 s, the setup values changed since the last
    // report go to the server (to the console offline).
    void (*report_setup_changes)();
};
extern net_hook_table net_hooks;

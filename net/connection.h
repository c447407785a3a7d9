// The client's side of the race server protocol: a state machine over the
// one socket, run once per tic before the race tic. The intake hands every
// server datagram to its kind's handler below; then the step sends what the
// state calls for: once a second while the connection is being set up
// (hello, client info, track and rider acknowledgements, loaded, restart,
// disconnect), every tic while racing (the own rider's frame every 4th tic,
// its gate crossings, the still-here message of warm-up, the identity after
// a setup change).
//
// States: contacting (0), accepted (3), track known (5), riders arriving
// (7), loaded (9), racing (11), new race (14), closing (15); handlers test
// pairs of them with bit 1 ignored (5 or 7, 9 or 11). Every failure ends in
// one console line and closing (or the reset), never in a crash.
//
// What the server says is outside input and checked as such: the own slot
// and the grid position must lie in 0..159 (160 for warm-up), server tics
// above INT32_MAX are refused, slots outside 0..159 are ignored, every field
// read must lie inside the datagram. The request nonce is random. A redirect
// is followed once only, never from a public server to a loopback or
// private address, and the password proof is never sent to a server the
// client was redirected to (the player connects to it to send it).
// Contacting gives up after net_contact_timeout seconds without an accept,
// closing after net_closing_timeout seconds without the server's
// disconnect. The password is never printed or logged.
//
// Datagrams are little-endian with fields at fixed offsets after the kind
// byte; texts run to the end of the datagram without a NUL.
#pragma once
#include <cstdint>

#include "frontend/net_hooks.h"

enum msg_kind {
    msg_hello = 0,
    msg_server_full = 1,
    msg_accept = 2,
    msg_client_info = 3,
    msg_track_info = 4,
    msg_track_ack = 5,
    msg_rider_entry = 6,
    msg_bike_ack = 7,
    msg_own_entry = 8,
    msg_loaded = 9,
    msg_clock = 10,
    msg_state = 11,
    msg_restart_request = 13,
    msg_restart = 14,
    msg_disconnect = 15,
    msg_refuse = 16,
    msg_redirect = 25,
};

const int32_t net_protocol_version = 6;
const uint32_t net_client_release = 43;
const int32_t net_no_slot = 160;
const double net_contact_timeout = 30.0;
const double net_closing_timeout = 10.0;
// Bytes of the rider identity text in the client info.
const int32_t client_info_text_limit = 982;

// ---- The per-tic step and the requests ----
void net_tic();
// The client reset: offline, every field back to its start (see the
// record); a redirect that ran out becomes the next connect target.
void net_reset();
// A player's connect request ("host" or "host:port"; NULL or "" clears it).
void net_set_connect_target(const char* server);
// The polite disconnect: at once while contacting, else closing until the
// server lets the client go.
void net_request_close();
void send_hello();
void send_disconnect();
void send_restart_request();
// NULL or "" for none. The text must outlive the connection.
void net_set_password(const char* password);

// ---- What the others read ----
int net_connected();
int32_t net_estimated_server_tic();
int32_t net_rider_ping_tics(int32_t slot);
int32_t net_grid_position();
int32_t net_connection_state();
int32_t net_server_grid_code(int32_t slot);
// The server's grid while connected (161 entries), else NULL.
const int32_t* net_server_grid();
// The server's track folder while connected, else NULL.
const char* net_server_track_folder();

// ---- Parts, for the tests ----
// The proof of the password for the cookie: the first four bytes of the
// RIPEMD-160 of the password's characters and the cookie's four
// little-endian bytes, read as a big-endian number.
uint32_t net_password_proof(const char* password, int32_t cookie);
// Enters a state; the send timer goes to 0 so that the state's datagram
// follows on the next step.
void net_enter_state(int32_t state);
// A new race, or none: the own grid position and the last listed slot go
// back to 160, the server's clock as known and the gate count sent to 0.
void net_forget_race_progress();
// "%d laps", "%d minutes" or "%d minutes + %d laps" for a race of
// `race_tics` tics (0 or less: over laps) and `laps` laps.
void net_race_description(int32_t race_tics, int32_t laps, char* out, int32_t size);
// Points the intake's kind handlers at the handlers of this module.
void net_install_kind_handlers();

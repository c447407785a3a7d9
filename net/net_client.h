// The network client's connection record: the one socket and the one server
// it talks to, and the identity the server gave it. The datagram intake
// takes datagrams from this server only and the reliable channel stamps its
// messages with this slot and cookie; the connection state machine owns the
// record and sets it as it contacts, is accepted and resets.
#pragma once
#include <cstdint>

#include "net/socket_layer.h"

struct vfs_file;

struct net_client_state {
    int socket;         // -1 while offline
    net_address server; // the only address datagrams are taken from
    int32_t own_slot;   // 160 = none yet
    int32_t cookie;     // from the server's accept, sent back in every datagram
    int32_t race_id;    // the server's number of the current race; 0 after a reset

    // File upload (server_messages.h): the open file or null; the upload
    // text ("@outgoing/" + name while opening, then "namefile " + name);
    // set by the server's "sendready", cleared by "senddenied" and the reset;
    // running_time of the next part.
    vfs_file* upload_file;
    char upload_text[1024];
    int32_t upload_ready;
    double upload_next_part_time;

    // The redirect a server command asked for: the host (at most 127
    // characters) and the running_time it falls due (0 = none or run out).
    char redirect_host[128];
    double redirect_due;

    // running_time at which the setup-change report is next due.
    double setup_report_time;
    // Set when the setup changed; the network step then sends the identity.
    int32_t setup_changed;

    // The connection state machine (connection.h). Values after a reset in
    // brackets.
    int32_t state;              // net_state_value [net_contacting]
    double send_timer;          // running_time of the state's last send [0]
    double state_since;         // running_time the state was entered
    int32_t grid_position;      // 160 = none, also warm-up [160]
    uint32_t request_nonce;     // random, drawn when contacting starts
    int32_t race_length;        // the server's, in tics; 0 for a lap race [0]
    int32_t laps;               // [0]
    int32_t server_grid[161];   // start codes by slot; entry 160 the gate-drop tic [0]
    uint8_t track_digest[20];   // the server's
    const char* track_name;     // interned, one of the track list's folders [null]
    int32_t last_listed_slot;   // highest slot whose rider entry was taken [160]
    uint32_t highest_server_tic;   // [0]
    uint32_t estimated_server_tic; // [0]
    int32_t last_gate_count;    // [0]
    double next_still_here;     // 5.0 at start-up, never reset
    char connect_target[256];   // "" = none [""]
    char redirect_buffer[128];  // the server name of a redirect datagram
    const char* password;       // the --password text, or null; never shown
    // Redirects: how many hops led to the server being contacted (a second
    // one is refused), and whether the server the player chose was itself
    // on a loopback or private network (only then may a redirect lead to
    // one).
    int32_t redirect_hops;
    int32_t chosen_server_local;
};
extern net_client_state net_client;

// 1 while the socket is open.
int net_socket_open();

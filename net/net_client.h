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
    int socket = -1;         // -1 while offline
    net_address server = {}; // the only address datagrams are taken from
    int32_t own_slot = 160;  // 160 = none yet
    int32_t cookie = 0;      // from the server's accept, sent back in every datagram
    int32_t race_id = 0;     // the server's number of the current race; 0 after a reset

    // File upload (server_messages.h): the open file or null; the upload
    // text ("@outgoing/" + name while opening, then "namefile " + name);
    // set by the server's "sendready", cleared by "senddenied" and the reset;
    // running_time of the next part.
    vfs_file* upload_file = nullptr;
    char upload_text[1024] = {};
    int32_t upload_ready = 0;
    double upload_next_part_time = 0.0;

    // The redirect a server command asked for: the host (at most 127
    // characters) and the running_time it falls due (0 = none or run out).
    char redirect_host[128] = {};
    double redirect_due = 0.0;

    // running_time at which the setup-change report is next due (the first
    // 5 s after start-up).
    double setup_report_time = 5.0;
    // Set when the setup changed; the network step then sends the identity.
    int32_t setup_changed = 0;
};
extern net_client_state net_client;

// 1 while the socket is open.
int net_socket_open();

// The network client's connection record: the one socket and the one server
// it talks to, and the identity the server gave it. The datagram intake
// takes datagrams from this server only and the reliable channel stamps its
// messages with this slot and cookie; the connection state machine owns the
// record and sets it as it contacts, is accepted and resets.
#pragma once
#include <cstdint>

#include "net/socket_layer.h"

struct net_client_state {
    int socket;         // -1 while offline
    net_address server; // the only address datagrams are taken from
    int32_t own_slot;   // 160 = none yet
    int32_t cookie;     // from the server's accept, sent back in every datagram
};
extern net_client_state net_client;

// 1 while the socket is open.
int net_socket_open();

// The far end the network fuzz targets' client talks to: a datagram socket
// bound to a free loopback port, its "127.0.0.1:port" text for the client's
// address resolver, the client's socket opened toward it, and the drain that
// keeps a receive buffer from filling.
#pragma once
#include <arpa/inet.h>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>

#include "net/net_client.h"
#include "net/socket_layer.h"

// A socket bound to 127.0.0.1 on a port the system picks; with `text`, its
// address as "127.0.0.1:port". Aborts when no socket can be had, since no
// run could mean anything without it.
inline int open_loopback_peer(char* text = nullptr, size_t text_size = 0)
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s < 0 || bind(s, (sockaddr*)&a, sizeof a) < 0)
        abort();
    socklen_t length = sizeof a;
    if (getsockname(s, (sockaddr*)&a, &length) < 0)
        abort();
    if (text)
        snprintf(text, text_size, "127.0.0.1:%d", ntohs(a.sin_port));
    return s;
}

// Reads and drops every datagram waiting on the socket.
inline void drain_socket(int s)
{
    unsigned char buffer[2048];
    while (recv(s, buffer, sizeof buffer, MSG_DONTWAIT) >= 0) {
    }
}

// Opens the client's own socket with the peer as its server, as a
// connection does; aborts when that cannot be done.
inline void open_client_toward(const char* peer_text)
{
    net_client.socket = net_open_udp_socket();
    if (net_client.socket < 0 || !net_resolve_address(&net_client.server, peer_text, net_default_port))
        abort();
}

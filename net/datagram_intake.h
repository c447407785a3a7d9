// The datagram intake: once per tic, while the socket is open, every
// datagram waiting from the server is taken in arrival order and handed to
// the handler of its kind (its first byte). Datagrams from any other sender,
// empty ones and kinds above 25 are ignored. Kinds 17 and 18 belong to the
// reliable channel (reliable_channel.h); the others go to the handlers of
// the connection state machine, whose table starts empty.
//
// For testing over a bad link the intake can delay and drop datagrams: with
// a lag or a loss set, datagrams pass through a ring of 1024 slots, each
// released once its arrival time plus the lag lies before running_time, and
// each dropped on arrival with the given percent chance (a 15-bit generator
// of our own decides, so runs repeat). With 1024 datagrams pending nothing
// more is read from the socket until one is released.
#pragma once
#include <cstdint>

#include "net/socket_layer.h"

// Kinds handled by the reliable channel.
enum { msg_reliable = 17, msg_ack = 18 };
const int32_t net_highest_kind = 25;

// A datagram uses at most 1023 bytes of the 1024-byte buffers, so that a
// handler can always put a NUL directly after its last byte.
const int32_t net_buffer_size = 1024;
const int32_t net_datagram_limit = 1023;

// A handler takes one datagram: `data` has room for net_buffer_size bytes,
// `length` is at most net_datagram_limit and at least 1.
typedef void (*net_datagram_handler)(unsigned char* data, int32_t length);
// By kind, 0 to 25; a null entry ignores its kind. 17 and 18 are not read.
extern net_datagram_handler net_kind_handlers[net_highest_kind + 1];

// One datagram held back by the simulated link.
struct delayed_datagram {
    double arrival; // running_time when it was read from the socket
    unsigned char data[net_buffer_size];
    int32_t length;
    net_address sender;
};

const int32_t net_link_slots = 1024;

struct net_fake_link {
    double lag;   // seconds, 0..1 (--fake-lag, given in milliseconds)
    int32_t loss; // percent, 0..100 (--fake-loss)
    delayed_datagram slots[net_link_slots];
    // Entries 0..pending-1 are the pending datagrams, oldest first; the
    // rest point at free slots.
    delayed_datagram* order[net_link_slots];
    int32_t pending;
    int32_t order_filled; // the table is filled on first use
    uint32_t random_state;
};
extern net_fake_link net_link;

// Sets the simulated lag (seconds) and loss (percent), each clamped to its
// range.
void net_set_fake_link(double lag_seconds, int32_t loss_percent);

// The simulated link's generator: the next number of 0..32767.
int32_t net_fake_random();

// The intake loop: handles every datagram that is ready, then prints the
// last socket error name, if any, as a console line.
void net_receive_packets();

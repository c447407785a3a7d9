// The reliable channel over the datagram intake: numbered messages in both
// directions.
//
// Outgoing: a FIFO of messages, of which only the head is on the wire. The
// head goes out on the first tic after it becomes the head and every 0.5 s
// after that until the server acknowledges its number; then the next one
// follows (stop and wait). The queue holds at most reliable_queue_limit
// messages; a producer that would overflow it loses its message, with a log
// line, and no sequence number is spent on it.
//
// Incoming: every server message in the receive window is acknowledged and
// delivered to net_message_handler exactly once, in sequence order. Messages
// ahead of their turn wait, whole, in a list sorted by number. The window is
// bounded: a message reliable_window or more ahead of the expected number is
// neither kept nor acknowledged, so the server sends it again later and a
// flood of far-ahead numbers cannot grow memory.
//
// Client datagram: [17][own slot][cookie][sequence][sub-kind][payload], at
// most 480 bytes. Server datagram: [17][sequence][sub-kind][payload].
// Acknowledgements: the client's [18][own slot][cookie][sequence] (13 bytes),
// the server's [18][sequence]. Fields are little-endian.
#pragma once
#include <cstdint>

#include "net/datagram_intake.h"

const int32_t reliable_header_bytes = 13;   // before the sub-kind of a client message
const int32_t reliable_message_limit = 480; // bytes of a client reliable datagram
// What net_queue_reliable keeps of a payload: 466 bytes after the sub-kind.
const int32_t reliable_payload_limit = reliable_message_limit - 1 - reliable_header_bytes;
const int32_t reliable_window = 256;
const int32_t reliable_queue_limit = 1024;

struct reliable_message {
    double next_send_time; // running_time of the next send; 0 for a new head
    reliable_message* next;
    uint32_t sequence;
    int32_t length;
    // The whole datagram. Client messages use at most reliable_message_limit
    // bytes; a held-back server message may use up to 1023 and keeps room
    // for a NUL after its last byte.
    unsigned char data[net_buffer_size];
};

struct net_reliable_state {
    reliable_message* outgoing; // head first
    int32_t outgoing_count;
    uint32_t next_sequence;     // of the next client message
    uint32_t expected;          // of the next server message to deliver
    reliable_message* held_back; // ascending numbers, no duplicates
    int32_t held_back_count;
};
extern net_reliable_state net_reliable;

// Takes each server message in sequence order, once, as the whole datagram
// (room for a NUL after its last byte); handle_message_packet from the
// start. Null: messages are acknowledged and dropped.
extern net_datagram_handler net_message_handler;

// Appends a message with the 13-byte header (own slot and cookie from the
// client record, the next sequence number) and length 13, and returns it;
// the caller appends the sub-kind and its payload, cutting the payload so
// that the length stays within reliable_message_limit - 1, and adds what it
// wrote to the length. Null, with a log line, when the queue is full.
reliable_message* net_new_reliable_message();

// Queues sub-kind and payload (cut to reliable_payload_limit); 1 when queued,
// 0 when the socket is closed (printing "Not connected to server") or the
// queue is full.
int net_queue_reliable(int32_t sub_kind, const void* data, int32_t length);

// The per-tic resend of the outgoing head.
void net_resend_reliable();

// Kind 17 from the server: acknowledges, reorders and delivers.
void net_take_reliable(unsigned char* data, int32_t length);
// Kind 18 from the server: retires the outgoing head it names.
void net_take_ack(const unsigned char* data, int32_t length);

// Frees both queues and sets both numbers to 0 (the client reset).
void net_reset_reliable();

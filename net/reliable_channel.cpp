// The reliable channel: stop-and-wait out, acknowledge and reorder in.
#include "net/reliable_channel.h"

#include <cstdio>
#include <cstring>

#include "core/alloc.h"
#include "core/console.h"
#include "frontend/main_loop.h"
#include "net/net_client.h"
#include "net/server_messages.h"
#include "net/wire.h"
#include "platform/log.h"

// Carries numbered messages both ways over datagrams that may be lost or reordered. Producers
// append to the outgoing list; net_resend_reliable sends its head until net_take_ack removes it.
// In the other direction net_take_reliable acknowledges, delivers the expected message and parks
// early ones in held_back. Both lists and both counters live in net_reliable, and
// net_reset_reliable clears them together.
net_reliable_state net_reliable = {};
net_datagram_handler net_message_handler = handle_message_packet;

const double resend_interval = 0.5;

static void print_send_error()
{
    if (!net_sockets.last_error)
        return;
    char line[128];
    snprintf(line, sizeof line, "sendto error (%.100s)", net_sockets.last_error);
    console_print(line);
}

reliable_message* net_new_reliable_message()
{
    // Tested before a number is drawn, because a gap in the sequence would be a message that never
    // comes.
    if (net_reliable.outgoing_count >= reliable_queue_limit) {
        log_printf("Reliable message queue full (%d messages): message dropped\n", reliable_queue_limit);
        return nullptr;
    }
    reliable_message* m = (reliable_message*)xmalloc(sizeof(reliable_message));
    m->next_send_time = 0.0;
    m->next = nullptr;
    m->sequence = net_reliable.next_sequence++;
    m->data[0] = msg_reliable;
    // Slot and cookie are stamped when the message is queued, not when it is sent; resends repeat
    // the same bytes.
    wire_put_u32(m->data + 1, (uint32_t)net_client.own_slot);
    wire_put_u32(m->data + 5, (uint32_t)net_client.cookie);
    wire_put_u32(m->data + 9, m->sequence);
    m->length = reliable_header_bytes;

    reliable_message** tail = &net_reliable.outgoing;
    while (*tail)
        tail = &(*tail)->next;
    *tail = m;
    net_reliable.outgoing_count++;
    return m;
}

int net_queue_reliable(int32_t sub_kind, const void* data, int32_t length)
{
    if (!net_socket_open()) {
        console_print("Not connected to server");
        return 0;
    }
    reliable_message* m = net_new_reliable_message();
    if (!m)
        return 0;
    if (length < 0)
        length = 0;
    // The largest message is 13 header bytes, 1 sub-kind and 466 payload bytes, 480 in all.
    if (length > reliable_payload_limit)
        length = reliable_payload_limit;
    // The message is already linked into the queue here. That works because sending happens in
    // net_resend_reliable, not while queuing.
    m->data[m->length++] = (unsigned char)sub_kind;
    if (length > 0)
        memcpy(m->data + m->length, data, (size_t)length);
    m->length += length;
    return 1;
}

void net_resend_reliable()
{
    reliable_message* head = net_reliable.outgoing;
    if (!head || running_time <= head->next_send_time)
        return;
    // Set before the send, so a failed send also waits 0.5 s for its next try.
    head->next_send_time = running_time + resend_interval;
    if (net_send_to(net_client.socket, head->data, head->length, &net_client.server) < 0)
        print_send_error();
}

static void send_ack(uint32_t sequence)
{
    unsigned char ack[13];
    ack[0] = msg_ack;
    wire_put_u32(ack + 1, (uint32_t)net_client.own_slot);
    wire_put_u32(ack + 5, (uint32_t)net_client.cookie);
    wire_put_u32(ack + 9, sequence);
    if (net_send_to(net_client.socket, ack, (int32_t)sizeof ack, &net_client.server) < 0)
        print_send_error();
}

static void deliver(unsigned char* data, int32_t length)
{
    if (net_message_handler)
        net_message_handler(data, length);
}

void net_take_reliable(unsigned char* data, int32_t length)
{
    // The sequence number and the sub-kind: anything shorter is no message.
    if (length < 6 || length > net_datagram_limit)
        return;
    // Byte 0 is the datagram kind and the number follows it. With 10 expected and a window of 256,
    // number 265 is kept and 266 is ignored.
    const uint32_t s = wire_u32(data + 1);
    const uint32_t expected = net_reliable.expected;

    // Too far ahead to keep: no acknowledgement, so the server repeats it
    // once the window has moved on.
    if (s > expected && s - expected >= (uint32_t)reliable_window)
        return;

    // Already delivered messages are acknowledged again, since the earlier acknowledgement may
    // have been lost and the server would go on repeating them.
    send_ack(s);
    if (s < expected)
        return;

    if (s == expected) {
        // Advanced before delivery: a handler that resets the client sets this to 0, and a later
        // increment would spoil that.
        net_reliable.expected++;
        deliver(data, length);
        // A handler may have reset the client, which empties the list.
        while (net_reliable.held_back && net_reliable.held_back->sequence <= net_reliable.expected) {
            reliable_message* next = net_reliable.held_back;
            // Unlinked before delivery, so a reset inside the handler cannot free the message in
            // use. With 6, 7 and 9 held, the arrival of 5 delivers 5, 6 and 7, and 9 waits for 8.
            net_reliable.held_back = next->next;
            net_reliable.held_back_count--;
            net_reliable.expected++;
            deliver(next->data, next->length);
            checked_free(next);
        }
        return;
    }

    // Walking the links rather than the messages lets an insertion at the front work like one in
    // the middle.
    reliable_message** at = &net_reliable.held_back;
    while (*at && (*at)->sequence < s)
        at = &(*at)->next;
    if (*at && (*at)->sequence == s)
        return;
    reliable_message* m = (reliable_message*)xmalloc(sizeof(reliable_message));
    m->next_send_time = 0.0;
    m->next = *at;
    m->sequence = s;
    m->length = length;
    memcpy(m->data, data, (size_t)length);
    *at = m;
    net_reliable.held_back_count++;
}

void net_take_ack(const unsigned char* data, int32_t length)
{
    if (length < 5)
        return;
    reliable_message* head = net_reliable.outgoing;
    // A late acknowledgement of an earlier number does not match the head and is ignored.
    if (!head || wire_u32(data + 1) != head->sequence)
        return;
    net_reliable.outgoing = head->next;
    net_reliable.outgoing_count--;
    checked_free(head);
}

static void free_list(reliable_message* m)
{
    while (m) {
        reliable_message* next = m->next;
        checked_free(m);
        m = next;
    }
}

void net_reset_reliable()
{
    free_list(net_reliable.outgoing);
    free_list(net_reliable.held_back);
    net_reliable = {};
}

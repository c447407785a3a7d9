// The per-tic datagram intake with its simulated bad link.
#include "net/datagram_intake.h"

#include <cstring>

#include "core/console.h"
#include "frontend/main_loop.h"
#include "net/net_client.h"
#include "net/reliable_channel.h"

net_datagram_handler net_kind_handlers[net_highest_kind + 1] = {};
net_fake_link net_link = {0.0, 0, {}, {}, 0, 0, 1u};

static unsigned char receive_buffer[net_buffer_size];
static net_address receive_sender;

void net_set_fake_link(double lag_seconds, int32_t loss_percent)
{
    net_link.lag = lag_seconds < 0.0 ? 0.0 : lag_seconds > 1.0 ? 1.0 : lag_seconds;
    net_link.loss = loss_percent < 0 ? 0 : loss_percent > 100 ? 100 : loss_percent;
}

int32_t net_fake_random()
{
    net_link.random_state = net_link.random_state * 214013u + 2531011u;
    return (int32_t)((net_link.random_state >> 16) & 0x7fffu);
}

// Reads what the socket holds into the ring, then releases the oldest
// pending datagram once its delay has passed into the receive buffer.
// Returns its length, or -1 when none is due.
static int32_t take_delayed_datagram()
{
    if (!net_link.order_filled) {
        for (int32_t i = 0; i < net_link_slots; i++)
            net_link.order[i] = &net_link.slots[i];
        net_link.order_filled = 1;
    }
    while (net_link.pending < net_link_slots) {
        delayed_datagram* slot = net_link.order[net_link.pending];
        const int got = net_receive_from(net_client.socket, slot->data, net_buffer_size, &slot->sender);
        if (got < 0)
            break;
        slot->arrival = running_time;
        slot->length = got;
        if (net_fake_random() >= net_link.loss * 327)
            net_link.pending++;
    }
    if (net_link.pending == 0)
        return -1;

    delayed_datagram* oldest = net_link.order[0];
    if (oldest->arrival + net_link.lag >= running_time)
        return -1;
    const int32_t length = oldest->length < net_datagram_limit ? oldest->length : net_datagram_limit;
    memcpy(receive_buffer, oldest->data, (size_t)length);
    receive_sender = oldest->sender;
    memmove(&net_link.order[0], &net_link.order[1], sizeof net_link.order[0] * (size_t)(net_link.pending - 1));
    net_link.order[net_link.pending - 1] = oldest;
    net_link.pending--;
    return length;
}

void net_receive_packets()
{
    for (;;) {
        if (!net_socket_open())
            return;

        const int32_t length =
            net_link.lag != 0.0 || net_link.loss != 0
                ? take_delayed_datagram()
                : net_receive_from(net_client.socket, receive_buffer, net_datagram_limit, &receive_sender);
        if (length < 0)
            break;

        // Only the server is listened to; an empty datagram has no kind.
        if (length < 1 || !net_same_endpoint(&receive_sender, &net_client.server))
            continue;
        const int kind = receive_buffer[0];
        if (kind > net_highest_kind)
            continue;
        if (kind == msg_reliable)
            net_take_reliable(receive_buffer, length);
        else if (kind == msg_ack)
            net_take_ack(receive_buffer, length);
        else if (net_kind_handlers[kind])
            net_kind_handlers[kind](receive_buffer, length);
    }
    if (net_sockets.last_error)
        console_print(net_sockets.last_error);
}

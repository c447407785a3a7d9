// Sends arbitrary datagrams over loopback, from the server and from a
// stranger, to the network client's intake: it must neither crash, hang nor
// leak; every handler gets 1 to 1023 bytes with room for a NUL after them,
// no stranger's datagram reaches one, and server reliable messages come out
// in sequence order, each once.
//
// Input: a first byte of settings (bit 0 the simulated link, bits 1-7 its
// loss), then records of a 2-byte little-endian length (its top bit: sent
// by the stranger; the rest modulo 1101) followed by that many bytes.
#include <arpa/inet.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "frontend/main_loop.h"
#include "fuzz/net_peer.h"
#include "net/datagram_intake.h"
#include "net/net_client.h"
#include "net/reliable_channel.h"
#include "net/socket_layer.h"

static int server_socket = -1, stranger_socket = -1;
static sockaddr_in client_address;
static uint32_t delivered_count;
static int stranger_marker_seen;

static void check_room(unsigned char* data, int32_t length)
{
    if (length < 1 || length > net_datagram_limit)
        abort();
    data[length] = 0;
}

static void on_kind(unsigned char* data, int32_t length)
{
    check_room(data, length);
    // Stranger datagrams carry 0xEE in their second byte; the server's never.
    if (length >= 2 && data[1] == 0xEE)
        stranger_marker_seen = 1;
}

static void on_message(unsigned char* data, int32_t length)
{
    check_room(data, length);
    if (length < 6 || data[0] != msg_reliable || data[1] == 0xEE)
        abort();
    const uint32_t s = (uint32_t)data[1] | (uint32_t)data[2] << 8 | (uint32_t)data[3] << 16 | (uint32_t)data[4] << 24;
    if (s != delivered_count++)
        abort();
}

static void set_up()
{
    char text[64];
    server_socket = open_loopback_peer(text, sizeof text);
    stranger_socket = open_loopback_peer();
    open_client_toward(text);
    net_send_to(net_client.socket, "", 1, &net_client.server);
    socklen_t length = sizeof client_address;
    getsockname(net_client.socket, (sockaddr*)&client_address, &length);
    drain_socket(server_socket);
    net_client.own_slot = 3;
    net_client.cookie = 77;
    for (int k = 0; k <= net_highest_kind; k++)
        net_kind_handlers[k] = on_kind;
    net_message_handler = on_message;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 16)
        return 0;
    if (server_socket < 0)
        set_up();
    delivered_count = 0;
    stranger_marker_seen = 0;
    net_link.random_state = 1;
    net_link.pending = 0;
    net_set_fake_link((data[0] & 1) ? 0.05 : 0.0, (data[0] & 1) ? (data[0] >> 1) % 101 : 0);
    running_time = 10.0;
    net_queue_reliable(19, "a", 1);
    net_queue_reliable(19, "b", 1);

    size_t at = 1;
    for (int sent = 0; sent < 32 && at + 2 <= size; sent++) {
        const unsigned word = data[at] | data[at + 1] << 8;
        at += 2;
        size_t length = (word & 0x7fff) % 1101;
        if (length > size - at)
            length = size - at;
        unsigned char datagram[1101];
        memcpy(datagram, data + at, length);
        at += length;
        const int from_stranger = (word & 0x8000) != 0;
        if (length >= 2)
            datagram[1] = from_stranger ? 0xEE : (datagram[1] == 0xEE ? 0 : datagram[1]);
        sendto(from_stranger ? stranger_socket : server_socket, datagram, length, 0, (const sockaddr*)&client_address,
               sizeof client_address);
        if (sent % 8 == 7) {
            net_receive_packets();
            net_resend_reliable();
        }
    }
    net_receive_packets();
    net_resend_reliable();
    running_time += 1.0; // past any simulated delay
    net_receive_packets();
    if (stranger_marker_seen)
        abort();

    // What a long datagram left unread, and the client's acknowledgements.
    drain_socket(net_client.socket);
    drain_socket(server_socket);
    net_link.pending = 0;
    net_reset_reliable();
    return 0;
}

// Datagrams taken in and acknowledged per second over loopback: the
// network client's intake (receive, sender check, reliable ordering,
// acknowledgement, delivery) against a bare recvfrom/sendto loop doing the
// same receive and 13-byte answer. Only the client's side is timed; the
// server's batch send and its draining of the answers are paused out.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "frontend/main_loop.h"
#include "net/datagram_intake.h"
#include "net/net_client.h"
#include "net/reliable_channel.h"
#include "net/socket_layer.h"

namespace {

// Datagrams per iteration. send_batch queues them all before the client reads one, so the client's
// receive buffer has to hold the whole batch; drain_answers takes the same number as its sign that
// it need not wait.
const int batch = 64;

// Owns both sockets and closes them when it goes out of scope, also after a failed open(), where
// -1 marks a socket that was not made. A copy would close the same descriptors twice.
struct loopback_pair {
    int server = -1;
    sockaddr_in client_address = {};
    int client = -1;
    net_address server_address = {};

    bool open()
    {
        server = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = {};
        // The port stays 0, so the kernel picks a free one at bind, and getsockname writes it back
        // into `a` for the text below.
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (server < 0 || bind(server, (sockaddr*)&a, sizeof a) < 0 || getsockname(server, (sockaddr*)&a, &length) < 0)
            return false;
        char text[64];
        snprintf(text, sizeof text, "127.0.0.1:%d", ntohs(a.sin_port));
        client = net_open_udp_socket();
        if (client < 0 || !net_resolve_address(&server_address, text, net_default_port))
            return false;
        // An unbound UDP socket gets its local port with its first send, so this one byte goes out
        // before getsockname asks where the server is to send. The byte is then read off the
        // server's socket, or drain_answers would count it.
        net_send_to(client, "", 1, &server_address);
        length = sizeof client_address;
        getsockname(client, (sockaddr*)&client_address, &length);
        unsigned char drain[64];
        pollfd p = {server, POLLIN, 0};
        poll(&p, 1, 1000);
        while (recv(server, drain, sizeof drain, MSG_DONTWAIT) >= 0) {
        }
        return true;
    }
    ~loopback_pair()
    {
        if (server >= 0)
            close(server);
        if (client >= 0)
            close(client);
    }

    // The server's batch of reliable messages numbered from `first`.
    void send_batch(uint32_t first)
    {
        // Byte 0 is 17, bytes 1 to 4 hold the number in host byte order, byte 5 is 19 and 34 bytes
        // of 'x' follow. Only the number changes within a batch.
        unsigned char d[40] = {17};
        memset(d + 6, 'x', sizeof d - 6);
        d[5] = 19;
        for (int i = 0; i < batch; i++) {
            const uint32_t s = first + (uint32_t)i;
            memcpy(d + 1, &s, 4);
            sendto(server, d, sizeof d, 0, (const sockaddr*)&client_address, sizeof client_address);
        }
        pollfd p = {client, POLLIN, 0};
        poll(&p, 1, 1000);
    }

    // Takes the client's answers off the server's socket; how many came.
    int drain_answers()
    {
        unsigned char d[64];
        int got = 0;
        for (;;) {
            if (recv(server, d, sizeof d, MSG_DONTWAIT) >= 0) {
                got++;
                continue;
            }
            // With 64 answers in, an empty queue ends the loop at once. With 60, it ends after 100
            // ms of silence and gives 60.
            if (got >= batch)
                break;
            pollfd p = {server, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                break;
        }
        return got;
    }
};

void no_message(unsigned char*, int32_t) {}

void BM_net_receive_packets(benchmark::State& state)
{
    loopback_pair pair;
    if (!pair.open()) {
        state.SkipWithError("no loopback sockets");
        return;
    }
    // The pair still owns the descriptor; the global is set back to -1 below, before the pair
    // closes it.
    net_client.socket = pair.client;
    net_client.server = pair.server_address;
    net_client.own_slot = 1;
    net_client.cookie = 2;
    net_message_handler = no_message;
    uint32_t next = 0;
    int64_t answered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pair.send_batch(next);
        next += batch;
        state.ResumeTiming();
        net_receive_packets();
        state.PauseTiming();
        answered += pair.drain_answers();
        state.ResumeTiming();
    }
    // After three iterations `next` is 192, and `expected` must have come to the same number. The
    // check has to stand before the reset, which keeps this run's count out of the next one,
    // numbered from 0 again.
    if (net_reliable.expected != next)
        state.SkipWithError("datagrams were lost or not delivered");
    state.SetItemsProcessed(answered);
    net_reset_reliable();
    net_message_handler = nullptr;
    net_client.socket = -1;
    net_client.own_slot = 160;
    net_client.cookie = 0;
}
BENCHMARK(BM_net_receive_packets);

void BM_bare_recvfrom_sendto(benchmark::State& state)
{
    loopback_pair pair;
    if (!pair.open()) {
        state.SkipWithError("no loopback sockets");
        return;
    }
    uint32_t next = 0;
    int64_t answered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pair.send_batch(next);
        next += batch;
        state.ResumeTiming();
        unsigned char d[1024];
        unsigned char ack[13] = {18};
        for (;;) {
            sockaddr_in from;
            socklen_t length = sizeof from;
            // The flags are 0 and only an error leaves the loop, so the socket itself must be
            // non-blocking; a blocking one would hang here once the batch is read.
            const ssize_t got = recvfrom(pair.client, d, 1023, 0, (sockaddr*)&from, &length);
            if (got < 0)
                break;
            // The number moves from bytes 1 to 4 of the datagram to bytes 9 to 12 of the answer;
            // the bytes between it and the leading 18 stay 0.
            memcpy(ack + 9, d + 1, 4);
            sendto(pair.client, ack, sizeof ack, 0, (const sockaddr*)&from, length);
        }
        state.PauseTiming();
        answered += pair.drain_answers();
        state.ResumeTiming();
    }
    // Counts answers that reached the server, not datagrams sent, so a lost one lowers the rate.
    state.SetItemsProcessed(answered);
}
BENCHMARK(BM_bare_recvfrom_sendto);

} // namespace

BENCHMARK_MAIN();

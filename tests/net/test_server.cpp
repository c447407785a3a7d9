// The loopback test server of the network client's tests.
#include "test_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Seconds from a clock that changes of the wall time don't move. Its zero point is arbitrary, so
// use it for differences.
static double monotonic_seconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

uint32_t read_u32(const unsigned char* at)
{
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 128 or more
    // would overflow when shifted by 24. Bytes 1, 2, 0, 0 give 1 + 2 x 256 = 513. The caller must
    // have checked that four bytes are there.
    return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

void write_u32(std::vector<unsigned char>& out, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        out.push_back((unsigned char)(value >> (8 * i)));
}

bool parse_client_ack(const std::vector<unsigned char>& d, client_ack* out)
{
    // 13 is the kind byte plus three 4-byte fields. The exact length has to hold before the fixed
    // offsets are read.
    if (d.size() != 13 || d[0] != 18)
        return false;
    out->slot = (int32_t)read_u32(&d[1]);
    out->cookie = (int32_t)read_u32(&d[5]);
    out->sequence = read_u32(&d[9]);
    return true;
}

bool parse_client_reliable(const std::vector<unsigned char>& d, client_reliable* out)
{
    // 14 bytes are the kind, three 4-byte fields and the sub-kind, so the upper limit of 480
    // leaves at most 466 for the payload.
    if (d.size() < 14 || d.size() > 480 || d[0] != 17)
        return false;
    out->slot = (int32_t)read_u32(&d[1]);
    out->cookie = (int32_t)read_u32(&d[5]);
    out->sequence = read_u32(&d[9]);
    out->sub_kind = d[13];
    out->payload.assign((const char*)&d[14], d.size() - 14);
    return true;
}

bool wait_readable(int socket, int milliseconds)
{
    pollfd p = {socket, POLLIN, 0};
    int r;
    // A signal can end poll early with EINTR; trying again keeps that from looking like a timeout.
    do
        r = poll(&p, 1, milliseconds);
    while (r < 0 && errno == EINTR);
    // A timeout gives 0. An error event without readable data also counts as not readable.
    return r > 0 && (p.revents & POLLIN);
}

static sockaddr_in loopback(uint16_t port)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

test_server::test_server()
{
    // A failure here or below leaves socket_ at -1, which ok() reports and the other methods check
    // before using the socket.
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0)
        return;
    // Port 0 lets the system pick a free port, and getsockname writes the chosen one back into the
    // same address. Servers in parallel tests therefore don't compete for a fixed port.
    sockaddr_in a = loopback(0);
    socklen_t length = sizeof a;
    if (bind(socket_, (sockaddr*)&a, sizeof a) < 0 || getsockname(socket_, (sockaddr*)&a, &length) < 0) {
        close(socket_);
        socket_ = -1;
        return;
    }
    port_ = ntohs(a.sin_port);
    // The lifetime that within_limits checks starts once the socket is bound.
    opened_at_ = monotonic_seconds();
}

test_server::~test_server()
{
    if (socket_ >= 0)
        close(socket_);
}

std::string test_server::address_text() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

bool test_server::receive(test_datagram* out, int milliseconds)
{
    if (socket_ < 0 || !wait_readable(socket_, milliseconds))
        return false;
    unsigned char buffer[2048];
    socklen_t length = sizeof out->from;
    // poll can announce a datagram that the system then drops, so the read must not block, or the
    // time limit would be lost.
    const ssize_t got = recvfrom(socket_, buffer, sizeof buffer, MSG_DONTWAIT, (sockaddr*)&out->from, &length);
    if (got < 0)
        return false;
    out->bytes.assign(buffer, buffer + got);
    // The first sender stays the client until forget_client. Datagrams from others are still
    // returned, but replies keep going to the first.
    if (!has_client_) {
        client_ = out->from;
        has_client_ = true;
    }
    return true;
}

std::vector<test_datagram> test_server::receive_all(int quiet_milliseconds, int limit)
{
    std::vector<test_datagram> all;
    test_datagram d;
    // The limit is tested first, so a full list doesn't wait again. Each arrival starts a new
    // quiet period.
    while ((int)all.size() < limit && receive(&d, quiet_milliseconds))
        all.push_back(d);
    return all;
}

bool test_server::within_limits() const
{
    return has_client_ && sent_ < max_datagrams && monotonic_seconds() - opened_at_ < lifetime_seconds;
}

bool test_server::send(const std::vector<unsigned char>& bytes)
{
    if (socket_ < 0 || !within_limits())
        return false;
    // Counted before sending, so a failed send uses up the allowance too.
    sent_++;
    return sendto(socket_, bytes.data(), bytes.size(), 0, (const sockaddr*)&client_, sizeof client_) ==
           (ssize_t)bytes.size();
}

bool test_server::send_reliable(uint32_t sequence, int32_t sub_kind, const std::string& payload)
{
    // Unlike the client's kind 17, the server's has no slot or cookie: the sequence is at byte 1,
    // the sub-kind at 5 and the payload from 6. The sub-kind is cut to its low byte.
    std::vector<unsigned char> d = {17};
    write_u32(d, sequence);
    d.push_back((unsigned char)sub_kind);
    d.insert(d.end(), payload.begin(), payload.end());
    return send(d);
}

bool test_server::send_ack(uint32_t sequence)
{
    std::vector<unsigned char> d = {18};
    write_u32(d, sequence);
    return send(d);
}

// Plays the receiving side of the reliable rules. The expected sequence and the waiting messages
// outlive the call, so a gap left by one batch can be filled by a later one.
std::vector<client_ack> test_server::serve(const std::vector<test_datagram>& datagrams)
{
    std::vector<client_ack> acks;
    for (const test_datagram& d : datagrams) {
        client_ack ack;
        client_reliable m;
        if (parse_client_ack(d.bytes, &ack)) {
            acks.push_back(ack);
        } else if (parse_client_reliable(d.bytes, &m)) {
            // Repeats are acknowledged too, since a client that missed the first ack would
            // otherwise keep resending.
            send_ack(m.sequence);
            // A sequence below the expected one was already delivered. For one that is already
            // waiting, emplace keeps the first copy.
            if (m.sequence >= client_expected_)
                client_waiting_.emplace(m.sequence, m);
            // Releases the unbroken run that starts at the expected sequence. If 1 arrives before
            // 0, it waits; then 0 releases both and the expected sequence becomes 2.
            for (auto next = client_waiting_.find(client_expected_); next != client_waiting_.end();
                 next = client_waiting_.find(client_expected_)) {
                // Copied before the erase, which invalidates the iterator.
                delivered_.push_back(next->second);
                client_waiting_.erase(next);
                client_expected_++;
            }
        }
    }
    return acks;
}

int open_loopback_socket()
{
    return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

// Bypasses the server object, so its client, its count and its limits play no part.
bool send_from(int socket, uint16_t port, const std::vector<unsigned char>& bytes)
{
    sockaddr_in a = loopback(port);
    return sendto(socket, bytes.data(), bytes.size(), 0, (const sockaddr*)&a, sizeof a) == (ssize_t)bytes.size();
}

// ---- The race server's datagrams ----

static void write_text(datagram& out, const std::string& text)
{
    // No length and no terminator are written: a text runs to the end of its datagram and has to
    // come last.
    out.insert(out.end(), text.begin(), text.end());
}

datagram make_server_full()
{
    return {1};
}

datagram make_accept(int32_t slot, int32_t cookie, int32_t version)
{
    datagram d = {2};
    // The casts keep the bit pattern, so -1 goes out as four 0xff bytes.
    write_u32(d, (uint32_t)slot);
    write_u32(d, (uint32_t)cookie);
    write_u32(d, (uint32_t)version);
    return d;
}

datagram make_track_info(int32_t race_id, int32_t race_tics, int32_t laps, int32_t gate_drop,
                         const unsigned char digest[20], const std::string& track)
{
    // The four numbers end at byte 17, the digest fills bytes 17 to 36, and the track name starts
    // at 37.
    datagram d = {4};
    write_u32(d, (uint32_t)race_id);
    write_u32(d, (uint32_t)race_tics);
    write_u32(d, (uint32_t)laps);
    write_u32(d, (uint32_t)gate_drop);
    d.insert(d.end(), digest, digest + 20);
    write_text(d, track);
    return d;
}

datagram make_rider_entry(int32_t race_id, uint32_t slot, const std::string& description)
{
    datagram d = {6};
    write_u32(d, (uint32_t)race_id);
    write_u32(d, slot);
    write_text(d, description);
    return d;
}

datagram make_own_entry(int32_t race_id, int32_t grid_position, const std::string& description)
{
    // Laid out like the rider entry, with the grid position where that one has the slot; the
    // description starts at byte 9.
    datagram d = {8};
    write_u32(d, (uint32_t)race_id);
    write_u32(d, (uint32_t)grid_position);
    write_text(d, description);
    return d;
}

datagram make_clock(int32_t race_id, uint32_t server_tic, uint32_t echoed)
{
    datagram d = {10};
    write_u32(d, (uint32_t)race_id);
    write_u32(d, server_tic);
    write_u32(d, echoed);
    return d;
}

datagram make_state(int32_t race_id, uint32_t server_tic, uint32_t echoed, uint32_t count,
                    const std::vector<state_entry>& entries)
{
    datagram d = {11};
    write_u32(d, (uint32_t)race_id);
    write_u32(d, server_tic);
    write_u32(d, echoed);
    write_u32(d, count);
    // Entries are written field by field, because copying the struct would bring in its padding
    // and the host's byte order. Each takes 2 + 2 + 4 + 39 = 47 bytes after a 17-byte header, so
    // entry 1 starts at 64.
    for (const state_entry& e : entries) {
        d.push_back((unsigned char)e.slot);
        d.push_back((unsigned char)(e.slot >> 8));
        d.push_back((unsigned char)e.ping);
        d.push_back((unsigned char)(e.ping >> 8));
        write_u32(d, e.tic);
        d.insert(d.end(), e.frame, e.frame + 39);
    }
    return d;
}

datagram make_restart(uint32_t race_id)
{
    datagram d = {14};
    write_u32(d, race_id);
    return d;
}

datagram make_disconnect()
{
    return {15};
}

datagram make_refuse(const std::string& text)
{
    datagram d = {16};
    write_text(d, text);
    return d;
}

datagram make_redirect(uint32_t nonce, const std::string& server)
{
    datagram d = {25};
    write_u32(d, nonce);
    write_text(d, server);
    return d;
}

std::vector<datagram> of_kind(const std::vector<test_datagram>& all, int kind)
{
    std::vector<datagram> out;
    // An empty datagram is legal in UDP and has no kind byte to look at.
    for (const test_datagram& t : all)
        if (!t.bytes.empty() && t.bytes[0] == kind)
            out.push_back(t.bytes);
    return out;
}

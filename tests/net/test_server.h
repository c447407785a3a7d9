// A small race server for the network client's tests. It is written from the
// protocol (datagram kinds, field offsets, the reliable rules), not from the
// client's code, and it listens on 127.0.0.1 only. Every wait is bounded by a
// timeout and the server stops sending after a fixed number of datagrams or
// once its lifetime is over, so a test that goes wrong fails instead of
// hanging or flooding.
//
// Reliable rules on the server's side: its own messages are numbered from 0
// and sent by the test in any order; the client's reliable messages are
// acknowledged as they arrive and collected in sequence order, each once.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>

struct test_datagram {
    std::vector<unsigned char> bytes;
    sockaddr_in from;
};

// A client reliable message: [17][slot][cookie][sequence][sub-kind][payload].
struct client_reliable {
    int32_t slot;
    int32_t cookie;
    uint32_t sequence;
    int32_t sub_kind;
    std::string payload;
};

// A client acknowledgement: [18][slot][cookie][sequence].
struct client_ack {
    int32_t slot;
    int32_t cookie;
    uint32_t sequence;
};

uint32_t read_u32(const unsigned char* at);
void write_u32(std::vector<unsigned char>& out, uint32_t value);

// Splits a client datagram; false when it is not of that kind and length.
bool parse_client_ack(const std::vector<unsigned char>& d, client_ack* out);
bool parse_client_reliable(const std::vector<unsigned char>& d, client_reliable* out);

// Waits up to `milliseconds` for `socket` to become readable.
bool wait_readable(int socket, int milliseconds);

class test_server {
public:
    static const int max_datagrams = 20000;
    static const int lifetime_seconds = 60;

    test_server();
    ~test_server();
    test_server(const test_server&) = delete;
    test_server& operator=(const test_server&) = delete;

    bool ok() const { return socket_ >= 0; }
    uint16_t port() const { return port_; }
    // "127.0.0.1:<port>", the text a client resolves.
    std::string address_text() const;
    int socket() const { return socket_; }

    // The next datagram from anyone, waiting at most `milliseconds`. The
    // first sender becomes the client.
    bool receive(test_datagram* out, int milliseconds = 1000);
    // Receives until nothing arrives for `quiet_milliseconds`; at most
    // `limit` datagrams.
    std::vector<test_datagram> receive_all(int quiet_milliseconds = 50, int limit = 4096);
    bool has_client() const { return has_client_; }
    // The next sender becomes the client (one that reconnected from a new
    // socket).
    void forget_client() { has_client_ = false; }
    // The client's port as the server saw it.
    uint16_t client_port() const { return ntohs(client_.sin_port); }

    // Raw bytes to the client; false when refused (no client, over the
    // limits) or the send failed.
    bool send(const std::vector<unsigned char>& bytes);
    // [17][sequence][sub-kind][payload].
    bool send_reliable(uint32_t sequence, int32_t sub_kind, const std::string& payload);
    // [18][sequence].
    bool send_ack(uint32_t sequence);

    // The reliable rules for what the client sent: every client reliable
    // message among `datagrams` is acknowledged and, when it is the next in
    // order, collected (with any that wait behind it). Returns the acks the
    // client sent among them.
    std::vector<client_ack> serve(const std::vector<test_datagram>& datagrams);
    // Client messages collected in order, each once.
    const std::vector<client_reliable>& delivered() const { return delivered_; }
    int datagrams_sent() const { return sent_; }

private:
    bool within_limits() const;

    int socket_ = -1;
    uint16_t port_ = 0;
    sockaddr_in client_ = {};
    bool has_client_ = false;
    int sent_ = 0;
    double opened_at_ = 0.0;
    uint32_t client_expected_ = 0;
    std::map<uint32_t, client_reliable> client_waiting_;
    std::vector<client_reliable> delivered_;
};

// ---- The race server's datagrams (fields little-endian at fixed offsets) ----
typedef std::vector<unsigned char> datagram;
datagram make_server_full();
datagram make_accept(int32_t slot, int32_t cookie, int32_t version);
datagram make_track_info(int32_t race_id, int32_t race_tics, int32_t laps, int32_t gate_drop,
                         const unsigned char digest[20], const std::string& track);
datagram make_rider_entry(int32_t race_id, uint32_t slot, const std::string& description);
datagram make_own_entry(int32_t race_id, int32_t grid_position, const std::string& description);
datagram make_clock(int32_t race_id, uint32_t server_tic, uint32_t echoed);
// One entry of a state datagram: slot, ping, tic and a 39-byte frame.
struct state_entry {
    uint16_t slot;
    uint16_t ping;
    uint32_t tic;
    unsigned char frame[39];
};
// `count` is written as given, so a datagram may claim more entries than it
// holds.
datagram make_state(int32_t race_id, uint32_t server_tic, uint32_t echoed, uint32_t count,
                    const std::vector<state_entry>& entries);
datagram make_restart(uint32_t race_id);
datagram make_disconnect();
datagram make_refuse(const std::string& text);
datagram make_redirect(uint32_t nonce, const std::string& server);

// The client's datagrams of one kind among `all`.
std::vector<datagram> of_kind(const std::vector<test_datagram>& all, int kind);

// A plain UDP socket for tests that need a second sender; -1 on failure.
// send_from sends to 127.0.0.1:`port`.
int open_loopback_socket();
bool send_from(int socket, uint16_t port, const std::vector<unsigned char>& bytes);

// The socket layer: address texts, error names, polling and datagram limits
// over loopback.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "net/socket_layer.h"
#include "test_server.h"

namespace {

struct split_case {
    const char* text;
    const char* host;
    int32_t port;
};

// Checks how a text with an optional port divides into a host length and a port, with 19800 as the
// default. When the last colon has no number after it, the whole text stays the host, colon
// included, so "a:7:b" isn't cut at its first colon either. A number is kept to 16 bits: 70000 -
// 65536 = 4464, and -1 becomes 65535.
TEST(net_split_address, host_and_port_split_at_the_last_colon)
{
    const split_case cases[] = {
        {"race.example", "race.example", 19800},
        {"race.example:5000", "race.example", 5000},
        {"race.example:", "race.example:", 19800},
        {"race.example:abc", "race.example:abc", 19800},
        {"a:b:7", "a:b", 7},
        {"a:7:b", "a:7:b", 19800},
        {"host:70000", "host", 70000 - 65536},
        {"host:-1", "host", 65535},
        {"host: 42", "host", 42},
        {"host:80x", "host", 80},
        {"host:4294967297", "host", 1}, // 2^32 + 1: only the low 16 bits count
        {":9", "", 9},
        {"", "", 19800},
    };
    for (const split_case& c : cases) {
        size_t host_length = 99;
        const int32_t port = net_split_address(c.text, 19800, &host_length);
        // The host is handed back as a length into the original text, so the string is built from
        // pointer and length.
        EXPECT_EQ(std::string(c.text, host_length), c.host) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
    }
}

struct resolve_case {
    const char* text;
    int resolved;
    uint16_t port;
};

// Only names that never leave the machine: numeric loopback, the hosts
// file's "localhost", and texts that are no valid host name at all.
TEST(net_resolve_address, fills_an_ipv4_address_or_fails)
{
    // The port of a failing row is never compared; the loop moves on before it gets there.
    const resolve_case cases[] = {
        {"127.0.0.1", 1, 19800},
        {"127.0.0.1:5000", 1, 5000},
        {"localhost:65535", 1, 65535},
        {"127.0.0.1:70000", 1, 4464},
        {"127.0.0.1:", 0, 0},
        {"127.0.0.1:abc", 0, 0},
        {"", 0, 0},
    };
    for (const resolve_case& c : cases) {
        net_address a;
        // The pattern makes a byte that the call leaves unwritten visible to the zero checks
        // below.
        memset(&a, 0xab, sizeof a);
        EXPECT_EQ(net_resolve_address(&a, c.text, 19800), c.resolved) << c.text;
        // Checked before failing rows are skipped: the length must be 16 even when nothing
        // resolved.
        EXPECT_EQ(a.length, 16) << c.text;
        if (!c.resolved)
            continue;
        // The bytes of an IPv4 socket address: family 2 in little-endian order, the port high byte
        // first (5000 = 0x1388 gives 0x13, 0x88), then 127.0.0.1. The eight elements not listed
        // are zero.
        const unsigned char expected[16] = {2, 0, (unsigned char)(c.port >> 8), (unsigned char)c.port, 127, 0, 0, 1};
        EXPECT_EQ(memcmp(a.area, expected, 16), 0) << c.text;
        for (size_t i = 16; i < sizeof a.area; i++)
            ASSERT_EQ(a.area[i], 0) << c.text << " byte " << i;
        EXPECT_EQ(net_address_port(&a), c.port);
        // The address comes back as a number with the first octet on top, so 127 is 0x7f in the
        // high byte.
        EXPECT_EQ(net_address_ipv4(&a), 0x7f000001u);
    }
    // Seven resolves leave this at 1, so it doesn't count calls, and a single cleanup brings it
    // back to 0.
    EXPECT_EQ(net_sockets.started, 1);
    net_cleanup();
    EXPECT_EQ(net_sockets.started, 0);
}

struct name_case {
    int32_t code;
    const char* name; // null: nothing to report
};

TEST(net_set_error_code, names_codes_from_the_table_and_others_in_decimal)
{
    // Codes 10004 and 10035 must clear the error, while codes without a table row, such as 10000,
    // 11032 and -5, become their decimal text.
    const name_case cases[] = {
        {6, "WSA_INVALID_HANDLE"},      {10054, "WSAECONNRESET"},    {10040, "WSAEMSGSIZE"},
        {10093, "WSANOTINITIALISED"},   {11001, "WSAHOST_NOT_FOUND"}, {11031, "WSA_QOS_RESERVED_PETYPE"},
        {10004, nullptr},               {10035, nullptr},            {10000, "10000"},
        {-5, "-5"},                     {10067, "WSAEPROCLIM"},      {11032, "11032"},
    };
    for (const name_case& c : cases) {
        // A leftover text shows that the null cases really clear the pointer and don't merely
        // leave it alone.
        net_sockets.last_error = "stale";
        net_set_error_code(c.code);
        if (!c.name) {
            EXPECT_EQ(net_sockets.last_error, nullptr) << c.code;
        } else {
            EXPECT_STREQ(net_sockets.last_error, c.name) << c.code;
        }
    }
}

TEST(net_error_name, maps_errno_onto_the_socket_codes)
{
    const struct {
        int value;
        const char* name;
    } cases[] = {
        {EAGAIN, nullptr},          {EINTR, nullptr},           {ECONNREFUSED, "WSAECONNREFUSED"},
        {EMSGSIZE, "WSAEMSGSIZE"},  {EBADF, "WSAEBADF"},        {ENETUNREACH, "WSAENETUNREACH"},
        {ENOMEM, "WSA_NOT_ENOUGH_MEMORY"},
        {ENOENT, "2"}, // no counterpart: the errno in decimal, not the table's row 2
        {ENXIO, "6"},  // nor the table's row 6
    };
    for (const auto& c : cases) {
        // net_error_name takes its input from errno, so nothing may run between this line and the
        // call.
        errno = c.value;
        net_error_name();
        if (!c.name) {
            EXPECT_EQ(net_sockets.last_error, nullptr) << c.value;
        } else {
            EXPECT_STREQ(net_sockets.last_error, c.name) << c.value;
        }
    }
}

// Gives each test a bound server and a client socket that the server already knows.
class socket_layer : public ::testing::Test {
protected:
    test_server server;
    // Stays -1 until the socket opens, so TearDown, which also runs after a failed SetUp, has
    // nothing to close in that case.
    int client = -1;
    net_address server_address;

    void SetUp() override
    {
        ASSERT_TRUE(server.ok());
        client = net_open_udp_socket();
        ASSERT_GE(client, 0);
        ASSERT_EQ(net_resolve_address(&server_address, server.address_text().c_str(), 19800), 1);
        // The server sends to whoever it heard from first. Without this greeting it has no client,
        // and each server.send in the tests would return false.
        ASSERT_EQ(net_send_to(client, "hi", 2, &server_address), 2);
        test_datagram d;
        ASSERT_TRUE(server.receive(&d));
        EXPECT_EQ(d.bytes, (std::vector<unsigned char>{'h', 'i'}));
    }
    void TearDown() override
    {
        if (client >= 0)
            net_close_socket(client);
    }
};

TEST_F(socket_layer, an_empty_poll_fails_quietly)
{
    unsigned char buffer[1024];
    net_address from;
    net_sockets.last_error = "stale";
    // Nothing was sent, so the call has to return at once; an empty queue gives -1 but leaves no
    // error text.
    EXPECT_EQ(net_receive_from(client, buffer, 1023, &from), -1);
    EXPECT_EQ(net_sockets.last_error, nullptr);
}

TEST_F(socket_layer, a_datagram_arrives_whole_with_its_sender)
{
    ASSERT_TRUE(server.send({4, 5, 6}));
    // Receiving doesn't wait, so the test first lets the datagram arrive.
    ASSERT_TRUE(wait_readable(client, 1000));
    unsigned char buffer[1024];
    net_address from;
    ASSERT_EQ(net_receive_from(client, buffer, 1023, &from), 3);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(buffer[2], 6);
    EXPECT_EQ(from.length, 16);
    EXPECT_TRUE(net_same_endpoint(&from, &server_address));
    EXPECT_EQ(net_address_port(&from), server.port());
}

TEST_F(socket_layer, a_datagram_longer_than_the_buffer_fails_and_is_lost)
{
    // The first datagram is one byte over the 1023 offered below, the second fits exactly.
    ASSERT_TRUE(server.send(std::vector<unsigned char>(1024, 'x')));
    ASSERT_TRUE(server.send(std::vector<unsigned char>(1023, 'y')));
    ASSERT_TRUE(wait_readable(client, 1000));
    unsigned char buffer[1024] = {};
    net_address from;
    EXPECT_EQ(net_receive_from(client, buffer, 1023, &from), -1);
    EXPECT_STREQ(net_sockets.last_error, "WSAEMSGSIZE");
    // The long one is gone; the next is whole.
    ASSERT_TRUE(wait_readable(client, 1000));
    EXPECT_EQ(net_receive_from(client, buffer, 1023, &from), 1023);
    EXPECT_EQ(buffer[0], 'y');
    EXPECT_EQ(buffer[1022], 'y');
    // The byte behind the offered 1023 keeps its initial zero, so neither receive wrote past its
    // limit.
    EXPECT_EQ(buffer[1023], 0);
}

TEST_F(socket_layer, a_failed_send_names_its_error)
{
    net_address nowhere = server_address;
    // The first two bytes hold the family, low byte first, so they now read 0x7fff.
    nowhere.area[0] = 0xff; // an address family no socket has
    nowhere.area[1] = 0x7f;
    EXPECT_EQ(net_send_to(client, "x", 1, &nowhere), -1);
    EXPECT_STREQ(net_sockets.last_error, "WSAEAFNOSUPPORT");
}

} // namespace

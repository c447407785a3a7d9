// The bottom of the network client: one non-blocking IPv4 UDP socket, the
// server name turned into an address, single datagrams sent and received,
// and the last socket error as a printable name.
//
// The socket error names are the protocol's own symbols (WSAECONNRESET and
// so on), so that what the console shows reads the same everywhere; the
// operating system's errno is mapped onto those codes. Two outcomes give no
// name at all: a call that would block (the normal result of polling an
// empty socket) and an interrupted call. After a failure a null name means
// there is nothing worth reporting.
//
// Module state: whether the layer has been started and the last error name.
// The socket itself belongs to the client state (net_client.h).
#pragma once
#include <cstddef>
#include <cstdint>

// A socket address: the server's (kept by the client) or the sender of a
// received datagram. The area holds the IPv4 socket address at its start:
// family (16-bit, 2), port (16-bit, network byte order), the address (4
// bytes, network order) and 8 zero bytes; the rest of the area is zero.
struct net_address {
    int32_t length; // 16 for an IPv4 address
    alignas(8) unsigned char area[128];
};

const int32_t net_default_port = 19800;

struct net_socket_state {
    int32_t started;          // 1 from the first resolve or socket open to net_cleanup
    const char* last_error;   // the name of the last socket error, or null
    char error_code_text[64]; // the decimal text of a code without a name
};
extern net_socket_state net_sockets;

// Marks the layer started (POSIX sockets need no start-up of their own).
void net_startup();
// Clears the started flag; called once at shutdown.
void net_cleanup();

// Splits "host" or "host:port" at the last ':'. Returns the port (the low 16
// bits of the number after the colon) and sets *host_length to the length of
// the host part. When there is no colon, or no number follows it, the whole
// text is the host and the port is `default_port`.
int32_t net_split_address(const char* text, int32_t default_port, size_t* host_length);

// Fills `address` (IPv4, family 2) from "host" or "host:port" and the
// default port. 1 on success; 0 when the host does not resolve or the
// working copy of the text cannot be allocated.
int net_resolve_address(net_address* address, const char* text, int32_t default_port);

// Opens a non-blocking IPv4 datagram socket; -1 with the error name set on
// failure.
int net_open_udp_socket();
void net_close_socket(int socket);

// Sends one datagram to `address`; the byte count, or -1 with the error name
// set.
int net_send_to(int socket, const void* data, int32_t length, const net_address* address);

// Receives one datagram of at most `size` bytes and its sender. Returns its
// length, or -1 with the error name set: no name when nothing is waiting, and
// WSAEMSGSIZE when the datagram was longer than `size` (it is then lost).
int net_receive_from(int socket, void* buffer, int32_t size, net_address* address);

// Sets the last error name from errno.
void net_error_name();
// Sets the last error name for a socket error code: its symbol, none for
// 10004 and 10035, the decimal code in error_code_text for any other.
void net_set_error_code(int32_t code);
// The socket error code that errno `value` stands for, or -1 when it has no
// counterpart (its decimal errno is then the name).
int32_t net_socket_error_code(int value);

// 1 when both addresses name the same IPv4 address and port.
int net_same_endpoint(const net_address* a, const net_address* b);
// The port and the IPv4 address of an address, in host byte order
// (127.0.0.1 is 0x7f000001).
uint16_t net_address_port(const net_address* address);
uint32_t net_address_ipv4(const net_address* address);

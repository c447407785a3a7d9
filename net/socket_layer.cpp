// The UDP socket layer over POSIX sockets, with the socket error names.
#include "net/socket_layer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Wraps non-blocking IPv4 UDP sockets: resolve an address, open, send, receive and close.
// Resolving, opening, sending and receiving each clear net_sockets.last_error first, and a failed
// socket call then leaves a name there. That name is found in two steps, from errno to a Winsock
// code and from the code to its text. Interrupted and would-block leave last_error null, which is
// how a caller tells "nothing to do now" from a real failure. A code without a name is printed
// into the shared error_code_text, so the next such error overwrites it.
net_socket_state net_sockets = {};

// net_same_endpoint compares by byte position and net_resolve_address stores this size as the
// length, so both rest on the layout.
static_assert(sizeof(sockaddr_in) == 16, "an IPv4 socket address is 16 bytes");
static_assert(sizeof(net_address::area) >= sizeof(sockaddr_storage), "the area holds any socket address");

// These are compared after the errno translation, so they must equal the codes in errno_codes.
const int32_t code_interrupted = 10004;
const int32_t code_would_block = 10035;
const int32_t code_message_size = 10040;

struct error_row {
    int32_t code;
    const char* name;
};

// 10004 and 10035 have no row because net_set_error_code returns before the search for them.
static const error_row error_names[] = {
    {6, "WSA_INVALID_HANDLE"},
    {8, "WSA_NOT_ENOUGH_MEMORY"},
    {87, "WSA_INVALID_PARAMETER"},
    {995, "WSA_OPERATION_ABORTED"},
    {996, "WSA_IO_INCOMPLETE"},
    {997, "WSA_IO_PENDING"},
    {10009, "WSAEBADF"},
    {10013, "WSAEACCES"},
    {10014, "WSAEFAULT"},
    {10022, "WSAEINVAL"},
    {10024, "WSAEMFILE"},
    {10036, "WSAEINPROGRESS"},
    {10037, "WSAEALREADY"},
    {10038, "WSAENOTSOCK"},
    {10039, "WSAEDESTADDRREQ"},
    {10040, "WSAEMSGSIZE"},
    {10041, "WSAEPROTOTYPE"},
    {10042, "WSAENOPROTOOPT"},
    {10043, "WSAEPROTONOSUPPORT"},
    {10044, "WSAESOCKTNOSUPPORT"},
    {10045, "WSAEOPNOTSUPP"},
    {10046, "WSAEPFNOSUPPORT"},
    {10047, "WSAEAFNOSUPPORT"},
    {10048, "WSAEADDRINUSE"},
    {10049, "WSAEADDRNOTAVAIL"},
    {10050, "WSAENETDOWN"},
    {10051, "WSAENETUNREACH"},
    {10052, "WSAENETRESET"},
    {10053, "WSAECONNABORTED"},
    {10054, "WSAECONNRESET"},
    {10055, "WSAENOBUFS"},
    {10056, "WSAEISCONN"},
    {10057, "WSAENOTCONN"},
    {10058, "WSAESHUTDOWN"},
    {10059, "WSAETOOMANYREFS"},
    {10060, "WSAETIMEDOUT"},
    {10061, "WSAECONNREFUSED"},
    {10062, "WSAELOOP"},
    {10063, "WSAENAMETOOLONG"},
    {10064, "WSAEHOSTDOWN"},
    {10065, "WSAEHOSTUNREACH"},
    {10066, "WSAENOTEMPTY"},
    {10067, "WSAEPROCLIM"},
    {10068, "WSAEUSERS"},
    {10069, "WSAEDQUOT"},
    {10070, "WSAESTALE"},
    {10071, "WSAEREMOTE"},
    {10091, "WSASYSNOTREADY"},
    {10092, "WSAVERNOTSUPPORTED"},
    {10093, "WSANOTINITIALISED"},
    {10101, "WSAEDISCON"},
    {10102, "WSAENOMORE"},
    {10103, "WSAECANCELLED"},
    {10104, "WSAEINVALIDPROCTABLE"},
    {10105, "WSAEINVALIDPROVIDER"},
    {10106, "WSAEPROVIDERFAILEDINIT"},
    {10107, "WSASYSCALLFAILURE"},
    {10108, "WSASERVICE_NOT_FOUND"},
    {10109, "WSATYPE_NOT_FOUND"},
    {10110, "WSA_E_NO_MORE"},
    {10111, "WSA_E_CANCELLED"},
    {10112, "WSAEREFUSED"},
    {11001, "WSAHOST_NOT_FOUND"},
    {11002, "WSATRY_AGAIN"},
    {11003, "WSANO_RECOVERY"},
    {11004, "WSANO_DATA"},
    {11005, "WSA_QOS_RECEIVERS"},
    {11006, "WSA_QOS_SENDERS"},
    {11007, "WSA_QOS_NO_SENDERS"},
    {11008, "WSA_QOS_NO_RECEIVERS"},
    {11009, "WSA_QOS_REQUEST_CONFIRMED"},
    {11010, "WSA_QOS_ADMISSION_FAILURE"},
    {11011, "WSA_QOS_POLICY_FAILURE"},
    {11012, "WSA_QOS_BAD_STYLE"},
    {11013, "WSA_QOS_BAD_OBJECT"},
    {11014, "WSA_QOS_TRAFFIC_CTRL_ERROR"},
    {11015, "WSA_QOS_GENERIC_ERROR"},
    {11016, "WSA_QOS_ESERVICETYPE"},
    {11017, "WSA_QOS_EFLOWSPEC"},
    {11018, "WSA_QOS_EPROVSPECBUF"},
    {11019, "WSA_QOS_EFILTERSTYLE"},
    {11020, "WSA_QOS_EFILTERTYPE"},
    {11021, "WSA_QOS_EFILTERCOUNT"},
    {11022, "WSA_QOS_EOBJLENGTH"},
    {11023, "WSA_QOS_EFLOWCOUNT"},
    {11024, "WSA_QOS_EUNKNOWNPSOBJ"},
    {11025, "WSA_QOS_EPOLICYOBJ"},
    {11026, "WSA_QOS_EFLOWDESC"},
    {11027, "WSA_QOS_EPSFLOWSPEC"},
    {11028, "WSA_QOS_EPSFILTERSPEC"},
    {11029, "WSA_QOS_ESDMODEOBJ"},
    {11030, "WSA_QOS_ESHAPERATEOBJ"},
    {11031, "WSA_QOS_RESERVED_PETYPE"},
};

// errno values and the socket error codes they stand for.
static const struct {
    int value;
    int32_t code;
} errno_codes[] = {
    {EINTR, 10004},        {EAGAIN, 10035},          {EWOULDBLOCK, 10035},   {ENOMEM, 8},
    {EBADF, 10009},        {EACCES, 10013},          {EFAULT, 10014},        {EINVAL, 10022},
    {EMFILE, 10024},       {EINPROGRESS, 10036},     {EALREADY, 10037},      {ENOTSOCK, 10038},
    {EDESTADDRREQ, 10039}, {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},    {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045}, {EPFNOSUPPORT, 10046},
    {EAFNOSUPPORT, 10047}, {EADDRINUSE, 10048},      {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},
    {ENETUNREACH, 10051},  {ENETRESET, 10052},       {ECONNABORTED, 10053},  {ECONNRESET, 10054},
    {ENOBUFS, 10055},      {EISCONN, 10056},         {ENOTCONN, 10057},      {ESHUTDOWN, 10058},
    {ETOOMANYREFS, 10059}, {ETIMEDOUT, 10060},       {ECONNREFUSED, 10061},  {ELOOP, 10062},
    {ENAMETOOLONG, 10063}, {EHOSTDOWN, 10064},       {EHOSTUNREACH, 10065},  {ENOTEMPTY, 10066},
    {EUSERS, 10068},       {EDQUOT, 10069},          {ESTALE, 10070},        {EREMOTE, 10071},
};

// POSIX sockets need no library start-up, so only the flag is set. Resolving and opening call this
// themselves when it is still 0.
void net_startup()
{
    net_sockets.started = 1;
}

// Clears the flag only; sockets that are still open stay open and remain the caller's to close.
void net_cleanup()
{
    net_sockets.started = 0;
}

int32_t net_socket_error_code(int value)
{
    // The first match wins. EAGAIN and EWOULDBLOCK may be the same number, which does no harm as
    // both rows give 10035. The -1 for an unlisted errno cannot be mistaken for a code, since the
    // codes are positive.
    for (const auto& row : errno_codes)
        if (row.value == value)
            return row.code;
    return -1;
}

void net_set_error_code(int32_t code)
{
    if (code == code_interrupted || code == code_would_block) {
        net_sockets.last_error = nullptr;
        return;
    }
    for (const error_row& row : error_names) {
        if (row.code == code) {
            net_sockets.last_error = row.name;
            return;
        }
    }
    // The number goes into a member buffer, not a local one, because last_error still points at it
    // after the return.
    snprintf(net_sockets.error_code_text, sizeof net_sockets.error_code_text, "%d", code);
    net_sockets.last_error = net_sockets.error_code_text;
}

void net_error_name()
{
    // errno is copied at once, since a later library call may change it.
    const int value = errno;
    const int32_t code = net_socket_error_code(value);
    if (code >= 0) {
        net_set_error_code(code);
        return;
    }
    // With no code to show, the errno number itself becomes the text: EPIPE, which has no row,
    // reads "32" on Linux.
    snprintf(net_sockets.error_code_text, sizeof net_sockets.error_code_text, "%d", value);
    net_sockets.last_error = net_sockets.error_code_text;
}

// Returns the port and gives the host's length without changing the text. "host:54200" gives
// length 4 and port 54200. "host" and "host:abc" give the default port and the length of the whole
// text, so in the second case the colon stays part of the host.
int32_t net_split_address(const char* text, int32_t default_port, size_t* host_length)
{
    *host_length = strlen(text);
    const char* colon = strrchr(text, ':');
    if (!colon)
        return default_port;

    // A decimal number as "%d" reads it: blanks, a sign, digits. It is kept
    // modulo 2^32, which leaves its low 16 bits right however long it is.
    const char* p = colon + 1;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        p++;
    int negative = 0;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return default_port;
    uint32_t value = 0;
    // Unsigned arithmetic wraps where a signed overflow would be undefined. Reading stops at the
    // first character that is no digit, so "80x" gives 80.
    for (; *p >= '0' && *p <= '9'; p++)
        value = value * 10u + (uint32_t)(*p - '0');
    if (negative)
        value = 0u - value;

    *host_length = (size_t)(colon - text);
    // Out-of-range numbers wrap into 16 bits: "65537" gives 1 and "-1" gives 65535.
    return (int32_t)(value & 0xffffu);
}

// Returns 1 with the area filled, or 0 with the area all zero. A failed lookup leaves last_error
// null, so only the return value tells of it. The lookup may wait for a name server, unlike sends
// and receives on the non-blocking socket.
int net_resolve_address(net_address* address, const char* text, int32_t default_port)
{
    if (!net_sockets.started)
        net_startup();
    memset(address, 0, sizeof *address);
    address->length = (int32_t)sizeof(sockaddr_in);
    net_sockets.last_error = nullptr;

    size_t host_length = 0;
    const int32_t port = net_split_address(text, default_port, &host_length);
    // getaddrinfo wants a NUL-terminated host, and in the text the host may be followed by
    // ":port".
    char* host = (char*)malloc(host_length + 1);
    if (!host)
        return 0;
    memcpy(host, text, host_length);
    host[host_length] = 0;

    sockaddr_in ipv4 = {};
    ipv4.sin_family = AF_INET;
    ipv4.sin_port = htons((uint16_t)(port & 0xffff));

    addrinfo hints = {};
    // The address layout used here is IPv4 only. Naming the socket type as well avoids the same
    // address coming back once per type.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* answer = nullptr;
    const int failed = getaddrinfo(host, nullptr, &hints, &answer);
    free(host);
    if (failed || !answer)
        return 0;

    int found = 0;
    for (const addrinfo* a = answer; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in first;
            // Copied out, as the list is freed before the result is used. Only the IP address is
            // taken from it; no service was asked for, so the port comes from the text or the
            // default.
            memcpy(&first, a->ai_addr, sizeof first);
            ipv4.sin_addr = first.sin_addr;
            found = 1;
            break;
        }
    }
    freeaddrinfo(answer);
    if (!found)
        return 0;
    memcpy(address->area, &ipv4, sizeof ipv4);
    return 1;
}

int net_open_udp_socket()
{
    if (!net_sockets.started)
        net_startup();
    net_sockets.last_error = nullptr;
    // SOCK_CLOEXEC keeps the socket from being inherited by a program started with exec.
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        net_error_name();
        return -1;
    }
    const int flags = fcntl(s, F_GETFL, 0);
    // The flags already set are kept and O_NONBLOCK is added. Without it, a receive with nothing
    // waiting would stop the caller; with it the call returns -1 and last_error stays null.
    if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0) {
        // The error is named before close, which may itself change errno.
        net_error_name();
        close(s);
        return -1;
    }
    return s;
}

void net_close_socket(int socket)
{
    close(socket);
}

int net_send_to(int socket, const void* data, int32_t length, const net_address* address)
{
    net_sockets.last_error = nullptr;
    socklen_t address_length = (socklen_t)address->length;
    // A length outside the area would make sendto read past it, so the plain IPv4 size is used
    // instead.
    if (address->length < 0 || (size_t)address->length > sizeof address->area)
        address_length = (socklen_t)sizeof(sockaddr_in);
    // A negative length would become a huge size_t in the cast; it is sent as an empty datagram
    // instead.
    const ssize_t sent = sendto(socket, data, (size_t)(length < 0 ? 0 : length), 0,
                                (const sockaddr*)address->area, address_length);
    if (sent < 0) {
        net_error_name();
        return -1;
    }
    return (int)sent;
}

// Returns the datagram's length, where 0 is an empty datagram and not a closed connection, or -1.
// The sender's address length is updated only on success, while the area is cleared in any case.
int net_receive_from(int socket, void* buffer, int32_t size, net_address* address)
{
    net_sockets.last_error = nullptr;
    memset(address->area, 0, sizeof address->area);
    socklen_t address_length = (socklen_t)sizeof(sockaddr_in);
    // MSG_TRUNC makes the call return the datagram's real length, so that a
    // datagram too long for the buffer fails instead of arriving cut short.
    const ssize_t got = recvfrom(socket, buffer, (size_t)(size < 0 ? 0 : size), MSG_TRUNC,
                                 (sockaddr*)address->area, &address_length);
    if (got < 0) {
        net_error_name();
        return -1;
    }
    // A datagram of 1500 bytes with a buffer of 1024 gives got = 1500, so the call fails with
    // "WSAEMSGSIZE". The datagram has been taken off the queue by then and cannot be read again.
    if (got > size) {
        net_set_error_code(code_message_size);
        return -1;
    }
    address->length = (int32_t)address_length;
    return (int)got;
}

// Family and trailing padding are left out, so differences there do not matter. Both sides are in
// network byte order and need no conversion.
int net_same_endpoint(const net_address* a, const net_address* b)
{
    // Port and IPv4 address: bytes 2 to 7 of the socket address.
    return memcmp(a->area + 2, b->area + 2, 6) == 0;
}

uint16_t net_address_port(const net_address* address)
{
    sockaddr_in ipv4;
    // Copied into a real sockaddr_in rather than read through a cast pointer, so the alignment of
    // the area does not matter.
    memcpy(&ipv4, address->area, sizeof ipv4);
    return ntohs(ipv4.sin_port);
}

uint32_t net_address_ipv4(const net_address* address)
{
    sockaddr_in ipv4;
    memcpy(&ipv4, address->area, sizeof ipv4);
    return ntohl(ipv4.sin_addr.s_addr);
}

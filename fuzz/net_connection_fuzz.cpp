// Feeds arbitrary server datagrams to a connected client's handlers, with a
// network step after each: nothing may crash or hang, and whatever arrives
// the client's record stays sound (own slot 0..160, grid position 0..160,
// a known state, the last listed slot 0..160, no grid codes but 0, 1 and 5).
// The client's socket talks to a loopback sink that is drained as it goes.
//
// Input: a first byte choosing the state to start in, then records of a
// 2-byte little-endian length (modulo 1024) followed by that many bytes;
// each record is one datagram (its first byte the kind).
#include <arpa/inet.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "frontend/main_loop.h"
#include "frontend/stock_shape_check.h"
#include "fuzz/net_peer.h"
#include "net/connection.h"
#include "net/datagram_intake.h"
#include "net/net_client.h"
#include "net/net_install.h"
#include "net/socket_layer.h"
#include "race/track_list.h"

static int sink = -1;
static char sink_text[64];
static char fuzz_folder[] = "tracks/fuzz";
static char* fuzz_folders[1] = {fuzz_folder};
static char fuzz_title[] = "Fuzz";
static char* fuzz_titles[1] = {fuzz_title};

static void set_up()
{
    sink = open_loopback_peer(sink_text, sizeof sink_text);
    net_install();
    stock_shapes_match = 1;
    track_list.folders = fuzz_folders;
    track_list.titles = fuzz_titles;
    track_list.count = 1;
}

static void check_record()
{
    const net_client_state& c = net_client;
    if (c.own_slot < 0 || c.own_slot > 160 || c.grid_position < 0 || c.grid_position > 160 ||
        c.last_listed_slot < 0 || c.last_listed_slot > 160)
        abort();
    switch (c.state) {
    case 0: case 3: case 5: case 7: case 9: case 11: case 14: case 15:
        break;
    default:
        abort();
    }
    for (int s = 0; s < 160; s++)
        if (c.server_grid[s] != 0 && c.server_grid[s] != 1 && c.server_grid[s] != 5)
            abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 16)
        return 0;
    if (sink < 0)
        set_up();
    static const int32_t states[8] = {0, 3, 5, 7, 9, 11, 14, 15};
    running_time = 10.0;
    net_reset();
    net_set_connect_target(sink_text);
    net_tic(); // contacts: the socket opens, the hello goes out
    if (!net_connected())
        abort();
    net_client.state = states[data[0] & 7];
    net_client.own_slot = (data[0] >> 3) % 161;
    net_client.race_id = 0;

    size_t at = 1;
    for (int n = 0; n < 48 && at + 2 <= size; n++) {
        size_t length = (size_t)(data[at] | data[at + 1] << 8) % 1024;
        at += 2;
        if (length > size - at)
            length = size - at;
        unsigned char datagram[net_buffer_size];
        memcpy(datagram, data + at, length);
        at += length;
        if (length == 0 || length > (size_t)net_datagram_limit || !net_connected())
            continue;
        const int kind = datagram[0];
        if (kind <= net_highest_kind && net_kind_handlers[kind])
            net_kind_handlers[kind](datagram, (int32_t)length);
        check_record();
        running_time += 1.0 / 128;
        net_tic();
        check_record();
        drain_socket(sink);
    }
    net_reset();
    drain_socket(sink);
    return 0;
}

// Feeds arbitrary server reliable messages and server text commands to the
// client, with an upload step after each: nothing may crash, hang or grow
// without bound, and whatever arrives the state the commands set stays
// sound (knock-out entries 0..460800, finite off-course values, a redirect
// host of at most 127 characters without trailing white space, client
// messages within their 480 bytes). Riders sit in slots 1, 2 and 3; the own
// slot is 2.
//
// Input: a first byte whose bit 0 opens the client's socket (to a loopback
// sink) and whose bits 1-3 pick the race id; then records of a 2-byte
// little-endian length (modulo 1024) and that many bytes. A record whose
// first byte is even is a reliable message (the rest: sub-kind and
// payload); one whose first byte is odd is a text command (the rest).
#include <arpa/inet.h>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bike/knockout_table.h"
#include "bike/race_shared.h"
#include "bike/rider_slot.h"
#include "core/array.h"
#include "frontend/main_loop.h"
#include "fuzz/net_peer.h"
#include "net/net_client.h"
#include "net/reliable_channel.h"
#include "net/server_messages.h"
#include "net/socket_layer.h"
#include "race/race_state.h"
#include "terrain/erode_queue.h"

static int sink = -1;
static char sink_text[64];

static void set_up()
{
    sink = open_loopback_peer(sink_text, sizeof sink_text);
    reset_race_shared();
    init_rider_slots();
    for (int s = 1; s <= 3; s++) {
        rider_slots[s].slot = s;
        array_init(&rider_slots[s].gate_tics, sizeof(int32_t), 16);
        race.riders[s] = &rider_slots[s];
        race.slot_kinds[s] = s == 2 ? SLOT_SIMULATED : SLOT_FROM_HISTORY;
    }
}

static void check_state()
{
    for (int32_t k : knockout_table)
        if (k < 0 || k > knockout_limit)
            abort();
    if (!std::isfinite(off_course_bias) || !std::isfinite(off_course_scale))
        abort();
    const size_t n = strnlen(net_client.redirect_host, sizeof net_client.redirect_host);
    if (n >= sizeof net_client.redirect_host || (n > 0 && isspace((unsigned char)net_client.redirect_host[n - 1])))
        abort();
    for (reliable_message* m = net_reliable.outgoing; m; m = m->next)
        if (m->length < reliable_header_bytes + 1 || m->length > reliable_message_limit)
            abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 16)
        return 0;
    if (sink < 0)
        set_up();
    running_time = 10.0;
    if (data[0] & 1)
        open_client_toward(sink_text);
    net_client.own_slot = 2;
    net_client.race_id = (data[0] >> 1) & 7;
    for (int s = 1; s <= 3; s++) {
        rider_slots[s].gate_tics.count = 0;
        rider_slots[s].gates_passed = 0;
    }

    size_t at = 1;
    for (int n = 0; n < 48 && at + 2 <= size; n++) {
        size_t length = (size_t)(data[at] | data[at + 1] << 8) % 1024;
        at += 2;
        if (length > size - at)
            length = size - at;
        const uint8_t* record = data + at;
        at += length;
        if (length == 0)
            continue;
        if (record[0] % 2 == 0) {
            // [17][sequence][sub-kind][payload], at most 1023 bytes.
            unsigned char datagram[net_buffer_size];
            size_t body = length - 1 < (size_t)net_datagram_limit - 5 ? length - 1 : (size_t)net_datagram_limit - 5;
            datagram[0] = 17;
            memset(datagram + 1, 0, 4);
            memcpy(datagram + 5, record + 1, body);
            handle_message_packet(datagram, (int32_t)(5 + body));
        } else {
            char text[1024];
            memcpy(text, record + 1, length - 1);
            text[length - 1] = 0;
            run_server_command(text);
        }
        check_state();
        running_time += 0.25;
        net_upload_step();
        report_setup_changes();
        check_state();
    }
    net_reset_server_messages();
    net_reset_reliable();
    erosion_queue_reset();
    if (net_client.socket >= 0)
        net_close_socket(net_client.socket);
    net_client.socket = -1;
    net_client.redirect_host[0] = 0;
    net_client.redirect_due = 0.0;
    drain_socket(sink);
    return 0;
}

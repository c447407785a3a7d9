// What the client does with each server reliable message, and the client's own messages.
#include "net/server_messages.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bike/race_shared.h"
#include "core/console.h"
#include "core/vfs.h"
#include "frontend/rider_setup.h"
#include "net/net_client.h"
#include "net/reliable_channel.h"
#include "net/wire.h"
#include "race/demo_file.h"
#include "race/demo_record.h"
#include "race/track_script_calls.h"
#include "race/race_state.h"
#include "race/rider_timing.h"
#include "race/standings.h"
#include "terrain/erode_queue.h"
#include "terrain/erosion_send.h"

namespace {

// Incoming datagrams are closed with a NUL, switched on their sub-kind byte and handed to one
// handler per kind, which applies them to the race, the console or the script. Chat, erosion
// records and script text are also copied into the demo. Outgoing messages are built in stack
// buffers and passed to net_queue_reliable. Gate times, erosion and script text carry the race id
// both ways, so that a message from another race is not applied to this one. Terrain wear enters
// through the erosion_network_sender hook, which server_messages_install points at
// net_send_erosion_record.
const int32_t gate_entry_bytes = 12;
const int32_t script_text_limit = 128;

void take_chat(const char* text)
{
    console_print(text);
    write_demo_record(DEMO_BLOCK_CHAT, text, (int32_t)strlen(text));
}

// [race id][count n][n x (slot, crossing, tic)]: other riders' crossings.
void take_gate_times(const unsigned char* payload, int32_t bytes)
{
    // Both header words are read here, so the 8 bytes must be known to be there first.
    if (bytes < 8 || wire_i32(payload) != net_client.race_id)
        return;
    const int32_t count = wire_i32(payload + 4);
    const int32_t fits = (bytes - 8) / gate_entry_bytes;
    // The count is the sender's word and is held to the whole entries present: a payload of 32
    // bytes gives fits = (32 - 8) / 12 = 2, so a count of 5 reads two entries and a negative one
    // reads none.
    const int32_t entries = count < 0 ? 0 : count < fits ? count : fits;
    for (int32_t i = 0; i < entries; i++) {
        const unsigned char* e = payload + 8 + gate_entry_bytes * i;
        const int32_t slot = wire_i32(e);
        const int32_t crossing = wire_i32(e + 4);
        const int32_t tic = wire_i32(e + 8);
        // The range test comes first because the slot indexes race.riders. The own slot is passed
        // over, so the local rider's timing is not replaced by the server's copy.
        if (slot < 0 || slot >= RIDER_SLOTS || slot == net_client.own_slot || !race.riders[slot])
            continue;
        // A crossing no race reaches would grow the rider's list without end.
        if (crossing < 0 || crossing >= MAX_GATE_CROSSINGS)
            continue;
        rider_record_gate_time(race.riders[slot], crossing, tic);
        // Crossings count from 0, so crossing 4 gives the length 5 and the entry just recorded
        // becomes the last.
        rider_truncate_timing(race.riders[slot], crossing + 1);
    }
    if (!race_status.race_finished)
        update_standings();
}

// [race id][erosion record].
void take_erosion(const unsigned char* payload, int32_t bytes)
{
    if (bytes < 4)
        return;
    const uint8_t* record = payload + 4;
    const int32_t length = bytes - 4;
    // Only the local queue depends on the race id; the demo block is written either way, without
    // the id.
    if (wire_i32(payload) == net_client.race_id)
        enqueue_erosion_message(record, length);
    write_demo_record(DEMO_BLOCK_EROSION, record, length);
}

// "race-id message": delivered when the id is this race's and the text's
// first white-space character is a blank; the message is what follows it.
void take_script(const char* text)
{
    int race_id = 0;
    if (sscanf(text, "%d", &race_id) != 1 || race_id != net_client.race_id)
        return;
    const char* p = text;
    // The cast keeps bytes above 127 from reaching isspace as negative values, which it does not
    // accept. "12 go left" ends the loop at the blank and delivers "go left"; "12", a tab and "go"
    // is dropped below.
    while (*p && !isspace((unsigned char)*p))
        p++;
    if (*p != ' ')
        return;
    const char* message = p + 1;
    script_message(message);
    write_demo_record(DEMO_BLOCK_SCRIPT, message, (int32_t)strlen(message));
}

} // namespace

void handle_message_packet(unsigned char* data, int32_t length)
{
    if (length < server_payload_offset || length > net_datagram_limit)
        return;
    // The text handlers read up to a NUL that the datagram need not contain. A message of exactly
    // 6 bytes becomes an empty text.
    data[length] = 0;
    unsigned char* payload = data + server_payload_offset;
    const int32_t bytes = length - server_payload_offset;
    switch (data[5]) {
    case rmsg_chat:
        take_chat((const char*)payload);
        break;
    case rmsg_alive:
        // The 25 counts the characters without the NUL and must change with the text.
        net_queue_reliable(rmsg_alive_reply, "Roger that!  Still alive!", 25);
        break;
    case rmsg_gate_times:
        take_gate_times(payload, bytes);
        break;
    case rmsg_command:
        run_server_command((const char*)payload);
        break;
    case rmsg_erosion:
        take_erosion(payload, bytes);
        break;
    case rmsg_script:
        take_script((const char*)payload);
        break;
    default:
        break;
    }
}

void net_send_setup()
{
    char text[1024];
    rider_identity_text(text, sizeof text);
    net_queue_reliable(rmsg_setup, text, (int32_t)strlen(text));
}

void net_send_alive()
{
    net_queue_reliable(rmsg_alive, "Hello server, I'm still here!", 29);
}

// Sends three words, race id, crossing and tic. Unlike the incoming form it has no count and no
// slot.
void net_send_gate_time(int32_t crossing, int32_t tic)
{
    unsigned char payload[12];
    wire_put_u32(payload, (uint32_t)net_client.race_id);
    wire_put_u32(payload + 4, (uint32_t)crossing);
    wire_put_u32(payload + 8, (uint32_t)tic);
    net_queue_reliable(rmsg_gate_times, payload, (int32_t)sizeof payload);
}

void net_send_erosion_record(const uint8_t* record, int32_t length)
{
    if (!net_socket_open()) {
        enqueue_erosion_message(record, length);
        return;
    }
    // Must come before the copy: the payload array has room for the race id and
    // erosion_record_longest bytes, no more.
    if (length < 0 || length > erosion_record_longest)
        return;
    unsigned char payload[4 + erosion_record_longest];
    wire_put_u32(payload, (uint32_t)net_client.race_id);
    memcpy(payload + 4, record, (size_t)length);
    net_queue_reliable(rmsg_erosion, payload, 4 + length);
}

void script_broadcast_to_server(const char* text)
{
    if (!net_socket_open())
        return;
    // Enough for the longest line: 11 characters of race id, a blank, 128 of text and the NUL make
    // 141 of the 160 bytes.
    char line[32 + script_text_limit];
    const int n = snprintf(line, sizeof line, "%d %.128s", (int)net_client.race_id, text ? text : "");
    // snprintf returns the length the full text would have had, or a negative value on failure, so
    // the result is brought into range before it is used as a byte count.
    net_queue_reliable(rmsg_script, line, n < 0 ? 0 : n < (int)sizeof line ? n : (int)sizeof line - 1);
}

void net_reset_server_messages()
{
    // The file is closed before its pointer is cleared; the null pointer then keeps a second reset
    // from closing it again.
    if (net_client.upload_file)
        vfs_close(net_client.upload_file);
    net_client.upload_file = nullptr;
    net_client.upload_text[0] = 0;
    net_client.upload_ready = 0;
    net_client.upload_next_part_time = 0.0;
    net_client.setup_changed = 0;
    server_disables_arcade = 0;
    off_course_bias = 10.0f;
    off_course_scale = 1.5f;
}

void server_messages_install()
{
    erosion_network_sender = net_send_erosion_record;
}

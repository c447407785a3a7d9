// What the client does with each server datagram of the connection.
#include <cstdio>
#include <cstring>

#include "bike/race_shared.h"
#include "bike/state_history.h"
#include "core/console.h"
#include "core/intern.h"
#include "frontend/main_loop.h"
#include "frontend/menu_items.h"
#include "net/connection.h"
#include "net/datagram_intake.h"
#include "net/net_client.h"
#include "net/redirect_rules.h"
#include "net/slot_descriptions.h"
#include "net/wire.h"
#include "race/race_state.h"
#include "race/rider_history.h"
#include "race/track_digest.h"
#include "race/track_list.h"
#include "race/track_load.h"
#include "terrain/terrain_inputs.h"

namespace {

// Drives the client's side of the connection from the server's datagrams. Accept, track info,
// rider entries and the own entry move it step by step to a loaded track; clock and state
// datagrams then start the racing state and keep tics, pings and rider histories current. Each of
// these handlers first checks length and connection state, and most then check the race number, so
// late or repeated datagrams fall through without effect. net_install_kind_handlers enters the
// handlers in the intake's table, and they share the net_client record.
const int32_t state_entry_bytes = 47;
// Kind byte, race number, server tic, echoed tic and entry count: 1 + 4 + 4 + 4 + 4.
const int32_t state_head_bytes = 17;

// Handlers that test pairs of states ignore bit 1.
int in_pair(int32_t pair)
{
    // States 4 and 6, for instance, both become 4. The pair passed in must itself have bit 1
    // clear, or nothing matches.
    return (net_client.state & ~2) == pair;
}

int race_matches(const unsigned char* data)
{
    return wire_i32(data + 1) == net_client.race_id;
}

// A tic from the server that the race's signed clock can hold.
int usable_tic(uint32_t tic)
{
    return tic <= (uint32_t)INT32_MAX;
}

void own_ping_from_echo(uint32_t echoed)
{
    const int32_t own = net_client.own_slot;
    // The own slot indexes state_histories below, so it has to be a real one.
    if (echoed == 0 || !usable_tic(echoed) || own < 0 || own >= net_no_slot)
        return;
    // Ping is the race clock now minus the echoed tic: 1500 now and 1488 echoed give 12 tics. The
    // subtraction is done in 64 bits so that it cannot overflow.
    const int64_t ping = (int64_t)race.current_tic - (int64_t)echoed;
    state_histories[own].ping = ping < INT32_MIN ? INT32_MIN : ping > INT32_MAX ? INT32_MAX : (int32_t)ping;
}

// The clock update of the clock and state datagrams, then racing.
void follow_clock(uint32_t server_tic)
{
    // A highest tic of 0 means no server tic has been taken yet, so the race clock jumps to the
    // server's. Later datagrams leave it alone and move the estimate instead.
    if (net_client.highest_server_tic == 0)
        race.current_tic = (int32_t)server_tic;
    // Datagrams can arrive out of order; an older tic must not turn the estimate back.
    if (server_tic > net_client.highest_server_tic) {
        net_client.highest_server_tic = server_tic;
        net_client.estimated_server_tic = server_tic;
    }
    if (net_client.state != net_racing) {
        char text[64];
        net_race_description(race_status.race_length, race_status.laps, text, sizeof text);
        console_print(text);
        // The send timer stays: racing sends every tic anyway.
        net_client.state = net_racing;
        net_client.state_since = running_time;
    }
}

// Text from `offset` to the end of the datagram (the intake left room for
// the NUL).
const char* text_at(unsigned char* data, int32_t length, int32_t offset)
{
    // Writes one byte past the datagram. Callers check that length reaches offset, and when the
    // two are equal the text is empty.
    data[length] = 0;
    return (const char*)data + offset;
}

void on_server_full(unsigned char*, int32_t)
{
    console_print("Server is full\n");
}

void on_accept(unsigned char* data, int32_t length)
{
    // A repeated accept arrives after the state has changed and is ignored.
    if (length < 13 || net_client.state != net_contacting)
        return;
    const int32_t slot = wire_i32(data + 1);
    if (slot < 0 || slot >= net_no_slot)
        return;
    net_client.own_slot = slot;
    net_client.cookie = wire_i32(data + 5);
    race_status.local_slot = slot;
    // Slot and cookie are stored before this test, so they are set even when a version mismatch
    // closes the connection.
    if (wire_i32(data + 9) == net_protocol_version) {
        net_enter_state(net_accepted);
    } else {
        console_print("Server version does not match client version\n");
        net_enter_state(net_closing);
    }
}

void on_track_info(unsigned char* data, int32_t length)
{
    // 37 bytes are the kind, four 32-bit fields and the 20-byte digest; the track name fills the
    // rest.
    if (length < 37 || (net_client.state != net_accepted && net_client.state != net_new_race))
        return;
    const int32_t race_id = wire_i32(data + 1);
    // Race number 0 stands for none yet and accepts any race. After a restart the number is
    // already known, and track info for another race is dropped.
    if (net_client.race_id != 0 && net_client.race_id != race_id)
        return;
    net_client.race_id = race_id;
    net_client.race_length = wire_i32(data + 5);
    net_client.laps = wire_i32(data + 9);
    // A new race starts from an empty grid: nobody of the last one stays.
    memset(net_client.server_grid, 0, sizeof net_client.server_grid);
    clear_slot_descriptions();
    // Has to follow the clearing of the grid, which also zeroes entry 160.
    net_client.server_grid[160] = wire_i32(data + 13);
    memcpy(net_client.track_digest, data + 17, 20);
    const char* name = text_at(data, length, 37);
    for (int32_t i = 0; i < track_list.count; i++) {
        if (strcmp(track_list.folders[i], name) == 0) {
            // The name points into the datagram buffer, so an interned copy is kept for later.
            net_client.track_name = intern_string(name);
            net_enter_state(net_track_known);
            reset_slot_histories();
            net_forget_race_progress();
            return;
        }
    }
    char line[200];
    snprintf(line, sizeof line, "Can't find track '%.150s'\n", name);
    console_print(line);
    net_enter_state(net_closing);
}

void on_rider_entry(unsigned char* data, int32_t length)
{
    if (length < 9 || !in_pair(net_track_known) || !race_matches(data))
        return;
    // Read as unsigned, a negative slot becomes a huge number and fails the range test.
    const uint32_t slot = wire_u32(data + 5);
    if (slot >= (uint32_t)net_no_slot)
        return;
    // The server lists riders in ascending slot order; anything at or
    // below the last one taken is a repeat.
    if (net_client.last_listed_slot != net_no_slot && (int32_t)slot <= net_client.last_listed_slot)
        return;
    set_slot_description((int32_t)slot, text_at(data, length, 9));
    // After slot 3 is taken, entries for 0 to 3 are dropped and 7 is accepted. Before the first
    // entry the value is net_no_slot, which lets any slot in.
    net_client.last_listed_slot = (int32_t)slot;
    net_client.server_grid[slot] = 5;
    net_enter_state(net_riders_arriving);
}

void on_own_entry(unsigned char* data, int32_t length)
{
    const int32_t own = net_client.own_slot;
    if (length < 9 || !in_pair(net_track_known) || !race_matches(data) || own < 0 || own >= net_no_slot)
        return;
    const int32_t position = wire_i32(data + 5);
    if (position < 0 || position > WARM_UP_POSITION)
        return;
    // The own slot must be in the grid before the grid is handed to reset_and_load_track below.
    net_client.server_grid[own] = 1;
    set_slot_description(own, text_at(data, length, 9));
    net_client.grid_position = position;
    race_status.grid_position = position;
    race_status.local_slot = own;
    race_status.online = 1;
    reset_and_load_track(net_client.server_grid, 0, record_demo_choice.index, net_client.race_length, net_client.laps,
                         0);
    // Entered before the result is checked; a failed load or a differing track then moves on to
    // closing.
    net_enter_state(net_loaded);
    char line[300];
    // An empty track folder after loading is taken as a failed load.
    if (!track_folder[0]) {
        snprintf(line, sizeof line, "Can't load track '%.150s'\n", net_client.track_name ? net_client.track_name : "");
        console_print(line);
        net_enter_state(net_closing);
    } else if (memcmp(track_digest, net_client.track_digest, 20) != 0) {
        snprintf(line, sizeof line, "Client track modified - does not match server's track (%.100s)\n",
                 net_client.track_name ? net_client.track_name : "");
        console_print(line);
        net_enter_state(net_closing);
    }
}

void on_clock(unsigned char* data, int32_t length)
{
    if (length < 13 || !in_pair(net_loaded) || !race_matches(data))
        return;
    const uint32_t server_tic = wire_u32(data + 5);
    // follow_clock narrows the tic to a signed value, so larger ones are refused first.
    if (!usable_tic(server_tic))
        return;
    own_ping_from_echo(wire_u32(data + 9));
    follow_clock(server_tic);
}

void on_state(unsigned char* data, int32_t length)
{
    if (length < state_head_bytes || !in_pair(net_loaded) || !race_matches(data))
        return;
    const uint32_t server_tic = wire_u32(data + 5);
    if (!usable_tic(server_tic))
        return;
    const uint32_t echoed = wire_u32(data + 9);
    const uint32_t count = wire_u32(data + 13);
    for (uint32_t i = 0; i < count; i++) {
        // The count comes from the datagram and may be anything; 64-bit arithmetic keeps the
        // offset from wrapping.
        const int64_t at = state_head_bytes + (int64_t)i * state_entry_bytes;
        // Checked per entry, so whole entries before a cut are still used. With a count of 2 and
        // 100 bytes, the entry at 17 to 63 is taken, the one at 64 would need 111, and the handler
        // returns without updating the clock.
        if (length < state_head_bytes + state_entry_bytes || at + state_entry_bytes > length) {
            console_print("State packet too small");
            return;
        }
        // An entry holds slot (2 bytes), ping (2), tic (4) and the rider's state from byte 8.
        const unsigned char* entry = data + at;
        const uint16_t slot = wire_u16(entry);
        const uint32_t tic = wire_u32(entry + 4);
        // The slot range is tested first because the slot indexes the arrays after it. Entries no
        // newer than the last one taken are skipped, so history moves forward in time.
        if (slot < net_no_slot && race.slot_kinds[slot] == SLOT_FROM_HISTORY && race.riders[slot] && usable_tic(tic) &&
            tic > (uint32_t)state_histories[slot].last_update) {
            state_histories[slot].last_update = (int32_t)tic;
            state_histories[slot].ping = wire_u16(entry + 2);
            add_state_to_history(slot, entry + 8, (int32_t)tic);
        }
        // Inside the loop, so a state datagram without entries leaves the own ping as it was,
        // though it still updates the clock.
        own_ping_from_echo(echoed);
    }
    follow_clock(server_tic);
}

void on_restart(unsigned char* data, int32_t length)
{
    if (length < 5 || !in_pair(net_loaded))
        return;
    const uint32_t race_id = wire_u32(data + 1);
    // A repeated restart carries a number already taken and does nothing.
    if (race_id > (uint32_t)net_client.race_id) {
        net_client.race_id = (int32_t)race_id;
        // The send timer stays, so the restart goes out within a second.
        net_client.state = net_new_race;
        net_client.state_since = running_time;
    }
}

void on_disconnect(unsigned char*, int32_t)
{
    console_print("Disconnected\n");
    net_reset();
}

void on_refuse(unsigned char* data, int32_t length)
{
    console_print(text_at(data, length, 1));
    net_enter_state(net_closing);
}

void on_redirect(unsigned char* data, int32_t length)
{
    // The nonce ties the redirect to the present contact request; an answer to an earlier one is
    // ignored.
    if (length < 5 || net_client.state != net_contacting || wire_u32(data + 1) != net_client.request_nonce)
        return;
    size_t n = 0;
    // The name ends at a NUL, at the end of the datagram or after 127 characters, whichever comes
    // first.
    while (5 + (int32_t)n < length && n < sizeof net_client.redirect_buffer - 1 && data[5 + n])
        n++;
    memcpy(net_client.redirect_buffer, data + 5, n);
    net_client.redirect_buffer[n] = 0;
    // The reset comes first because it leaves the connect target empty; done afterwards, it would
    // wipe the target set by net_follow_redirect.
    net_reset();
    net_follow_redirect(net_client.redirect_buffer);
}

} // namespace

void net_install_kind_handlers()
{
    // Handlers get the whole datagram with the kind in byte 0, which is why their fields start at
    // offset 1.
    net_kind_handlers[msg_server_full] = on_server_full;
    net_kind_handlers[msg_accept] = on_accept;
    net_kind_handlers[msg_track_info] = on_track_info;
    net_kind_handlers[msg_rider_entry] = on_rider_entry;
    net_kind_handlers[msg_own_entry] = on_own_entry;
    net_kind_handlers[msg_clock] = on_clock;
    net_kind_handlers[msg_state] = on_state;
    net_kind_handlers[msg_restart] = on_restart;
    net_kind_handlers[msg_disconnect] = on_disconnect;
    net_kind_handlers[msg_refuse] = on_refuse;
    net_kind_handlers[msg_redirect] = on_redirect;
}

// The connection state machine against the loopback test server: the
// handshake byte for byte, the refusals and failures, rider entries, state
// datagrams, redirects and the reset.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bike/race_shared.h"
#include "bike/rider_slot.h"
#include "bike/state_history.h"
#include "core/console.h"
#include "frontend/bike_setup_screens.h"
#include "frontend/main_loop.h"
#include "frontend/menu_items.h"
#include "frontend/menus.h"
#include "frontend/multiplayer_screen.h"
#include "frontend/widgets.h"
#include "frontend/rider_setup.h"
#include "frontend/stock_shape_check.h"
#include "frontend/variants.h"
#include "net/connection.h"
#include "net/datagram_intake.h"
#include "net/net_install.h"
#include "net/net_client.h"
#include "net/redirect_rules.h"
#include "net/reliable_channel.h"
#include "net/server_messages.h"
#include "net/slot_descriptions.h"
#include "net/socket_layer.h"
#include "race/race_state.h"
#include "race/track_digest.h"
#include "race/track_list.h"
#include "tests/race/track_home.h"
#include "test_server.h"

namespace {

// Digest for the track infos of tests that never load the track and so never reach the comparison
// with the client's own digest.
const unsigned char no_digest[20] = {};

// Lets expected datagrams be written as plain numbers, the cast sparing each one a narrowing
// conversion to unsigned char.
std::vector<unsigned char> bytes_of(std::initializer_list<int> list)
{
    std::vector<unsigned char> out;
    for (int b : list) out.push_back((unsigned char)b);
    return out;
}

// Runs the real client against a server on the same machine. Time is the global running_time,
// moved only by the tests, so timeouts of many seconds pass in one step. The client, track list
// and console are globals that outlive a test, hence the saving and restoring around each one.
class connection : public ::testing::Test {
protected:
    test_server server;
    // track_list points into these members while a test runs, so TearDown must put the saved list
    // back before the fixture is destroyed.
    char* folder_names[1] = {const_cast<char*>("tracks/test")};
    char* folder_titles[1] = {const_cast<char*>("Test")};
    track_list_record saved_list = {};

    void SetUp() override
    {
        ASSERT_TRUE(server.ok());
        net_reset();
        net_install();
        stock_shapes_match = 1;
        running_time = 10.0;
        net_set_password(nullptr);
        saved_list = track_list;
        track_list.folders = folder_names;
        track_list.titles = folder_titles;
        track_list.count = 1;
        // Has to come after net_reset, which empties the connect target. The next network step
        // then starts the contact.
        net_set_connect_target(server.address_text().c_str());
    }

    void TearDown() override
    {
        net_reset();
        track_list = saved_list;
        for (auto& h : net_kind_handlers) h = nullptr;
        net_message_handler = nullptr;
        net_set_password(nullptr);
        // Several redirect tests end with a count of 1. Left standing, it would make the next
        // test's server count as one reached by redirect, and its password would be withheld.
        net_client.redirect_hops = 0;
        running_time = 0.0;
    }

    // One network step a tic later.
    void step(double seconds = 1.0 / 128)
    {
        // The clock moves first, so the timers inside net_tic see the new time. The default step
        // is one tic, 1/128 second.
        running_time += seconds;
        net_tic();
    }

    // Sends to the client and runs the step that takes it in.
    void deliver(const datagram& d)
    {
        ASSERT_TRUE(server.send(d));
        // Even on loopback a datagram may not be readable at once. Without this wait of up to a
        // second of real time, the step could run before it arrives and the test would check the
        // old state.
        ASSERT_TRUE(wait_readable(net_client.socket, 1000));
        step();
    }

    // Connects and receives the hello (from the client's new socket).
    datagram contact()
    {
        // The client opens a new socket for each connection, so the server must drop the old
        // address and learn the new one from the hello.
        server.forget_client();
        step();
        test_datagram hello;
        // An EXPECT, since the ASSERT macros can only be used in functions returning void.
        EXPECT_TRUE(server.receive(&hello));
        return hello.bytes;
    }

    // What the client sent since the last look, of one kind.
    std::vector<datagram> sent(int kind) { return of_kind(server.receive_all(), kind); }

    // Contacts, is accepted in slot 3 and learns the track of race 9.
    void up_to_track_known()
    {
        contact();
        // Slot 3 and cookie 0x12345678 come back in the client's later datagrams; 6 is the version
        // the client agrees to.
        deliver(make_accept(3, 0x12345678, 6));
        // Race 9 over 3 laps, with the gate dropping at tic 1500.
        deliver(make_track_info(9, 0, 3, 1500, no_digest, "tracks/test"));
        ASSERT_EQ(net_client.state, net_track_known);
        // Throws away the answers sent so far, so that a later sent() sees only what the test
        // itself caused.
        server.receive_all();
    }

    // Looks through the forty newest console lines for one containing the text.
    static bool console_has(const std::string& text)
    {
        for (int k = 1; k <= 40; k++)
            if (std::string(console_line_back(k)).find(text) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(connection, handshake_is_byte_exact_up_to_the_rider_entries)
{
    // Must precede the contact, because the hello already says whether there is a password.
    net_set_password("secret");
    const datagram hello = contact();
    // One kind byte and five 32-bit numbers: 1 + 5 x 4 = 21.
    ASSERT_EQ(hello.size(), 21u);
    EXPECT_EQ(hello[0], 0);
    EXPECT_EQ(read_u32(&hello[1]), 1u); // a password was given
    EXPECT_EQ(read_u32(&hello[5]), 0u);
    EXPECT_EQ(read_u32(&hello[9]), 43u);
    // The nonce ties later messages to this request: the rider info repeats it, and a redirect is
    // obeyed only if it carries it.
    EXPECT_EQ(read_u32(&hello[13]), net_client.request_nonce);
    EXPECT_EQ(read_u32(&hello[17]), 0u);

    deliver(make_accept(3, 0x12345678, 6));
    std::vector<datagram> info = sent(3);
    ASSERT_EQ(info.size(), 1u);
    char identity[1024];
    rider_identity_text(identity, sizeof identity);
    const datagram& d = info[0];
    // The fixed part is the kind byte, five 32-bit numbers and twenty more bytes, 1 + 20 + 20 =
    // 41. The identity fills the rest without a terminator, so its length follows from the
    // datagram's size.
    ASSERT_EQ(d.size(), 41 + strlen(identity));
    EXPECT_EQ(read_u32(&d[1]), 3u);
    EXPECT_EQ(read_u32(&d[5]), 0x12345678u);
    // The proof of "secret" for this cookie, as it stands on the wire.
    EXPECT_EQ(std::vector<unsigned char>(d.begin() + 9, d.begin() + 13), bytes_of({0x5c, 0x87, 0x6f, 0xdc}));
    EXPECT_EQ(read_u32(&d[13]), 0u);
    EXPECT_EQ(read_u32(&d[17]), read_u32(&hello[13]));
    EXPECT_EQ(std::vector<unsigned char>(d.begin() + 21, d.begin() + 41), std::vector<unsigned char>(20, 0));
    EXPECT_EQ(std::string(d.begin() + 41, d.end()), identity);

    deliver(make_track_info(9, 0, 3, 1500, no_digest, "tracks/test"));
    std::vector<datagram> ack = sent(5);
    ASSERT_EQ(ack.size(), 1u);
    // Kind 5, own slot, cookie and race id. Numbers travel low byte first, so 0x12345678 appears
    // as 78 56 34 12.
    EXPECT_EQ(ack[0], bytes_of({5, 3, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 9, 0, 0, 0}));
    // Slots run from 0 to 159; the element after them holds the tic of the gate drop.
    EXPECT_EQ(net_client.server_grid[160], 1500);

    deliver(make_rider_entry(9, 5, "250|@a|@b|@c|@d\n12\nAnna"));
    std::vector<datagram> bike = sent(7);
    ASSERT_EQ(bike.size(), 1u);
    // The answer to a rider entry adds the slot just taken, here 5, after the race id.
    EXPECT_EQ(bike[0], bytes_of({7, 3, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 9, 0, 0, 0, 5, 0, 0, 0}));
    EXPECT_EQ(net_server_grid_code(5), 5);

    // Without news the state's datagram repeats once a second, not sooner.
    step(0.5);
    EXPECT_TRUE(sent(7).empty());
    step(0.6);
    EXPECT_EQ(sent(7).size(), 1u);
}

TEST_F(connection, the_multiplayer_screen_connects_to_the_server_typed_in_and_leaves)
{
    // Clears the target set by the fixture, so that only the text typed into the server field can
    // lead to the test server.
    net_set_connect_target(nullptr);
    set_text_field(&server_field, server.address_text().c_str());
    // Sets screen and item anew on each call, because a press closes the menu. The same button
    // connects when offline and asks to leave when connected.
    const auto press_connect = [] {
        menu_screen = screen_multiplayer;
        menu_item = 1;
        multiplayer_screen_key(32);
    };
    press_connect();
    EXPECT_STREQ(net_client.connect_target, server.address_text().c_str());
    EXPECT_EQ(menu_screen, screen_none);
    const datagram hello = contact();
    EXPECT_EQ(hello.size(), 21u);
    deliver(make_accept(3, 5, 6));
    server.receive_all();
    // Connected: the same button asks the server to let the client go.
    press_connect();
    EXPECT_EQ(net_client.state, net_closing);
    // The request is not answered yet, so the client keeps closing and has sent its disconnect
    // once this second has passed.
    step(1.1);
    EXPECT_EQ(sent(15).size(), 1u);
    deliver(make_disconnect());
    EXPECT_FALSE(net_connected());
    // The main loop's own flag is outside what TearDown restores.
    loop.connect_target = 0;
}

TEST_F(connection, without_a_password_the_proof_is_zero)
{
    const datagram hello = contact();
    // No password shows twice on the wire: as a zero flag in the hello and as a zero proof at
    // offset 9 of the rider info.
    EXPECT_EQ(read_u32(&hello[1]), 0u);
    deliver(make_accept(3, 0x12345678, 6));
    std::vector<datagram> info = sent(3);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(read_u32(&info[0][9]), 0u);
}

TEST_F(connection, version_mismatch_closes_with_one_disconnect_a_second)
{
    contact();
    // Version 5 instead of 6. The slot and cookie are still taken from the accept, since the
    // disconnect needs both to identify the client: 3 and 77 in the bytes below.
    deliver(make_accept(3, 77, 5));
    EXPECT_TRUE(console_has("Server version does not match client version"));
    EXPECT_EQ(net_client.state, net_closing);
    EXPECT_EQ(sent(15), std::vector<datagram>{bytes_of({15, 3, 0, 0, 0, 77, 0, 0, 0})});
    for (int k = 0; k < 64; k++) step(); // half a second
    EXPECT_TRUE(sent(15).empty());
    // 64 + 70 = 134 steps are about 1.05 seconds since the first disconnect, just enough for the
    // second one.
    for (int k = 0; k < 70; k++) step();
    EXPECT_EQ(sent(15).size(), 1u);
    // The server lets the client go.
    deliver(make_disconnect());
    EXPECT_FALSE(net_connected());
    // An empty target keeps the next step from contacting the same server again.
    EXPECT_EQ(net_client.connect_target[0], 0);
}

TEST_F(connection, refused_slots_and_grid_positions_are_ignored)
{
    contact();
    // Valid slots are 0 to 159, and 160 stands for none. Both bad accepts leave the client
    // contacting, able to take the good one that follows.
    deliver(make_accept(160, 1, 6));
    deliver(make_accept(-1, 1, 6));
    EXPECT_EQ(net_client.state, net_contacting);
    EXPECT_EQ(net_client.own_slot, 160);
    deliver(make_accept(3, 1, 6));
    deliver(make_track_info(9, 0, 3, 1500, no_digest, "tracks/test"));
    deliver(make_rider_entry(9, 160, "250\n1\nX"));
    // Positions 161 and -1 are outside the grid; taking either would load the race and leave the
    // track-known state.
    deliver(make_own_entry(9, 161, "250\n1\nMe"));
    deliver(make_own_entry(9, -1, "250\n1\nMe"));
    EXPECT_EQ(net_client.state, net_track_known);
    EXPECT_EQ(net_client.grid_position, 160);
    // Element 160 is left out because it holds the gate drop tic, 1500, from the track info.
    for (int32_t s = 0; s < 161; s++)
        if (s != 160) {
            EXPECT_EQ(net_client.server_grid[s], 0) << s;
        }
}

TEST_F(connection, rider_entries_are_taken_in_ascending_slot_order_only)
{
    up_to_track_known();
    // Slot 7 is taken first, so slot 3 comes too late, and the entry for slot 9 belongs to race 8.
    // The code 5 is the same as for slot 5 in the handshake test, so it does not echo the slot.
    deliver(make_rider_entry(9, 7, "250\n7\nSeven"));
    deliver(make_rider_entry(9, 3, "250\n3\nThree"));
    deliver(make_rider_entry(8, 9, "250\n9\nOther race"));
    EXPECT_EQ(net_server_grid_code(7), 5);
    EXPECT_EQ(net_server_grid_code(3), 0);
    EXPECT_EQ(net_server_grid_code(9), 0);
    server.receive_all();
    step(1.1);
    std::vector<datagram> bike = sent(7);
    ASSERT_EQ(bike.size(), 1u);
    // The repeated answer still names 7: neither refused entry moved the last listed slot.
    EXPECT_EQ(read_u32(&bike[0][13]), 7u);
}

TEST_F(connection, unknown_track_closes)
{
    contact();
    deliver(make_accept(3, 1, 6));
    // Differs from the listed folder only in case, so the lookup must be case-sensitive.
    deliver(make_track_info(9, 0, 3, 1500, no_digest, "tracks/TEST"));
    EXPECT_TRUE(console_has("Can't find track 'tracks/TEST'"));
    EXPECT_EQ(net_client.state, net_closing);
}

TEST_F(connection, a_new_track_info_clears_the_grid_of_the_last_race)
{
    up_to_track_known();
    deliver(make_rider_entry(9, 7, "250\n7\nSeven"));
    // Puts the client straight into the state a restart to race 10 would leave, keeping the test
    // to what the track info does.
    net_client.state = net_new_race;
    net_client.race_id = 10;
    deliver(make_track_info(10, 0, 3, 2000, no_digest, "tracks/test"));
    EXPECT_EQ(net_client.state, net_track_known);
    EXPECT_EQ(net_server_grid_code(7), 0);
    EXPECT_EQ(net_client.server_grid[160], 2000);
    // Back to 160, meaning none listed. Had it stayed at 7, the new race's entries for slots below
    // 7 would be refused as out of order.
    EXPECT_EQ(net_client.last_listed_slot, 160);
    const char *number, *bike, *name;
    net_slot_description(7, &number, &bike, &name);
    EXPECT_STREQ(name, "");
}

// State datagrams while loaded: the riders of slots 5 and 6 are driven from
// history (stand-in records; the handler only asks whether a rider is there).
class state_datagrams : public connection {
protected:
    // The race's rider table points at these while a test runs, so TearDown clears the pointers
    // before the fixture goes away.
    rider_slot stand_in[2];

    void SetUp() override
    {
        connection::SetUp();
        up_to_track_known();
        // Set directly, skipping the track load that normally leads here; the track in the list
        // has no files behind it.
        net_client.state = net_loaded;
        for (int k = 0; k < 2; k++) {
            race.riders[5 + k] = &stand_in[k];
            // Only slots fed from history accept state entries. The client's own slot 3 is left
            // alone, so a test can show that it refuses them.
            race.slot_kinds[5 + k] = SLOT_FROM_HISTORY;
        }
        race.current_tic = 0;
        clear_state_histories();
        // Starting from 0 lets the tests read 0 as "no entry taken".
        for (state_history& h : state_histories) h.last_update = h.ping = 0;
    }
    void TearDown() override
    {
        race.riders[5] = race.riders[6] = nullptr;
        race.slot_kinds[5] = race.slot_kinds[6] = SLOT_SIMULATED;
        clear_state_histories();
        connection::TearDown();
    }

    // Ping is fixed at 12 and the whole frame is filled with one byte, so a stored frame tells
    // which entry it came from.
    static state_entry entry(uint16_t slot, uint32_t tic, unsigned char fill)
    {
        state_entry e = {slot, 12, tic, {}};
        memset(e.frame, fill, sizeof e.frame);
        return e;
    }
};

TEST_F(state_datagrams, a_short_datagram_applies_the_entries_it_holds)
{
    datagram d = make_state(9, 500, 0, 3, {entry(5, 400, 1), entry(6, 400, 2), entry(5, 401, 3)});
    // Cuts into the third entry. Slot 5 therefore keeps tic 400 from the first entry and never
    // sees 401.
    d.resize(d.size() - 47);
    deliver(d);
    EXPECT_TRUE(console_has("State packet too small"));
    EXPECT_EQ(state_histories[5].last_update, 400);
    EXPECT_EQ(state_histories[6].last_update, 400);
    EXPECT_EQ(state_histories[6].ping, 12);
    // No clock update: still loaded, the game clock untouched.
    EXPECT_EQ(net_client.state, net_loaded);
    // The header said tic 500, but a damaged datagram may not move the clock, even though its
    // complete entries count.
    EXPECT_EQ(net_client.highest_server_tic, 0u);
}

TEST_F(state_datagrams, entries_go_to_history_only_when_newer_and_remote)
{
    race.current_tic = 0;
    // The client is still loaded, so this datagram does two jobs: its clock starts the race and
    // its entries fill the histories.
    deliver(make_state(9, 500, 0, 3, {entry(5, 400, 1), entry(3, 400, 2), entry(6, 300, 3)}));
    EXPECT_EQ(net_client.state, net_racing);
    EXPECT_EQ(race.current_tic, 500); // the first clock sets the game tic
    // Slot 5 goes back from 400 to 390 and is skipped, slot 6 goes forward from 300 to 310 and is
    // taken, and slot 200 does not exist. One bad entry must not stop the others.
    deliver(make_state(9, 520, 0, 3, {entry(5, 390, 4), entry(6, 310, 5), entry(200, 999, 6)}));
    EXPECT_EQ(state_histories[5].last_update, 400); // older entry skipped
    EXPECT_EQ(state_histories[6].last_update, 310);
    EXPECT_EQ(state_histories[3].last_update, 0); // own slot: simulated here
    const state_history& h = state_histories[6];
    EXPECT_EQ(h.tics[h.newest], 310);
    // The fill byte 5 shows that the newest frame came from the second datagram, not from the
    // first one's 3.
    EXPECT_EQ(h.frames[h.newest][0], 5);
    // Later clocks only raise the highest and estimated server tic.
    const int32_t game_tic = race.current_tic;
    deliver(make_clock(9, 600, 0));
    EXPECT_EQ(race.current_tic, game_tic);
    EXPECT_EQ(net_client.highest_server_tic, 600u);
    // A clock arriving late, 550 after 600, must not pull the highest tic back.
    deliver(make_clock(9, 550, 0));
    EXPECT_EQ(net_client.highest_server_tic, 600u);
}

TEST_F(state_datagrams, server_tics_above_the_signed_range_are_refused)
{
    // 0x80000000 is the first value that does not fit a signed 32-bit tic; it would turn negative
    // as a game tic.
    deliver(make_clock(9, 0x80000000u, 0));
    EXPECT_EQ(net_client.state, net_loaded);
    EXPECT_EQ(net_client.highest_server_tic, 0u);
    // A bad tic in the header refuses the whole datagram, although its entry at tic 400 is a good
    // one.
    deliver(make_state(9, 0x90000000u, 0, 1, {entry(5, 400, 1)}));
    EXPECT_EQ(state_histories[5].last_update, 0);
    // Here only the entry is bad. It is dropped, while the header's tic 100 still starts the race.
    deliver(make_state(9, 100, 0, 1, {entry(5, 0x80000001u, 1)}));
    EXPECT_EQ(state_histories[5].last_update, 0);
    EXPECT_EQ(net_client.state, net_racing);
}

TEST_F(state_datagrams, the_echo_gives_the_own_ping_and_a_newer_race_restarts)
{
    deliver(make_clock(9, 1000, 0));
    race.current_tic = 1000;
    // The echo is a tic the client sent earlier. The ping is the game tic minus the echo, 1000 -
    // 990 = 10; the server's own 1010 plays no part.
    deliver(make_clock(9, 1010, 990));
    EXPECT_EQ(net_rider_ping_tics(3), 10);
    // A restart naming the race already running changes nothing, so repeated restart datagrams do
    // no harm. Only the higher id 12 starts over.
    deliver(make_restart(9));
    EXPECT_EQ(net_client.state, net_racing);
    deliver(make_restart(12));
    EXPECT_EQ(net_client.state, net_new_race);
    EXPECT_EQ(net_client.race_id, 12);
}

TEST_F(state_datagrams, a_restart_is_answered_and_the_next_race_is_learnt)
{
    deliver(make_clock(9, 1000, 0));
    server.receive_all();
    send_restart_request();
    EXPECT_EQ(sent(13), std::vector<datagram>{bytes_of({13, 3, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 1, 0, 0, 0})});
    deliver(make_restart(10));
    ASSERT_EQ(net_client.state, net_new_race);
    // The wait carries the client past the one-second repeat, so its answer naming race 10 goes
    // out.
    step(1.1);
    EXPECT_EQ(sent(14), std::vector<datagram>{bytes_of({14, 3, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 10, 0, 0, 0})});
    deliver(make_track_info(9, 0, 3, 1500, no_digest, "tracks/test")); // the old race's: ignored
    EXPECT_EQ(net_client.state, net_new_race);
    deliver(make_track_info(10, 0, 5, 1700, no_digest, "tracks/test"));
    EXPECT_EQ(net_client.state, net_track_known);
    EXPECT_EQ(net_client.laps, 5);
    // The old race had reached tic 1000. Unless this returned to 0, the early clocks of race 10
    // would look like late ones and never raise it.
    EXPECT_EQ(net_client.highest_server_tic, 0u);
    EXPECT_EQ(sent(5), std::vector<datagram>{bytes_of({5, 3, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 10, 0, 0, 0})});
}

TEST_F(state_datagrams, warm_up_says_it_is_still_here_and_a_setup_change_sends_the_identity)
{
    // Pushes the periodic message far away while the race starts, then sets it to half a second,
    // so the test decides when it falls due.
    net_client.next_still_here = running_time + 100.0;
    deliver(make_clock(9, 1000, 0));
    ASSERT_EQ(net_client.state, net_racing);
    ASSERT_EQ(net_client.grid_position, 160);
    net_client.next_still_here = running_time + 0.5;
    // The player renames the rider on the Bike Setup screen: nothing goes
    // out while the screen is open.
    const std::string name_before = name_field.text;
    open_menu_screen(screen_bike_setup);
    // Selects the name field, with the cursor at its end so that the letter is appended.
    menu_item = 4;
    name_field.cursor = (int32_t)strlen(name_field.text);
    bike_setup_key('Z');
    const std::string name_sent = name_field.text;
    // With the screen still open the change is only remembered in identity_changed. After closing,
    // the same call passes it on as setup_changed, and the next network step uses that up.
    report_identity_change();
    step();
    EXPECT_EQ(identity_changed, 1);
    close_menus();
    menu_screen = screen_none;
    report_identity_change();
    EXPECT_EQ(net_client.setup_changed, 1);
    step();
    EXPECT_EQ(net_client.setup_changed, 0);
    step(0.6);
    step();
    std::vector<int32_t> kinds;
    std::string identity;
    for (int round = 0; round < 8; round++) {
        step(0.6); // the reliable channel resends until acknowledged
        // Serving what arrived lets the server take in the reliable messages and answer them.
        // Without acknowledgements the client would go on resending.
        server.serve(server.receive_all());
        for (const client_reliable& m : server.delivered()) {
            kinds.push_back(m.sub_kind);
            if (m.sub_kind == 3)
                identity = m.payload;
        }
        if (kinds.size() >= 2)
            break;
        // Emptied before another round, so the comparison sees what a single look at the delivered
        // messages gives.
        kinds.clear();
    }
    // Order matters as well as content: the identity, sub-kind 3, was queued before the still-here
    // message, 20.
    EXPECT_EQ(kinds, (std::vector<int32_t>{3, 20}));
    EXPECT_NE(identity.find("\n" + name_sent), std::string::npos) << identity;
    // The name field is a global, so the old name is put back for later tests.
    set_text_field(&name_field, name_before.c_str());
    EXPECT_GT(net_client.next_still_here, running_time);
}

TEST_F(connection, redirect_needs_the_request_nonce_and_is_followed_once)
{
    contact();
    const uint32_t nonce = net_client.request_nonce;
    // A wrong nonce is ignored without any change of state, so a redirect not answering this
    // request cannot move the client.
    deliver(make_redirect(nonce + 1, "elsewhere.invalid"));
    EXPECT_TRUE(net_connected());
    EXPECT_EQ(net_client.state, net_contacting);

    // The explicit length 5 keeps the zero byte in the string; built from the bare literal it
    // would be empty. The client must stop at that zero, so the target ends up without "junk".
    deliver(make_redirect(nonce, server.address_text() + std::string("\0junk", 5)));
    EXPECT_FALSE(net_connected());
    EXPECT_EQ(std::string(net_client.connect_target), server.address_text());
    EXPECT_EQ(net_client.redirect_hops, 1);

    // Loopback to loopback is allowed: the chosen server was on loopback.
    contact();
    ASSERT_TRUE(net_connected());
    // The new contact has its own nonce, so this redirect is valid in itself and is turned down
    // only because one was already followed. The target is cleared, which ends the chain.
    deliver(make_redirect(net_client.request_nonce, server.address_text()));
    EXPECT_FALSE(net_connected());
    EXPECT_EQ(net_client.connect_target[0], 0);
    EXPECT_TRUE(console_has("Not following a second redirect"));
}

TEST_F(connection, a_public_server_cannot_redirect_into_a_private_network)
{
    // As if the player had chosen a public server that redirected here.
    net_client.redirect_hops = 1;
    net_client.chosen_server_local = 0;
    step();
    EXPECT_FALSE(net_connected());
    EXPECT_TRUE(console_has("Refusing to be redirected to the local address"));
    EXPECT_EQ(net_client.connect_target[0], 0);
}

TEST_F(connection, the_password_does_not_follow_a_redirect)
{
    net_set_password("secret");
    net_client.redirect_hops = 1;
    // Lets the loopback address through the redirect check, so that the contact happens and the
    // password handling can be seen.
    net_client.chosen_server_local = 1;
    const datagram hello = contact();
    EXPECT_EQ(read_u32(&hello[1]), 0u);
    deliver(make_accept(3, 0x12345678, 6));
    std::vector<datagram> info = sent(3);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(read_u32(&info[0][9]), 0u);
    // The password must not turn up in the console text either.
    for (int k = 1; k <= 40; k++) EXPECT_EQ(std::string(console_line_back(k)).find("secret"), std::string::npos);
}

TEST(redirect_rules, local_and_private_addresses)
{
    const struct {
        const char* address;
        int local;
    } cases[] = {{"127.0.0.1", 1},   {"10.1.2.3", 1},     {"172.16.0.1", 1},  {"172.31.255.255", 1},
                 {"172.32.0.1", 0},  {"192.168.1.1", 1},  {"169.254.9.9", 1}, {"100.64.0.1", 1},
                 {"100.128.0.1", 0}, {"0.0.0.0", 1},      {"224.0.0.1", 1},   {"255.255.255.255", 1},
                 {"8.8.8.8", 0},     {"192.169.0.1", 0}};
    for (const auto& c : cases) {
        net_address a;
        ASSERT_EQ(net_resolve_address(&a, c.address, 1), 1) << c.address;
        EXPECT_EQ(net_address_is_local(&a), c.local) << c.address;
    }
}

TEST_F(connection, contacting_times_out)
{
    contact();
    // One second before the limit the client is still waiting; the next step takes it about one
    // second beyond.
    step(net_contact_timeout - 1.0);
    EXPECT_TRUE(net_connected());
    step(2.0);
    EXPECT_FALSE(net_connected());
    EXPECT_TRUE(console_has("No answer from the server"));
}

TEST_F(connection, closing_times_out)
{
    contact();
    deliver(make_accept(3, 1, 6));
    net_request_close();
    EXPECT_EQ(net_client.state, net_closing);
    step(1.1);
    EXPECT_EQ(sent(15).size(), 1u);
    // The server never answers the disconnect, so only the timeout can end the connection.
    step(net_closing_timeout);
    EXPECT_FALSE(net_connected());
}

TEST_F(connection, refusal_text_is_shown_and_closes)
{
    contact();
    deliver(make_refuse("Banned for cutting"));
    // The server's own words reach the player, and the client closes in the orderly way instead of
    // dropping the connection at once.
    EXPECT_TRUE(console_has("Banned for cutting"));
    EXPECT_EQ(net_client.state, net_closing);
}

TEST_F(connection, the_reset_puts_every_field_back)
{
    up_to_track_known();
    deliver(make_rider_entry(9, 7, "250\n7\nSeven"));
    // Gives fields the handshake left at their resting value something else to lose, so that the
    // checks below prove the reset and not just an untouched start.
    net_client.grid_position = 4;
    net_client.highest_server_tic = net_client.estimated_server_tic = 99;
    net_client.last_gate_count = 3;
    net_client.setup_changed = 1;
    net_client.race_length = 7;
    // Leaves a message waiting, so the reset has an outgoing queue to empty and a sequence number
    // to take back to 0.
    net_queue_reliable(19, "hi", 2);
    net_reset();
    EXPECT_FALSE(net_connected());
    EXPECT_EQ(net_client.connect_target[0], 0);
    EXPECT_EQ(net_client.state, net_contacting);
    EXPECT_EQ(net_client.send_timer, 0.0);
    // For slot, grid position and last listed slot the resting value is 160, none, because 0 is a
    // real slot.
    EXPECT_EQ(net_client.own_slot, 160);
    EXPECT_EQ(net_client.grid_position, 160);
    EXPECT_EQ(net_client.cookie, 0);
    EXPECT_EQ(net_client.race_id, 0);
    EXPECT_EQ(net_client.race_length, 0);
    EXPECT_EQ(net_client.laps, 0);
    EXPECT_EQ(net_client.highest_server_tic, 0u);
    EXPECT_EQ(net_client.estimated_server_tic, 0u);
    EXPECT_EQ(net_client.last_gate_count, 0);
    EXPECT_EQ(net_client.setup_changed, 0);
    EXPECT_EQ(net_client.last_listed_slot, 160);
    EXPECT_EQ(net_reliable.outgoing, nullptr);
    EXPECT_EQ(net_reliable.next_sequence, 0u);
    EXPECT_EQ(net_reliable.expected, 0u);
    for (int32_t s = 0; s < 161; s++) EXPECT_EQ(net_client.server_grid[s], 0) << s;
    EXPECT_EQ(net_server_grid(), nullptr);
    EXPECT_EQ(race_status.online, 0);
}

TEST_F(connection, a_redirect_command_closes_when_due_and_the_reset_follows_it)
{
    up_to_track_known();
    run_server_command("redirect next.invalid:19801");
    // The command waits about ten seconds: nothing has happened after 9, and the close begins by
    // 10.1.
    step(9.0);
    EXPECT_EQ(net_client.state, net_track_known);
    step(1.1);
    EXPECT_EQ(net_client.state, net_closing);
    EXPECT_TRUE(console_has("Redirecting to 'next.invalid:19801'"));
    EXPECT_EQ(sent(15).size(), 1u);
    // The new host becomes the target only once the old server has let the client go, and the hop
    // is counted then.
    deliver(make_disconnect());
    EXPECT_FALSE(net_connected());
    EXPECT_STREQ(net_client.connect_target, "next.invalid:19801");
    EXPECT_EQ(net_client.redirect_hops, 1);
}

TEST_F(connection, a_run_out_redirect_command_leads_to_its_host_on_reset)
{
    snprintf(net_client.redirect_host, sizeof net_client.redirect_host, "%s", "next.invalid:19801");
    // The fixture's clock stands at 10, so 0.0 has already fallen due, while the 50.0 used further
    // down has not.
    net_client.redirect_due = 0.0;
    net_reset();
    EXPECT_STREQ(net_client.connect_target, "next.invalid:19801");
    EXPECT_EQ(net_client.redirect_host[0], 0);
    // One that has not fallen due is dropped.
    net_reset();
    snprintf(net_client.redirect_host, sizeof net_client.redirect_host, "%s", "later.invalid");
    net_client.redirect_due = 50.0;
    net_reset();
    EXPECT_EQ(net_client.connect_target[0], 0);
}

TEST(race_description, minutes_and_laps)
{
    char text[64];
    // A part that is zero is left out: no minutes here, no laps in the next call.
    net_race_description(0, 3, text, sizeof text);
    EXPECT_STREQ(text, "3 laps");
    // Length is in tics, 128 to the second, so 128 x 60 x 10 is ten minutes.
    net_race_description(128 * 60 * 10, 0, text, sizeof text);
    EXPECT_STREQ(text, "10 minutes");
    net_race_description(128 * 89, 2, text, sizeof text); // 1.48 minutes round to 1
    EXPECT_STREQ(text, "1 minutes + 2 laps");
}

TEST(password_proof, matches_the_known_vector)
{
    // Digest bytes 0..3 of "secret" followed by 78 56 34 12 are dc 6f 87 5c.
    EXPECT_EQ(net_password_proof("secret", 0x12345678), 0xdc6f875cu);
}

TEST(slot_descriptions, texture_names_of_the_games_own_variants_are_kept)
{
    // The list ends at the null pointer. Each prefix picks one texture from it, and the map
    // picture belongs to neither list.
    const char* index[] = {"textures/rider_body-red.png", "textures/rider_head-blue.png", "tracks/x/map.png", nullptr};
    build_variant_list(&appearance_variants[variant_riding_gear], index, "rider_body-");
    build_variant_list(&appearance_variants[variant_helmet], index, "rider_head-");
    clear_slot_descriptions();
    // The text is lines for bike and textures, number and name, with the first line split at the
    // bars. The map picture is in the index but is no variant, so the wheel texture stays null.
    set_slot_description(2, "kx250f(2007)|@textures/rider_body-red.png||@tracks/x/map.png|@textures/rider_head-blue.png\n5\nAl");
    EXPECT_STREQ(net_slot_descriptions[2].rider_texture, "@textures/rider_body-red.png");
    EXPECT_STREQ(net_slot_descriptions[2].head_texture, "@textures/rider_head-blue.png");
    EXPECT_EQ(net_slot_descriptions[2].wheel_texture, nullptr);
    // The helmet's name is no riding gear.
    set_slot_description(2, "kx250f(2007)|@textures/rider_head-blue.png");
    EXPECT_EQ(net_slot_descriptions[2].rider_texture, nullptr);
    clear_slot_descriptions();
    // The variant lists are globals, so they are emptied again for later tests.
    free_variant_list(&appearance_variants[variant_riding_gear]);
    free_variant_list(&appearance_variants[variant_helmet]);
}

TEST(slot_descriptions, fields_number_and_name)
{
    clear_slot_descriptions();
    // The number is cut to three characters, the fourth line is ignored, and a path leading out of
    // the game's folders is dropped because it is not a known variant.
    set_slot_description(4, "CR250|@nope|@../../etc/passwd|||x\n1234\nJo Rider\nextra");
    const char *number, *bike, *name;
    net_slot_description(4, &number, &bike, &name);
    EXPECT_STREQ(number, "123");
    EXPECT_STREQ(bike, "CR250");
    EXPECT_STREQ(name, "Jo Rider");
    // Texture names that are not the game's variants are dropped.
    EXPECT_EQ(net_slot_descriptions[4].rider_texture, nullptr);
    EXPECT_EQ(net_slot_descriptions[4].bike_texture, nullptr);
    // An absent field leaves what was there.
    set_slot_description(4, "YZ125");
    net_slot_description(4, &number, &bike, &name);
    EXPECT_STREQ(bike, "YZ125");
    EXPECT_STREQ(name, "Jo Rider");
    // Slot 200 is out of range, and the call must leave the table alone.
    set_slot_description(200, "x\n1\ny");
    clear_slot_descriptions();
    net_slot_description(4, &number, &bike, &name);
    EXPECT_STREQ(bike, "");
}

// The own entry loads the server's race: a small track of the test's own,
// its digest compared with the server's.
class track_loading : public connection {
protected:
    track_home home;
    uint8_t real_digest[20] = {};

    void SetUp() override
    {
        // The track is made and loaded before the base SetUp, which saves the current list and
        // puts its own one-entry list in place.
        home.small_track("tracks/small");
        ASSERT_EQ(home.scan(), 1);
        ASSERT_TRUE(home.choose("tracks/small"));
        track_home::reset(); // offline, to learn the track's digest
        ASSERT_TRUE(track_folder[0]);
        // A copy, because joining a race loads the track again and the global digest with it.
        memcpy(real_digest, track_digest, 20);
        connection::SetUp();
        // The base class has just swapped in its "tracks/test" list; the small track can only be
        // found in the scanned one.
        track_list = saved_list; // the scanned list
        contact();
        deliver(make_accept(3, 1, 6));
    }
};

TEST_F(track_loading, own_entry_loads_and_a_matching_digest_keeps_the_connection)
{
    deliver(make_track_info(9, 0, 2, 1500, real_digest, "tracks/small"));
    ASSERT_EQ(net_client.state, net_track_known);
    server.receive_all();
    // The own entry is what triggers the load; until then the client only knows the track.
    // Position 0 is a real grid place, unlike 160.
    deliver(make_own_entry(9, 0, "250\n42\nMe"));
    EXPECT_EQ(net_client.state, net_loaded);
    EXPECT_EQ(net_client.grid_position, 0);
    EXPECT_EQ(net_server_grid_code(3), 1);
    // Gate drop and laps reach the race from the track info, which came before the load, so they
    // have to survive it.
    EXPECT_EQ(race.gate_drop_tic, 1500);
    EXPECT_EQ(race_status.laps, 2);
    // Kind 9 reports the load as done, with slot 3, cookie 1 and race 9.
    EXPECT_EQ(sent(9), std::vector<datagram>{bytes_of({9, 3, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0})});
}

TEST_F(track_loading, a_digest_differing_in_its_last_byte_is_a_modified_track)
{
    // One flipped bit in byte 19 of 0 to 19 is enough only if the comparison covers all twenty
    // bytes.
    real_digest[19] ^= 1;
    deliver(make_track_info(9, 0, 2, 1500, real_digest, "tracks/small"));
    // The track info alone raises no objection; the mismatch comes out with the own entry, when
    // the track is loaded and there is a digest to compare.
    deliver(make_own_entry(9, 0, "250\n42\nMe"));
    EXPECT_TRUE(console_has("Client track modified - does not match server's track (tracks/small)"));
    EXPECT_EQ(net_client.state, net_closing);
}

} // namespace

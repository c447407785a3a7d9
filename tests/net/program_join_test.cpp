// The real program joins the loopback test server from its command line:
// it is accepted, loads the stock track the server names, rides among two
// remote riders the server streams, takes a chat line and, asked to end,
// disconnects before it exits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bike/rider_frame.h"
#include "race/track_digest.h"
#include "race/track_list.h"
#include "tests/frontend/program_run.h"
#include "tests/race/track_home.h"
#include "test_server.h"

namespace {

// The digest of the stock track as the program's own data gives it.
bool stock_track_digest(unsigned char out[20])
{
    track_home home;
    setenv("QZ_HOME", stock_game_data_folder().c_str(), 1);
    free_search_roots();
    if (home.scan() < 1 || !track_home::choose("tracks/stock"))
        return false;
    track_home::reset();
    if (!track_folder[0])
        return false;
    memcpy(out, track_digest, 20);
    return true;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Moves one coordinate (0 x, 2 z) of a frame's position by `step` units of
// its 24-bit field.
void shift_frame(unsigned char* frame, int axis, int32_t step)
{
    unsigned char* field = frame + FRAME_POSITION + 3 * axis;
    int64_t v = read_field24(field) + (int64_t)step;
    v = v < 0 ? 0 : v > 0xffffff ? 0xffffff : v;
    write_field24(field, (uint32_t)v);
}

TEST(ProgramJoin, RacesOnTheTestServerAmongTwoRemoteRidersAndLeavesCleanly)
{
    unsigned char digest[20];
    ASSERT_TRUE(stock_track_digest(digest));
    test_server server;
    ASSERT_TRUE(server.ok());
    program_run run;
    // The program keeps its own log in its home folder, not the one the
    // recording GL layer of the test program names.
    const char* test_log = getenv("KAVO_LOGFILE");
    const std::string saved_log = test_log ? test_log : "";
    unsetenv("KAVO_LOGFILE");
    run.start({"--connect", server.address_text(), "--nosound", "--width", "320", "--height", "240"});

    if (!saved_log.empty())
        setenv("KAVO_LOGFILE", saved_log.c_str(), 1);

    const int32_t cookie = 0x0badcafe, race_id = 1, first_tic = 64;
    const auto started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point clock_start;
    bool accepted = false, loaded = false, chatted = false, asked_to_end = false;
    int states_from_client = 0, states_sent = 0;
    uint32_t last_client_tic = 0;
    unsigned char own_frame[39] = {};
    double next_state_send = 0.0;
    std::vector<client_ack> acks;
    bool disconnect_seen = false;

    while (seconds_since(started) < 90.0 && !disconnect_seen) {
        test_datagram d;
        if (server.receive(&d, 10)) {
            const datagram& b = d.bytes;
            switch (b.empty() ? -1 : b[0]) {
            case 0:
                if (b.size() == 21 && !accepted) {
                    server.send(make_accept(0, cookie, 6));
                    accepted = true;
                }
                break;
            case 3:
                ASSERT_GE(b.size(), 41u);
                EXPECT_EQ(read_u32(&b[5]), (uint32_t)cookie);
                server.send(make_track_info(race_id, 0, 3, first_tic + 128 * 3, digest, "tracks/stock"));
                break;
            case 5:
            case 7:
                server.send(make_rider_entry(race_id, 1, "kx250f(2007)|||||\n11\nRemote One"));
                server.send(make_rider_entry(race_id, 2, "kx250f(2007)|||||\n22\nRemote Two"));
                server.send(make_own_entry(race_id, 0, "kx250f(2007)|||||\n7\nTester"));
                break;
            case 9:
                if (!loaded) {
                    loaded = true;
                    clock_start = std::chrono::steady_clock::now();
                    server.send(make_clock(race_id, first_tic, 0));
                }
                break;
            case 11:
                ASSERT_EQ(b.size(), 60u);
                EXPECT_EQ(read_u32(&b[1]), 0u);
                EXPECT_EQ(read_u32(&b[5]), (uint32_t)cookie);
                EXPECT_EQ(read_u32(&b[9]), (uint32_t)race_id);
                EXPECT_EQ(read_u32(&b[17]) % 4, 0u);
                EXPECT_GE(read_u32(&b[17]), last_client_tic);
                last_client_tic = read_u32(&b[17]);
                memcpy(own_frame, &b[21], 39);
                states_from_client++;
                break;
            case 15:
                EXPECT_EQ(b, (datagram{15, 0, 0, 0, 0, 0xfe, 0xca, 0xad, 0x0b}));
                disconnect_seen = true;
                break;
            case 17:
            case 18: {
                std::vector<test_datagram> one = {d};
                for (const client_ack& a : server.serve(one)) acks.push_back(a);
                break;
            }
            default:
                break;
            }
        }
        if (!loaded)
            continue;
        const double racing = seconds_since(clock_start);
        const uint32_t server_tic = first_tic + (uint32_t)(racing * 128);
        if (states_from_client > 0 && racing >= next_state_send) {
            // The two remote riders ride beside the local one.
            next_state_send = racing + 4.0 / 128;
            std::vector<state_entry> entries(2);
            for (int k = 0; k < 2; k++) {
                entries[k] = {(uint16_t)(1 + k), 8, last_client_tic, {}};
                memcpy(entries[k].frame, own_frame, 39);
                shift_frame(entries[k].frame, 0, -0x10000);
                shift_frame(entries[k].frame, 2, k == 0 ? 0x4000 : -0x4000);
            }
            server.send(make_state(race_id, server_tic, last_client_tic, 2, entries));
            states_sent++;
        }
        if (!chatted && states_from_client >= 10) {
            server.send_reliable(0, 19, "Welcome to the test server");
            chatted = true;
        }
        // The client's states come on its own clock and may arrive in a burst
        // after a slow load, so the end also waits for the remote riders' frames.
        if (!asked_to_end && states_from_client >= 30 && states_sent > 10 && !acks.empty()) {
            kill(run.pid, SIGTERM);
            asked_to_end = true;
        }
    }
    EXPECT_TRUE(disconnect_seen) << run.log();
    EXPECT_EQ(run.finish(), 0) << run.err();
    EXPECT_GE(states_from_client, 30);
    EXPECT_GT(states_sent, 10);
    ASSERT_FALSE(acks.empty());
    EXPECT_EQ(acks[0].sequence, 0u);
    EXPECT_EQ(acks[0].cookie, cookie);
    expect_in_order(run.log(), {"Contacting server", "Sending client info", "Sending track acknowledgment",
                                "3 laps", "Welcome to the test server", "Disconnecting"});
    EXPECT_EQ(run.log().find("Client track modified"), std::string::npos);
}

} // namespace

// The reliable sub-messages: server messages handled as whole datagrams,
// the server's text commands with their match rules, the client's messages
// as they sit in the outgoing queue, the file upload's parts and timing, the
// setup-change report, and what goes into a demo being recorded.
#include "net_fixture.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "bike/knockout_table.h"
#include "core/console.h"
#include "core/vfs.h"
#include "frontend/menu_items.h"
#include "frontend/rider_setup.h"
#include "net/server_messages.h"
#include "race/demo_record.h"
#include "race/race_state.h"
#include "race/track_load.h"
#include "script/script_engine.h"
#include "script/script_host.h"
#include "terrain/erode_queue.h"
#include "terrain/erosion_send.h"
#include "terrain/terrain_inputs.h"
#include "tests/race/demo_bytes.h"
#include "tests/race/race_fixture.h"

namespace {

// One message of the client's outgoing queue, cut down to what the server would read. The
// defaulted equality lets a test compare a whole queue, order included, in one EXPECT_EQ.
struct queued_message {
    int sub_kind;
    std::string payload;
    bool operator==(const queued_message&) const = default;
};

// Integers in messages and in demo files are built by the same helper, so the tests expect one
// byte layout for both.
std::string int32(int32_t v)
{
    return demo_bytes::int32(v);
}

// Server messages go in through from_server or run_server_command, and the results are read from
// the program's globals, the console, the outgoing queue or a recorded demo.
class server_messages : public net_fixture {
protected:
    race_fixture race_state; // riders, a home folder of this test's own

    void SetUp() override
    {
        net_fixture::SetUp();
        // Messages for the current race must therefore carry id 4; the ids 3 and 5 in the tests
        // stand for other races.
        net_client.race_id = 4;
        net_reset_server_messages();
        erosion_queue_reset();
        spam_hidden = 0;
    }

    // These are program globals that outlive the fixture object, so a value left here would leak
    // into the next test. The base class goes last, as it was set up first.
    void TearDown() override
    {
        net_reset_server_messages();
        finish_demo_recording();
        track_folder[0] = 0;
        race_erosion = 0;
        track_load_state.track_reload_pending = 0;
        for (int32_t& k : knockout_table)
            k = 0;
        erosion_queue_reset();
        erosion_network_sender = nullptr;
        spam_hidden = 1;
        net_fixture::TearDown();
    }

    // The server's reliable datagram [17][sequence 0][sub-kind][payload],
    // handed over as the reliable channel does.
    static void from_server(int sub_kind, const std::string& payload)
    {
        // The length is passed on its own, so a payload may hold zero bytes and a test can hand
        // over a message that ends in the middle of a field.
        unsigned char buffer[net_buffer_size];
        std::string d = std::string(1, '\x11') + int32(0) + (char)sub_kind + payload;
        // A failed ASSERT returns from this helper only: the message is not handled, but the
        // calling test runs on.
        ASSERT_LE(d.size(), (size_t)net_datagram_limit);
        memcpy(buffer, d.data(), d.size());
        handle_message_packet(buffer, (int32_t)d.size());
    }

    // What the client queued for the server, oldest first.
    static std::vector<queued_message> queued()
    {
        // Walks the list without removing anything, so each comparison covers all that was queued
        // since the test began. The client's header takes 14 bytes with the sub-kind at 13, and
        // length counts the header too: a length of 480 means 466 payload bytes.
        std::vector<queued_message> all;
        for (reliable_message* m = net_reliable.outgoing; m; m = m->next)
            all.push_back({m->data[13], std::string((const char*)m->data + 14, (size_t)(m->length - 14))});
        return all;
    }

    static std::string last_line() { return console_line_back(1); }

    // The blocks a demo recording took while `during` ran.
    std::string recorded_blocks(const std::function<void()>& during)
    {
        // Records twice into the same file: first with nothing happening, which gives the bare
        // header, then around the call. What follows the header in the second file is what the
        // call added.
        snprintf(track_folder, sizeof track_folder, "%s", "tracks/a");
        demo_backup_count = 0;
        const std::string demos = race_state.folder + "/Velmoor/demos/";
        std::filesystem::create_directories(demos);
        auto file = [&] {
            std::ifstream in(demos + "default.qzdemo", std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        start_demo_recording();
        finish_demo_recording();
        const std::string header = file();
        start_demo_recording();
        during();
        finish_demo_recording();
        const std::string whole = file();
        // Cutting at header.size() is only right if both recordings begin alike. The size test
        // below also keeps substr from throwing when the second file is shorter than the header.
        EXPECT_EQ(whole.substr(0, header.size()), header);
        return whole.size() > header.size() ? whole.substr(header.size()) : "";
    }

    void write_outgoing(const char* name, const std::string& bytes)
    {
        const std::string dir = race_state.folder + "/Velmoor/outgoing/";
        std::filesystem::create_directories(dir);
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the upload opens the file.
        std::ofstream(dir + name, std::ios::binary) << bytes;
    }
};

// ---- Server commands ----

struct knockout_case {
    const char* command;
    std::vector<int32_t> first; // the entries given; the rest repeat the last
};

// The last number given fills the remaining entries, and values are held within 0 and 460800. For
// "knockout 7 12x 9" reading ends at the 'x': entry 0 is 7, entries 1 to 15 are 12 and the 9 is
// not used. With seventeen numbers the last is dropped.
TEST_F(server_messages, knockout_fills_all_sixteen_entries)
{
    const knockout_case cases[] = {
        {"knockout 100 200", {100, 200}},
        {"knockout", {0}},
        {"knockout 999999", {460800}},
        {"knockout -5", {0}},
        {"  knockout\t7 12x 9", {7, 12}},
        {"knockout 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"knockout 99999999999999999999 5", {460800, 5}},
    };
    for (const knockout_case& c : cases) {
        // No case expects 33, so an entry that the command failed to write shows up.
        for (int32_t& k : knockout_table)
            k = 33;
        run_server_command(c.command);
        for (int i = 0; i < KNOCKOUT_ENTRIES; i++) {
            const int32_t expected = i < (int)c.first.size() ? c.first[i] : c.first.back();
            EXPECT_EQ(knockout_table[i], expected) << c.command << " entry " << i;
        }
    }
    // Not the word: the table stays.
    run_server_command("knockouts 5");
    // The last case left 460800 in entry 0; had "knockouts" been taken for the command, it would
    // be 5 now.
    EXPECT_EQ(knockout_table[0], 460800);
}

// One command with the erosion setting before it and the state expected after it.
struct erode_case {
    int32_t previous;
    const char* command;
    int32_t erosion;    // afterwards
    int32_t reload;     // track_reload_pending afterwards
    const char* demo;   // the demo text written, or null
};

// The command names the race and then the new value. Going from -1 to 0 stores the value but
// records nothing, while 2 to 0 is recorded without a reload; of these cases only the 3 asks for a
// track reload. The demo text leaves the race id out.
TEST_F(server_messages, erode_commands_store_record_and_reload)
{
    const erode_case cases[] = {
        {-1, "erode 4 0", 0, 0, nullptr},
        {-1, "erode 4 3", 3, 1, "erode 3"},
        {2, "erode 4 0", 0, 0, "erode 0"},
        {7, " erode 4 -1", -1, 0, "erode -1"},
        {7, "erode 5 3", 7, 0, nullptr}, // another race
    };
    for (const erode_case& c : cases) {
        race_erosion = c.previous;
        track_load_state.track_reload_pending = 0;
        const std::string blocks = recorded_blocks([&] { run_server_command(c.command); });
        EXPECT_EQ(race_erosion, c.erosion) << c.command;
        EXPECT_EQ(track_load_state.track_reload_pending, c.reload) << c.command;
        EXPECT_EQ(blocks, c.demo ? demo_bytes("").block(0, 3, c.demo).bytes : "") << c.command;
    }
    // A missing number, a word in place of the race id and a value too large for 32 bits are all
    // refused, and the old setting stays.
    for (const char* malformed : {"erode 4", "erode", "erode x 3", "erode 4 99999999999"}) {
        race_erosion = 2;
        // The marker line keeps the message of the previous round from passing for this one's.
        console_print("-");
        run_server_command(malformed);
        EXPECT_EQ(last_line(), "Malformed erode command received") << malformed;
        EXPECT_EQ(race_erosion, 2);
    }
}

struct match_case {
    const char* command;
    int32_t ready;     // upload-ready flag afterwards (it starts at 0)
    int32_t no_arcade; // afterwards (starts at 0)
    float bias, scale; // afterwards (start at 10 and 1.5)
};

// The bare commands must equal the whole text, so one blank before or after spoils them. The
// off_course commands need their word at the very start in lower case, followed by a finite
// number; otherwise the old value stays.
TEST_F(server_messages, commands_match_exactly_by_word_or_by_number)
{
    const match_case cases[] = {
        {"no_arcade", 0, 1, 10.0f, 1.5f},
        {"no_arcade ", 0, 0, 10.0f, 1.5f},
        {" no_arcade", 0, 0, 10.0f, 1.5f},
        {"sendready", 1, 0, 10.0f, 1.5f},
        {"sendready ", 0, 0, 10.0f, 1.5f},
        {"off_course_bias 2.5", 0, 0, 2.5f, 1.5f},
        {"off_course_scale 3", 0, 0, 10.0f, 3.0f},
        {"off_course_bias", 0, 0, 10.0f, 1.5f},
        {"off_course_bias nan", 0, 0, 10.0f, 1.5f},
        {"off_course_scale inf", 0, 0, 10.0f, 1.5f},
        {"off_course_scale -infinity", 0, 0, 10.0f, 1.5f},
        {" off_course_bias 2", 0, 0, 10.0f, 1.5f},
        {"OFF_COURSE_BIAS 2", 0, 0, 10.0f, 1.5f},
        {"", 0, 0, 10.0f, 1.5f},
    };
    for (const match_case& c : cases) {
        // Puts both flags back to 0 and the bias and scale to 10 and 1.5, so that no case sees the
        // result of the one before.
        net_reset_server_messages();
        run_server_command(c.command);
        EXPECT_EQ(net_client.upload_ready, c.ready) << '"' << c.command << '"';
        EXPECT_EQ(server_disables_arcade, c.no_arcade) << '"' << c.command << '"';
        // Exact comparison is fine here, since the expected floats have exact binary values.
        EXPECT_EQ(off_course_bias, c.bias) << '"' << c.command << '"';
        EXPECT_EQ(off_course_scale, c.scale) << '"' << c.command << '"';
    }
}

// The command clears arcade on the simulated slot and leaves the robot's alone. It always sets the
// server's flag, but prints a line only if the player's own choice was on.
TEST_F(server_messages, no_arcade_turns_arcade_off_for_riders_simulated_here)
{
    rider_slot* player = race_state.add_slot(2, SLOT_SIMULATED);
    rider_slot* robot = race_state.add_slot(5, SLOT_ROBOT);
    player->arcade = robot->arcade = 1;
    // TearDown does not restore this global, so the test saves it and puts it back itself.
    const int32_t setting = arcade_choice.index;
    for (int32_t on : {1, 0}) {
        arcade_choice.index = on;
        console_print("-");
        run_server_command("no_arcade");
        EXPECT_EQ(last_line(), on ? "Arcade physics disabled" : "-");
    }
    arcade_choice.index = setting;
    EXPECT_EQ(player->arcade, 0);
    EXPECT_EQ(robot->arcade, 1);
    // The next race's setup keeps it off until the client resets.
    EXPECT_EQ(server_disables_arcade, 1);
    net_reset_server_messages();
    EXPECT_EQ(server_disables_arcade, 0);
}

TEST_F(server_messages, redirect_keeps_the_host_for_the_network_step)
{
    // The due time is the current time plus ten seconds, 20 + 10 = 30 here. Blanks around the host
    // are dropped.
    running_time = 20.0;
    run_server_command("redirect   other.example:19801  \t");
    EXPECT_STREQ(net_client.redirect_host, "other.example:19801");
    EXPECT_EQ(net_client.redirect_due, 30.0);
    EXPECT_EQ(last_line(), "Redirecting to 'other.example:19801' in 10 seconds");

    // At most 127 characters are kept.
    run_server_command(("redirect " + std::string(300, 'h')).c_str());
    EXPECT_EQ(std::string(net_client.redirect_host), std::string(127, 'h'));

    // A longer word is another command.
    net_client.redirect_due = 0.0;
    // A due time still at zero shows that no redirect was set.
    run_server_command("redirection x");
    EXPECT_EQ(net_client.redirect_due, 0.0);

    // The bare word, with or without blanks after it, redirects to no host.
    for (const char* bare : {"redirect", "redirect   "}) {
        // Cleared in each round, so that the 50.0 below (40 + 10) must come from this command.
        net_client.redirect_due = 0.0;
        running_time = 40.0;
        run_server_command(bare);
        EXPECT_STREQ(net_client.redirect_host, "") << bare;
        EXPECT_EQ(net_client.redirect_due, 50.0) << bare;
        EXPECT_EQ(last_line(), "Redirecting to '' in 10 seconds") << bare;
    }
}

// ---- Server messages ----

TEST_F(server_messages, server_messages_arrive_through_the_reliable_channel)
{
    net_message_handler = handle_message_packet; // as the program has it
    // Sent in the wrong order on purpose: the chat with number 1 is held back until the command
    // with number 0 arrives. Both effects below need the channel to release it afterwards.
    ASSERT_TRUE(server.send_reliable(1, rmsg_chat, "second"));
    ASSERT_TRUE(server.send_reliable(0, rmsg_command, "sendready"));
    intake_batch();
    EXPECT_EQ(net_client.upload_ready, 1);
    EXPECT_EQ(last_line(), "second");
}

// A chat line is printed and recorded. An alive query does neither; it only queues an answer of
// sub-kind 31.
TEST_F(server_messages, chat_and_alive_queries)
{
    const std::string blocks = recorded_blocks([] {
        from_server(rmsg_chat, "Bob: hi there");
        from_server(rmsg_alive, "");
    });
    EXPECT_EQ(console_line_back(1), std::string("Bob: hi there"));
    EXPECT_EQ(blocks, demo_bytes("").block(0, 2, "Bob: hi there").bytes);
    EXPECT_EQ(queued(), (std::vector<queued_message>{{31, "Roger that!  Still alive!"}}));
}

// The payload is the race id, a count and then 12-byte entries of slot, crossing and tic. An entry
// that can't be used is skipped and the ones after it still count, as the last one for slot 3
// shows.
TEST_F(server_messages, gate_times_of_other_riders_within_the_message)
{
    race_state.straight_course(3);
    race_state.start_race(3);
    rider_slot* a = race_state.add_slot(2);
    rider_slot* b = race_state.add_slot(3);
    rider_slot* own = race_state.add_slot(7, SLOT_SIMULATED);
    race_fixture::crossings(a, {10, 20, 30, 40, 50, 60, 70, 80});
    race_fixture::crossings(own, {11});

    // The race id and count are added by the caller; this builds one 12-byte entry.
    auto entry = [](int32_t slot, int32_t crossing, int32_t tic) { return int32(slot) + int32(crossing) + int32(tic); };
    // Six entries announced, five present.
    const std::string entries = entry(2, 4, 500) + entry(7, 0, 9) + entry(200, 0, 1) + entry(3, 70000, 1) +
                                entry(3, 1, 300);
    // The count says six, but after five entries only two stray bytes are left, so the handler
    // must also stop at the end of the message.
    from_server(rmsg_gate_times, int32(4) + int32(6) + entries + "\x01\x02");
    // Crossing 4 is now the last one known: the five passed are 0 to 4, and the old times of 5 to
    // 7 are gone.
    EXPECT_EQ(a->gates_passed, 5);
    EXPECT_EQ(rider_gate_time(a, 4), 500);
    EXPECT_EQ(rider_gate_time(a, 3), 40);
    EXPECT_EQ(rider_gate_time(a, 5), -1);
    // Slot 3 had no crossings, yet a time for crossing 1 puts it at two passed. Its entry with
    // crossing 70000 left no trace.
    EXPECT_EQ(b->gates_passed, 2);
    EXPECT_EQ(rider_gate_time(b, 1), 300);
    // The rider simulated here keeps his own time of 11; the server's 9 for slot 7 is ignored.
    EXPECT_EQ(own->gates_passed, 1);
    EXPECT_EQ(rider_gate_time(own, 0), 11);
    // The standings took the new crossings: slot 2 leads.
    ASSERT_GT(standings_count, 0);
    EXPECT_EQ(standings[0].slot, 2);

    // Another race, a negative count, or too short a message changes nothing.
    from_server(rmsg_gate_times, int32(5) + int32(1) + entry(2, 0, 1));
    from_server(rmsg_gate_times, int32(4) + int32(-1) + entry(2, 0, 1));
    from_server(rmsg_gate_times, int32(4) + "\x01");
    EXPECT_EQ(a->gates_passed, 5);
}

// The race id is checked before a record is queued, but not before it is recorded, and the demo
// block holds the record without the id. The one-byte message is too short for an id and goes to
// neither.
TEST_F(server_messages, erosion_records_of_this_race_reach_the_erode_queue)
{
    const std::string record = std::string(1, '\x01') + std::string(16, '\x10');
    const std::string blocks = recorded_blocks([&] {
        from_server(rmsg_erosion, int32(4) + record);
        EXPECT_EQ(erosion_queue.count, 1);
        from_server(rmsg_erosion, int32(3) + record);
        from_server(rmsg_erosion, "\x04");
        EXPECT_EQ(erosion_queue.count, 1);
    });
    // Both races' records go into the demo.
    EXPECT_EQ(blocks, demo_bytes("").block(0, 5, record).block(0, 5, record).bytes);
}

// While connected, the client's own record goes to the server behind the race id and is not put in
// the local queue. Without a socket it goes straight into that queue.
TEST_F(server_messages, own_erosion_goes_to_the_server_when_connected)
{
    server_messages_install();
    const std::string record = std::string(1, '\x01') + std::string(20, '\x22');
    send_erosion_record((const uint8_t*)record.data(), (int32_t)record.size());
    EXPECT_EQ(erosion_queue.count, 0);
    EXPECT_EQ(queued(), (std::vector<queued_message>{{27, int32(4) + record}}));

    // Closed before the field is overwritten, as the handle would be lost otherwise. The -1 is
    // what marks the client as offline.
    net_close_socket(net_client.socket);
    net_client.socket = -1;
    send_erosion_record((const uint8_t*)record.data(), (int32_t)record.size());
    EXPECT_EQ(erosion_queue.count, 2);
    EXPECT_EQ(queued().size(), 1u);
}

struct script_case {
    const char* text;
    const char* heard; // null: not delivered
};

// The text must start with a number equal to the race id, and its first white-space character must
// be a space; the script gets what follows that space. So "4  two" gives " two" with its blank,
// and "4x y" gives "y".
TEST_F(server_messages, script_messages_of_this_race_reach_the_track_script)
{
    const std::string path = race_state.folder + "/frills.js";
    // The handler gathers the messages in a global string, with brackets that show where each
    // begins and ends, leading blanks included.
    std::ofstream(path) << "var heard = ''; qz.script_message_handler = function (m) { heard += '[' + m + ']'; };"
                           "function heard_text() { return heard; }";
    ASSERT_EQ(script_load(path.c_str()), 1);
    const script_case cases[] = {
        {"4 hello there", "hello there"},
        {"4  two", " two"},
        {"4\thello", nullptr},
        {"4", nullptr},
        {"5 hello", nullptr},
        {"x 4 hello", nullptr},
        {"04 leading zero", "leading zero"},
        // The first white-space character of the whole text decides, also
        // before the race id.
        {" 4 after a blank", "4 after a blank"},
        {"\t4 after a tab", nullptr},
        {"4x y", "y"},
    };
    std::string expected_heard;
    demo_bytes expected("");
    const std::string blocks = recorded_blocks([&] {
        for (const script_case& c : cases)
            from_server(rmsg_script, c.text);
    });
    // Only delivered messages are recorded, in the order they came and without the race id.
    for (const script_case& c : cases)
        if (c.heard) {
            expected_heard += std::string("[") + c.heard + "]";
            expected.block(0, 6, c.heard);
        }
    duk_context* ctx = script_current ? script_current->heap : nullptr;
    ASSERT_NE(ctx, nullptr);
    // Pushes the script's global on the engine's value stack; the pop below takes it off again.
    duk_get_global_string(ctx, "heard");
    EXPECT_EQ(std::string(duk_safe_to_string(ctx, -1)), expected_heard);
    duk_pop(ctx);
    EXPECT_EQ(blocks, expected.bytes);
    script_unload();
}

// The limit of 128 characters applies to the script's text alone; the race id and its blank come
// on top of it.
TEST_F(server_messages, script_broadcasts_carry_the_race_id)
{
    script_broadcast_to_server("lap 3 done");
    script_broadcast_to_server(std::string(200, 'z').c_str());
    EXPECT_EQ(queued(), (std::vector<queued_message>{{32, "4 lap 3 done"}, {32, "4 " + std::string(128, 'z')}}));
    // Offline nothing is said.
    net_close_socket(net_client.socket);
    net_client.socket = -1;
    // The marker must still be the newest line: unlike an upload, a broadcast without a connection
    // doesn't print a complaint.
    console_print("-");
    script_broadcast_to_server("x");
    EXPECT_EQ(last_line(), "-");
}

// The race id is put in front of the two numbers by the client, not by the caller.
TEST_F(server_messages, client_messages_of_the_network_step)
{
    net_send_alive();
    net_send_gate_time(6, 1234);
    EXPECT_EQ(queued(), (std::vector<queued_message>{{20, "Hello server, I'm still here!"},
                                                     {21, int32(4) + int32(6) + int32(1234)}}));
}

// ---- File upload ----

TEST_F(server_messages, a_file_goes_out_in_parts_a_quarter_second_apart)
{
    // 600 bytes make two parts of 256 and one of 88. The pattern runs through every byte value,
    // zero included, so a part handled as a C string would come out short.
    std::string bytes(600, '\0');
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = (char)(i * 7 + 3);
    write_outgoing("track.zip", bytes);
    start_file_upload("track.zip");
    EXPECT_EQ(last_line(), "Sending file");
    std::vector<queued_message> expected = {{24, "sendfile"}};
    EXPECT_EQ(queued(), expected);

    // Nothing goes before the server is ready.
    running_time = 2.0;
    // The step sends nothing and doesn't use up the interval either: the first part goes out at
    // this same time once the server is ready.
    net_upload_step();
    EXPECT_EQ(queued(), expected);
    run_server_command("sendready");

    struct step {
        double time;
        std::string sent; // what the step adds, "" for nothing
    };
    // Each part is due 0.25 s after the one before, and a step exactly on time sends. The name
    // follows in a step of its own after the last part, and later steps add nothing.
    const step steps[] = {
        {2.0, "sendpart -" + bytes.substr(0, 256)},
        {2.1, ""},
        {2.2499, ""},
        {2.25, "sendpart -" + bytes.substr(256, 256)},
        {2.5, "sendpart -" + bytes.substr(512, 88)},
        {2.7, ""},
        {2.75, "namefile track.zip"},
        {3.0, ""},
        {9.0, ""},
    };
    for (const step& s : steps) {
        running_time = s.time;
        net_upload_step();
        if (!s.sent.empty())
            expected.push_back({24, s.sent});
        EXPECT_EQ(queued(), expected) << "at " << s.time;
    }
    EXPECT_EQ(net_client.upload_file, nullptr);
}

// The server learns the name last, so leaving it out is what keeps a damaged file from being
// completed there.
TEST_F(server_messages, a_read_error_stops_the_upload_without_its_name)
{
    // A gzip file cut short: the bytes before the damage are not a whole file.
    const std::string cut = {'\x1f', '\x8b', '\x08', '\0', '\0', '\0', '\0', '\0', '\0', '\x03', '\x4b', '\x4c'};
    write_outgoing("broken.gz", cut);
    // Set directly in place of a "sendready" command; starting an upload leaves the flag as it is.
    net_client.upload_ready = 1;
    // The file on disk is broken.gz; it is found under the plain name and unpacked as it is read.
    start_file_upload("broken");
    for (double t : {2.0, 2.25, 2.5, 2.75}) {
        running_time = t;
        net_upload_step();
    }
    for (const queued_message& m : queued())
        EXPECT_EQ(m.payload.find("namefile"), std::string::npos);
    EXPECT_EQ(last_line(), "Can't read file, transfer stopped");
    EXPECT_EQ(net_client.upload_file, nullptr);
}

// A name given to the upload and the console line that refuses it.
struct refused_name {
    const char* name;
    const char* message;
};

// Dots are allowed characters, so "." and ".." need a rule of their own, while the slash in
// "../config" fails the character rule. "absent.txt" passes every name rule and fails only at
// opening.
TEST_F(server_messages, upload_names_are_plain_and_the_file_must_open)
{
    write_outgoing("ok.txt", "x");
    const std::string too_long(1014, 'n');
    const refused_name cases[] = {
        {"", "Filename must name a file"},
        {".", "Filename must name a file"},
        {"..", "Filename must name a file"},
        {"../config", "Filename may only contain alphanumeric characters, '_' or '.'"},
        {"a b", "Filename may only contain alphanumeric characters, '_' or '.'"},
        {"ok.txt ", "Filename may only contain alphanumeric characters, '_' or '.'"},
        {too_long.c_str(), "Filename too long"},
        {"absent.txt", "Can't open file"},
    };
    for (const refused_name& c : cases) {
        start_file_upload(c.name);
        EXPECT_EQ(last_line(), c.message) << '"' << c.name << '"';
    }
    // A refused name stops before the request, so the server hears nothing of it.
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(net_client.upload_file, nullptr);

    // The longest name that fits is tried (and is absent).
    start_file_upload(std::string(1013, 'n').c_str());
    EXPECT_EQ(last_line(), "Can't open file");

    // A second upload replaces the first.
    start_file_upload("ok.txt");
    // The first request is already queued and is not taken back, so two "sendfile" messages
    // remain.
    start_file_upload("ok.txt");
    EXPECT_EQ(console_line_back(2), std::string("Stopping previous transfer"));
    EXPECT_EQ(queued().size(), 2u);
}

// "senddenied" is matched by its first word, so the text after it does no harm, unlike with
// "sendready". It also takes back the server's readiness, and the next upload has to wait for a
// new "sendready".
TEST_F(server_messages, upload_ends_with_denial_reset_or_no_connection)
{
    write_outgoing("f", "abc");
    run_server_command("sendready");
    start_file_upload("f");
    ASSERT_NE(net_client.upload_file, nullptr);
    run_server_command("senddenied now");
    EXPECT_EQ(last_line(), "Send file denied");
    EXPECT_EQ(net_client.upload_file, nullptr);
    EXPECT_EQ(net_client.upload_ready, 0);
    EXPECT_STREQ(net_client.upload_text, "");

    // The client reset closes the upload and forgets that the server was ready.
    run_server_command("sendready");
    start_file_upload("f");
    net_reset_server_messages();
    EXPECT_EQ(net_client.upload_file, nullptr);
    EXPECT_EQ(net_client.upload_ready, 0);

    // Offline nothing is queued, so nothing is said to be sent.
    net_close_socket(net_client.socket);
    net_client.socket = -1;
    start_file_upload("f");
    // The file exists, so the missing connection is what stops the upload, and no file is left
    // open.
    EXPECT_EQ(last_line(), "Not connected to server");
    EXPECT_EQ(net_client.upload_file, nullptr);
}

// ---- Setup-change report ----

TEST_F(server_messages, setup_changes_are_reported_every_five_seconds)
{
    // Makes the present setup the starting point, so the first report finds no change.
    snapshot_setup_changes();
    const std::string head = "[SPAM] Setup change ";
    std::string none(setup_change_count, '-');
    running_time = 10.0;
    net_client.setup_report_time = 0.0;
    // Even with nothing to say, this call starts a new five-second wait: the next report is due at
    // 15.0, which is why 14.9 below stays silent.
    report_setup_changes();
    EXPECT_TRUE(queued().empty()); // nothing changed

    setup_change_table[1].changed = 1;
    setup_change_table[39].changed = 1;
    std::string changes = none;
    changes[1] = setup_change_table[1].letter;
    changes[39] = setup_change_table[39].letter;
    running_time = 14.9;
    report_setup_changes();
    EXPECT_TRUE(queued().empty()); // not due yet
    running_time = 15.0;
    report_setup_changes();
    EXPECT_EQ(queued(), (std::vector<queued_message>{{19, head + changes + "\n"}}));
    // Reporting clears the mark, so a change is told once.
    EXPECT_EQ(setup_change_table[1].changed, 0);

    // Offline the report goes to the console.
    net_close_socket(net_client.socket);
    net_client.socket = -1;
    setup_change_table[0].changed = 1;
    running_time = 20.0;
    report_setup_changes();
    changes = none;
    changes[0] = setup_change_table[0].letter;
    // Entries 1 and 39 show '-' again, and the line keeps its newline on the console too.
    EXPECT_EQ(last_line(), head + changes + "\n");
    EXPECT_EQ(setup_change_table[0].changed, 0);

    net_mark_setup_changed();
    EXPECT_EQ(net_client.setup_changed, 1);
}

} // namespace

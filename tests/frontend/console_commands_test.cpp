// The console line handler: the command table's matching rules and messages,
// the clamps, the chat limit, the position log and the commands that read
// and write files in a fresh home folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bike/race_shared.h"
#include "bike/rider_services.h"
#include "core/array.h"
#include "core/console.h"
#include "core/file_index.h"
#include "core/search_roots.h"
#include "frontend/console_commands.h"
#include "frontend/main_loop.h"
#include "frontend/position_log.h"
#include "frontend/settings.h"
#include "race/demo_record.h"
#include "race/race_state.h"
#include "race/timing_gates.h"
#include "race/track_digest.h"
#include "race/track_load.h"
#include "terrain/terrain_inputs.h"
#include "tests/support/subprocess.h"

namespace {

// What the console ring received since `from`.
std::vector<std::string> lines_since(int32_t from)
{
    std::vector<std::string> out;
    for (int32_t i = from; i != console.write_index; i = (i + 1) % console_ring_lines)
        out.push_back(console.lines[i]);
    return out;
}

struct console_case {
    const char* line;
    int taken;
    const char* said; // the one line printed, NULL for none
};

class ConsoleCommands : public testing::Test {
protected:
    void SetUp() override
    {
        saved = {draw_fps, spam_hidden, message_lines, demo_backups, billboard_optimize_lookahead, map_scale,
                 position_log, track_load_state.track_reload_pending, running_time, race.viewed_slot};
        draw_fps = 0;
        spam_hidden = 1;
        message_lines = 5;
        demo_backups = 3;
        billboard_optimize_lookahead = 8;
        map_scale = 1.0f;
        position_log = {0, 10.0f};
        track_load_state.track_reload_pending = 0;
        race.viewed_slot = 0; // holds no rider in a test
        last_chat_time = 0.0;
        running_time = 100.0;
    }
    void TearDown() override
    {
        draw_fps = saved.draw_fps;
        spam_hidden = saved.spam_hidden;
        message_lines = saved.message_lines;
        demo_backups = saved.demo_backups;
        billboard_optimize_lookahead = saved.bbopt;
        map_scale = saved.map_scale;
        position_log = saved.log;
        track_load_state.track_reload_pending = saved.reload;
        running_time = saved.running_time;
        race.viewed_slot = saved.viewed;
        last_chat_time = 0.0;
    }
    // Runs the line and checks what it returned and printed.
    void expect(const console_case& c)
    {
        const int32_t from = console.write_index;
        EXPECT_EQ(handle_console_line(c.line), c.taken) << c.line;
        const std::vector<std::string> said = lines_since(from);
        if (!c.said) {
            EXPECT_TRUE(said.empty()) << c.line << " said " << said[0];
        } else {
            ASSERT_EQ(said.size(), 1u) << c.line;
            EXPECT_EQ(said[0], c.said) << c.line;
        }
    }
    struct {
        int32_t draw_fps, spam_hidden, message_lines, demo_backups, bbopt;
        float map_scale;
        position_log_settings log;
        int32_t reload;
        double running_time;
        int32_t viewed;
    } saved;
};

TEST_F(ConsoleCommands, TableMatchesClampsAndAnswers)
{
    const console_case cases[] = {
        // bbopt is a prefix: no number keeps the window, a number right after the word sets it.
        {"/bbopt", 1, "Billboard optimization window is now 8"},
        {"/bbopt16", 1, "Billboard optimization window is now 16"},
        {"/bbopt x", 1, "Billboard optimization window is now 16"},
        // mapscale is a word and clamps.
        {"/mapscale 100", 1, "Map scale set to 8.000000"},
        {"/mapscale 0", 1, "Map scale set to 0.125000"},
        {"/mapscale nan", 1, "Map scale set to 0.125000"},
        {"/mapscale2", 0, nullptr},
        {"/  mapscale 2", 1, "Map scale set to 2.000000"},
        // log: letters, then the spacing; alone it turns logging off.
        {"/log e2.5", 1, "Logging 0x1, spacing 2.500000"},
        {"/log", 1, "Logging 0x0, spacing 10.000000"},
        {"/log xe", 1, "Logging 0x1, spacing 10.000000"},
        {"/log e-3", 1, "Logging 0x1, spacing 0.100000"},
        {"/logs", 0, nullptr},
        // Toggles, the backslash, case and the bare slash.
        {"/togglefps", 1, "FPS display ON"},
        {"\\togglefps", 1, "FPS display OFF"},
        {"/TOGGLEFPS", 0, nullptr},
        {"/togglefps ", 0, nullptr},
        {"/", 0, nullptr},
        {"/togglespam", 1, "Hide spam OFF"},
        {"/togglespam", 1, "Hide spam ON"},
        // Clamped counts, and a missing number keeps the value.
        {"/messagelines 100000", 1, "Maximum showing messages is now 100"},
        {"/messagelines -4", 1, "Maximum showing messages is now 0"},
        {"/messagelines", 1, "Maximum showing messages is now 0"},
        {"/demobackups 5000", 1, "Now keeping 999 demo backups"},
        {"/demobackups -1", 1, "Now keeping 0 demo backups"},
        // Without a recording, or a rider in the viewed slot.
        {"/namedemo my race", 1, "Not currently recording a demo"},
        {"/pipe 1 2 3", 0, nullptr},
        {"/camangle 10 20", 0, nullptr},
        {"/fov 90", 1, "fov set"},
        {"/fovx", 1, "Usage: fov <degrees>"},
        {"/randdump", 1, nullptr},
        {"/forcereload", 1, "Track will be reloaded on next restart"},
        {"/savetrackinfo", 1, nullptr}, // no track loaded
        {"/unknown", 0, nullptr},
    };
    track_folder[0] = 0;
    for (const console_case& c : cases)
        expect(c);
    EXPECT_EQ(track_load_state.track_reload_pending, 1);
    EXPECT_EQ(message_lines, 0);
    EXPECT_EQ(position_log.flags, 1);
    EXPECT_FLOAT_EQ(position_log.spacing, 0.1f);
}

TEST_F(ConsoleCommands, NamedemoReachesTheRecorder)
{
    // No recording runs in this program, so the recorder itself answers.
    ASSERT_FALSE(demo_recording());
    expect({"/namedemo my race", 1, "Not currently recording a demo"});
}

TEST_F(ConsoleCommands, FpsHistogramPrintsAndZeroesTheBuckets)
{
    const uint32_t counts[8] = {3, 0, 7, 1, 0, 0, 2, 9};
    memcpy(frame_time_histogram, counts, sizeof counts);
    expect({"/fpshist", 1, "128=3 64=0 32=7 16=1 8=0 4=0 2=2 1=9 "});
    for (uint32_t c : frame_time_histogram)
        EXPECT_EQ(c, 0u);
}

// Chat: at most one line every 2 seconds, refused lines stay in the input,
// and the typed text is never printed or used as a format.
TEST_F(ConsoleCommands, ChatIsLimitedAndNeverPrinted)
{
    running_time = 1.5; // within 2 s of the program's start
    expect({"hello", 0, "No one likes a spammer"});
    running_time = 10.0;
    expect({"%s%s%n hello", 1, "Not connected to server"});
    running_time = 12.0;
    expect({"again", 0, "No one likes a spammer"});
    running_time = 12.01;
    expect({"again", 1, "Not connected to server"});
    EXPECT_DOUBLE_EQ(last_chat_time, 12.01);
}

TEST(PositionLog, AppendsMeasuresAndEmpties)
{
    create_position_log();
    clear_position_log();
    EXPECT_EQ(rider_services.append_log_point, append_log_point);
    EXPECT_FLOAT_EQ(distance_to_last_log_point(1, 2, 3), 1000000.0f);
    const std::string long_text(2000, 'x');
    for (int i = 0; i < 40; i++)
        append_log_point((float)i, 0, 0, i == 39 ? long_text.c_str() : "front:\n");
    ASSERT_EQ(position_log_points.count, 40);
    const position_log_entry* e = array_items<position_log_entry>(&position_log_points);
    EXPECT_EQ(e[10].x, 10.0f);
    EXPECT_STREQ(e[10].text, "front:\n");
    EXPECT_EQ(strlen(e[39].text), 1023u);
    EXPECT_FLOAT_EQ(distance_to_last_log_point(39, 3, 4), 5.0f);
    position_log_order.count = 3;
    EXPECT_EQ(handle_console_line("/clearlog"), 1);
    EXPECT_EQ(position_log_points.count, 0);
    EXPECT_EQ(position_log_order.count, 0);
    EXPECT_FLOAT_EQ(distance_to_last_log_point(0, 0, 0), 1000000.0f);
    free_position_log();
}

// Labels farthest first, and only those at least 2 ft in front of the camera.
TEST(PositionLog, LabelsGoFarthestFirstAndOnlyAheadOfTheCamera)
{
    create_position_log();
    clear_position_log();
    // Looking down -z from the origin: z = -1.5 is too close, z = 3 behind.
    const float zs[] = {-10, -1.5f, -300, 3, -2.5f, -40.25f};
    for (float z : zs)
        append_log_point(0, 0, z, "p");
    const float position[3] = {0, 0, 0};
    const float orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ASSERT_EQ(order_log_labels(position, orientation), 4);
    const int32_t* order = array_items<int32_t>(&position_log_order);
    const int32_t expected[] = {2, 5, 0, 4};
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(order[k], expected[k]) << k;
    free_position_log();
}

// The commands that write and read files, in a fresh home folder.
TEST(ConsoleFiles, TrackInfoFrameTimesSetupsAndFileList)
{
    const std::string home = make_temp_folder();
    const std::string data = make_temp_folder();
    std::ofstream(data + "/Grass.PNG") << "x";
    std::ofstream(data + "/dirt.png") << "x";
    std::ofstream(data + "/notes.txt") << "x";
    const subprocess_result result = run_in_subprocess([&] {
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("QZ_HOME", data.c_str(), 1);
        free_search_roots();
        auto run = [](const char* line) {
            const int32_t from = console.write_index;
            handle_console_line(line);
            return lines_since(from);
        };
        auto said = [&](const char* line, const char* message) {
            const std::vector<std::string> s = run(line);
            return s.size() == 1 && s[0] == message;
        };
        strcpy(track_folder, "tracks/mine");
        track_course.laps.first_length = 7;
        track_course.laps.normal_length = 5;
        race_status.start_gate_count = 40;
        for (int i = 0; i < 20; i++)
            track_digest[i] = (uint8_t)(i * 13);
        if (!said("/savetrackinfo", "Track info saved to tracks/mine.trackinfo"))
            return 1;
        std::string expected = "dir=tracks/mine\nlongname=tracks/mine\nfirstlap=7\nnormallap=5\ngatecount=40\nhash=";
        char hex[3];
        for (int i = 0; i < 20; i++) {
            snprintf(hex, sizeof hex, "%02x", (i * 13) & 255);
            expected += hex;
        }
        expected += "\n";
        if (read_whole_file(home + "/Velmoor/tracks/mine.trackinfo") != expected)
            return 2;

        static float times[2] = {0.5f, 0.25f};
        frame_time_log = times;
        frame_time_log_count = 2;
        if (!said("/saveframetimes", "Frame times saved to \"frametimes.txt\"") || frame_time_log_count != 0)
            return 3;
        if (read_whole_file(home + "/Velmoor/frametimes.txt") != "0.500000\n0.250000\n")
            return 4;

        if (!said("/writesetup  fast one ", "Setup written") ||
            !std::filesystem::exists(home + "/Velmoor/setups/fast one"))
            return 5;
        if (!said("/readsetup fast one", "Setup updated"))
            return 6;
        // Names that would leave the setups folder are refused.
        if (!said("/writesetup ../config", "Error writing setup") || !said("/readsetup ../../x", "Error reading setup") ||
            !said("/writesetup a/b", "Error writing setup") || !said("/writesetup", "Error writing setup"))
            return 7;
        if (!said("/readsetup none such", "Error reading setup"))
            return 8;
        if (!said("/writekeys ../out", "Error saving camera keys"))
            return 9;

        // listfiles with a text: the entries holding it in any case.
        file_index_build();
        const std::vector<std::string> listed = run("/listfiles PNG");
        const std::string both = listed.size() == 2 ? listed[0] + listed[1] : "";
        if (both.find("dirt.png") == std::string::npos || both.find("Grass.PNG") == std::string::npos)
            return 10;
        if (run("/listfiles").size() < 3)
            return 11;
        return 0;
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

} // namespace

// Damaged files a player can end up with, through the real program under the
// offscreen driver: a track whose terrain is cut short, whose gates are
// garbage or whose lighting holds values that would break the picture, a
// folder with no track in it, a demo that is not there, and a configuration
// file with not one setting in it. Each is said on standard error in a line
// that names the file; a failed load is shown on the title screen (recorded
// with --record-video) and the program still ends cleanly when asked.
#include <gtest/gtest.h>

#include <signal.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "frontend/start_lists.h"
#include "tests/frontend/program_run.h"
#include "tests/support/subprocess.h"
#include "tools/stock_track_extras.h"

namespace {

const int width = 320, height = 240;
const std::string frame_header = "P6\n320 240\n255\n";
const size_t frame_bytes = frame_header.size() + (size_t)width * height * 3;

std::string gzip(const std::string& plain)
{
    z_stream z = {};
    deflateInit2(&z, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, plain.size()) + 64, '\0');
    z.next_in = (Bytef*)plain.data();
    z.avail_in = (uInt)plain.size();
    z.next_out = (Bytef*)out.data();
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The practice field as the folder "tracks/bad" of the run's home folder,
// with its terrain stored as gzip; `damage` then changes what it likes.
void write_track(const program_run& run, const std::function<void(const std::string&)>& damage)
{
    namespace field = stock_track::field;
    const std::string folder = run.home + "/Velmoor/tracks/bad/";
    std::filesystem::create_directories(folder);
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder + name, std::ios::binary) << bytes;
    };
    write("desc", "Bad Field\n");
    write("terrain.hf.gz", gzip(field::heightfield_text()));
    write("tileinfo", field::tileinfo());
    write("tilemap", field::tilemap_text());
    write("timing_gates", field::timing_gates_text());
    write("lighting", field::lighting_text());
    damage(folder);
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The last whole frame of the recording.
std::string last_frame(const std::string& video)
{
    if (video.size() < frame_bytes)
        return "";
    return video.substr((video.size() / frame_bytes - 1) * frame_bytes + frame_header.size(), frame_bytes - frame_header.size());
}

// Pixels of white text in the band of the picture's top lines, left of the
// sun, where the title screen writes its message: white strokes with a much
// darker pixel two to one side, which the soft clouds of the title picture
// never have.
int text_in_top_band(const std::string& pixels)
{
    auto red = [&](int x, int y) { return ((const uint8_t*)pixels.data())[((size_t)y * width + x) * 3]; };
    int text = 0;
    for (int y = 0; y < height / 8; y++)
        for (int x = 2; x < width * 3 / 4; x++) {
            const uint8_t* p = (const uint8_t*)pixels.data() + ((size_t)y * width + x) * 3;
            if (p[0] > 200 && p[1] > 200 && p[2] > 200 && (red(x - 2, y) + 90 < p[0] || red(x + 2, y) + 90 < p[0]))
                text++;
        }
    return text;
}

// The frame, in the build's test output folder, for a person to look at.
void keep_frame(const std::string& name, const std::string& pixels)
{
    std::ofstream(test_output_path(name + ".ppm"), std::ios::binary) << frame_header << pixels;
}

TEST(DamagedFiles, ATrackThatDoesNotLoadIsSaidAndTheTitleScreenShowsWhy)
{
    struct track_case {
        const char* name;
        std::function<void(const std::string&)> damage;
        const char* said; // after "Can't load track tracks/bad: "
    };
    const track_case cases[] = {
        {"truncated_terrain",
         [](const std::string& folder) {
             const std::string whole = gzip(stock_track::field::heightfield_text());
             write_file(folder + "terrain.hf.gz", whole.substr(0, whole.size() / 2));
         },
         "tracks/bad/terrain.hf.gz: Error reading heights"},
        {"empty_folder",
         [](const std::string& folder) {
             std::filesystem::remove_all(folder);
             std::filesystem::create_directories(folder);
         },
         "tracks/bad: no track there"},
    };
    for (const track_case& c : cases) {
        program_run run;
        write_track(run, c.damage);
        run.start({"--nosound", "--record-video", "--width", std::to_string(width), "--height",
                   std::to_string(height), "--track", "tracks/bad"});
        const std::string line = std::string("Can't load track tracks/bad: ") + c.said;
        ASSERT_TRUE(run.wait_for([&] { return run.err().find(line) != std::string::npos; })) << c.name << "\n"
                                                                                                << run.err();
        // The title screen tells of it, frame after frame.
        ASSERT_TRUE(run.wait_for([&] { return run.out().size() >= 2 * frame_bytes; })) << c.name;
        EXPECT_EQ(run.finish(), 0) << c.name << "\n" << run.err();
        const std::string frame = last_frame(run.out());
        EXPECT_GT(text_in_top_band(frame), 40) << c.name;
        keep_frame(std::string("damaged_") + c.name, frame);
        const std::string log = run.log();
        EXPECT_NE(log.find(line), std::string::npos) << log;
        expect_in_order(log, {line, "Deallocating bikes", "Writing config files"});
        EXPECT_EQ(log.find("Max loading delay"), std::string::npos) << c.name << ": a race was set up\n" << log;
    }
}

// Damaged timing gates take the track's timing away, not the track: the
// fault is said, and the race (or the editor) opens on the ground with the
// starting positions read before it.
TEST(DamagedFiles, DamagedGatesLeaveTheTrackWithoutTiming)
{
    for (const bool editor : {false, true}) {
        program_run run;
        write_track(run, [](const std::string& folder) {
            write_file(folder + "timing_gates", "startinggate:\n[ 0 0 0 ] 0\n[ x y\ncheckpoints:\n");
        });
        std::vector<std::string> args = {"--nosound", "--record-video", "--width", std::to_string(width),
                                          "--height", std::to_string(height), "--track", "tracks/bad"};
        if (editor) args.push_back("--editor");
        run.start(args);
        const std::string said = "tracks/bad/timing_gates: Error reading starting gate";
        ASSERT_TRUE(run.wait_for([&] { return run.out().size() >= 3 * frame_bytes; })) << run.log() << run.err();
        EXPECT_EQ(run.finish(), 0) << run.err();
        EXPECT_NE(run.err().find(said), std::string::npos) << run.err();
        const std::string log = run.log();
        EXPECT_EQ(log.find("Can't load track"), std::string::npos) << log;
        expect_in_order(log, {said, "Max loading delay", "Writing config files"});
        keep_frame(editor ? "damaged_gates_editor" : "damaged_gates_race", last_frame(run.out()));
    }
}

// Values that would break the picture are logged with the file and replaced:
// the race runs with the sky above the ground.
TEST(DamagedFiles, BadLightingValuesAreSaidAndTheRaceIsDrawn)
{
    program_run run;
    write_track(run, [](const std::string& folder) {
        write_file(folder + "lighting", "near_plane -5\nfar_plane 1e-9\nsun_color [ nan 1e30 0.5 ]\n"
                                        "ambient [ 1e30 1e30 0 ]\n");
    });
    run.start({"--nosound", "--record-video", "--width", std::to_string(width), "--height", std::to_string(height),
               "--track", "tracks/bad"});
    ASSERT_TRUE(run.wait_for([&] { return run.out().size() >= 3 * frame_bytes; })) << run.log() << run.err();
    EXPECT_EQ(run.finish(), 0) << run.err();
    const std::string err = "\n" + run.err();
    for (const char* said : {"tracks/bad/lighting: near_plane -5 ", "tracks/bad/lighting: far_plane 1e-09 ",
                             "tracks/bad/lighting: sun_color ", "tracks/bad/lighting: ambient "})
        EXPECT_NE(err.find(std::string("\n") + said), std::string::npos) << said << "\n" << err;
    const std::string frame = last_frame(run.out());
    keep_frame("damaged_lighting", frame);
    // Sky at the top, ground at the bottom: the rows differ, and neither is
    // one solid colour.
    const uint8_t* top = (const uint8_t*)frame.data();
    const uint8_t* bottom = top + (size_t)(height - 1) * width * 3;
    int differ = 0;
    for (int x = 0; x < width; x++) differ += std::abs(top[x * 3 + 2] - bottom[x * 3 + 2]) > 20;
    EXPECT_GT(differ, width / 2);
    // The ground ahead (above the handlebars) shows its texture.
    const uint8_t* ground = top + (size_t)(height * 5 / 8) * width * 3;
    int ground_shades = 0;
    for (int x = 1; x < width; x++) ground_shades += std::abs(ground[x * 3 + 1] - ground[x * 3 - 2]) > 0;
    EXPECT_GT(ground_shades, 10) << "the ground is one solid colour";
}

TEST(DamagedFiles, ADemoThatIsNotThereIsSaid)
{
    program_run run;
    run.start({"--nosound", "--width", "160", "--height", "120", "nosuchdemo.dmo"});
    const std::string line = "Can't play demo nosuchdemo.dmo: nosuchdemo.dmo: Can't open it";
    ASSERT_TRUE(run.wait_for([&] { return run.err().find(line) != std::string::npos; })) << run.err();
    EXPECT_EQ(run.finish(), 0) << run.err();
    EXPECT_NE(run.log().find(line), std::string::npos) << run.log();
}

// A race recorded until the program is killed: the next start offers what
// was written as the demo "unfinished", beside the last whole demo, and it
// plays.
TEST(DamagedFiles, ARecordingCutShortByAKillIsOfferedAtTheNextStart)
{
    program_run killed;
    const std::string demos = killed.home + "/Velmoor/demos/";
    std::filesystem::create_directories(demos);
    write_file(demos + "default.qzdemo", "the last whole demo");
    const std::string config = "video_mode=Windowed\nrecord=Yes\n";
    killed.start({"--nosound", "--width", "160", "--height", "120", "--track", "tracks/stock"}, "", config);
    const std::string temporary = demos + "default.qzdemo.tmp";
    ASSERT_TRUE(killed.wait_for([&] {
        std::error_code e;
        return std::filesystem::file_size(temporary, e) > 4000 && !e;
    })) << killed.log();
    kill(killed.pid, SIGKILL);
    killed.exited(true);

    // Each run writes its own log. The next one opens Playback Race, whose
    // list shows the demo, and takes a picture of it.
    std::filesystem::remove(killed.log_path());
    program_run next(killed);
    const std::string report = killed.home + "/playback.txt";
    next.start_here([&] {
        program_play::tic_player p;
        p.wait("the main menu", [] { return menu_screen == screen_main; });
        p.press("down", screen_main, 1, "to Playback Race");
        p.type_only("enter", "open Playback Race");
        p.wait("Playback Race", [] { return menu_screen == screen_playback; });
        p.then([&p] {
            for (int32_t i = 0; i < demo_list_count; i++) p.note("demo", demo_list[i].label);
        });
        p.screenshot("playback");
        p.then([] { quit_requested = 1; });
        return program_play::play_program(p, report, {"--nosound", "--debug", "--width", "320", "--height", "240"});
    });
    ASSERT_TRUE(next.wait_for([&] { return next.exited(false); }, 300.0)) << read_whole_file(report) << next.log();
    EXPECT_EQ(next.exit_code, 0) << next.err();
    const std::string played_menus = read_whole_file(report);
    EXPECT_NE(played_menus.find("ok 1"), std::string::npos) << played_menus;
    EXPECT_NE(played_menus.find("demo unfinished\n"), std::string::npos) << played_menus;
    EXPECT_NE(played_menus.find("demo default\n"), std::string::npos) << played_menus;
    std::error_code e;
    std::filesystem::copy_file(killed.home + "/Velmoor/screenshot001.png", test_output_path("cut_demo_playback_list.png"),
                               std::filesystem::copy_options::overwrite_existing, e);
    EXPECT_FALSE(e) << e.message();
    const std::string log = next.log();
    expect_in_order(log, {"A recording cut short is kept as demos/unfinished.qzdemo",
                          "demos/unfinished.qzdemo -> unfinished"});
    EXPECT_EQ(read_whole_file(demos + "default.qzdemo"), "the last whole demo");
    EXPECT_FALSE(std::filesystem::exists(temporary));

    std::filesystem::remove(killed.log_path());
    program_run played(killed);
    played.start({"--nosound", "--width", "160", "--height", "120", demos + "unfinished.qzdemo"}, "", config);
    ASSERT_TRUE(played.wait_for([&] { return played.log().find("Max loading delay") != std::string::npos; }))
        << played.log() << played.err();
    EXPECT_EQ(played.finish(), 0) << played.err();
    EXPECT_EQ(played.err().find("Can't play demo"), std::string::npos) << played.err();
}

// A configuration with not one setting in it is the player's file all the
// same: it is kept beside the new one, which the shutdown writes.
TEST(DamagedFiles, AnUnreadableConfigurationIsKept)
{
    const std::string binary("\x00\x01\xfe\xff\x13\x37 binary", 14);
    const std::string cases[] = {binary, "random text without any setting\nat all\n", std::string(10 << 20, 'x')};
    for (const std::string& config : cases) {
        program_run run;
        run.start({"--nosound", "--width", "160", "--height", "120"}, "", config);
        ASSERT_TRUE(run.wait_for([&] { return run.log().find("Stock collision shapes") != std::string::npos; }))
            << run.log() << run.err();
        EXPECT_EQ(run.finish(), 0) << run.err();
        const std::string folder = run.home + "/Velmoor/";
        EXPECT_TRUE(read_whole_file(folder + "config.unreadable") == config) << config.substr(0, 40);
        EXPECT_NE(read_whole_file(folder + "config").find("xres=160\n"), std::string::npos);
        const std::string line = folder + "config: no setting could be read from it; kept as " + folder +
                                 "config.unreadable";
        EXPECT_NE(run.err().find(line), std::string::npos) << run.err();
        EXPECT_NE(run.log().find(line), std::string::npos) << run.log();
    }
}

// An archive cut short holds none of its files; which one and why is said on
// standard error and on the title screen, and the game goes on without it.
TEST(DamagedFiles, ADamagedArchiveIsNamedOnTheTitleScreen)
{
    program_run run;
    std::filesystem::create_directories(run.home + "/Velmoor");
    write_file(run.home + "/Velmoor/addon.saf", "3 a.txt\n4 b.txt\n-\nabcdef");
    run.start({"--nosound", "--record-video", "--width", std::to_string(width), "--height", std::to_string(height)});
    const std::string line = run.home + "/Velmoor/addon.saf: damaged archive, none of its files are used: its "
                                        "members run past the end of the file (it is cut short)";
    ASSERT_TRUE(run.wait_for([&] { return run.err().find(line) != std::string::npos; })) << run.err();
    ASSERT_TRUE(run.wait_for([&] { return run.out().size() >= 2 * frame_bytes; })) << run.err();
    EXPECT_EQ(run.finish(), 0) << run.err();
    const std::string frame = last_frame(run.out());
    EXPECT_GT(text_in_top_band(frame), 40);
    keep_frame("damaged_archive", frame);
    EXPECT_NE(run.log().find(line), std::string::npos);
}

// The game data's own archive damaged past the part its digest covers: no
// track is left, and the line that says so names the archive and why.
TEST(DamagedFiles, ADamagedGameDataArchiveIsNamedWithNoTracksFound)
{
    program_run run;
    const std::string data = run.home + "/data";
    std::filesystem::create_directories(data);
    const std::string stock =
        read_whole_file((std::filesystem::path(stock_game_data_folder()) / "zzzz.saf").string());
    ASSERT_GT(stock.size(), (size_t)(1 << 20) + 4096);
    write_file(data + "/zzzz.saf", stock.substr(0, (1 << 20) + 4096));
    run.start({"--nosound", "--width", "160", "--height", "120"}, data);
    EXPECT_TRUE(run.wait_for([&] { return run.exited(false); }));
    EXPECT_EQ(run.exit_code, 1) << run.err();
    const std::string said = "No tracks found\n" + data + "/zzzz.saf: damaged archive, none of its files are used: "
                                                           "its members run past the end of the file (it is cut short)";
    EXPECT_NE(run.err().find(said), std::string::npos) << run.err();
}

// A symbolic link or a FIFO planted as "lastlog.txt": the file the link
// names keeps its bytes, the FIFO does not hold start-up, the run goes on
// without a log and ends when asked.
TEST(DamagedFiles, ALinkOrAFifoPlantedAsTheLogIsRefused)
{
    for (const bool fifo : {false, true}) {
        program_run run;
        std::filesystem::create_directories(run.home + "/Velmoor");
        const std::string outside = run.home + "/outside.txt";
        write_file(outside, "not the log's\n");
        if (fifo)
            ASSERT_EQ(mkfifo(run.log_path().c_str(), 0600), 0);
        else
            std::filesystem::create_symlink(outside, run.log_path());
        run.start({"--nosound", "--width", "160", "--height", "120"});
        const std::string line = "Refusing the log file " + run.log_path() + ": " +
                                 (fifo ? "it is not a regular file" : "it is a symbolic link");
        ASSERT_TRUE(run.wait_for([&] { return run.err().find(line) != std::string::npos; }, 30)) << run.err();
        // Start-up went on: the configuration it read back at the end is written.
        EXPECT_EQ(run.finish(), 0) << run.err();
        EXPECT_EQ(read_whole_file(outside), "not the log's\n");
        EXPECT_NE(read_whole_file(run.home + "/Velmoor/config").find("xres=160\n"), std::string::npos) << fifo;
    }
}

// Saves that fail are said on standard error as well as in the log, which a
// full disk may have cut short: the demo of the race, the robots' learned
// lines and the configuration, each stopped here by what stands in the way
// of its file.
TEST(DamagedFiles, SavesThatFailAreSaidOnStandardError)
{
    program_run run;
    const std::string folder = run.home + "/Velmoor/";
    std::filesystem::create_directories(folder + "demos/default.qzdemo");
    write_file(folder + "demos/default.qzdemo/in the way", "x");
    write_file(folder + "tracks", "a file where the folder should be");
    std::filesystem::create_directories(folder + "config.tmp");
    run.start({"--nosound", "--learn", "--record-video", "--width", std::to_string(width), "--height",
               std::to_string(height), "--track", "tracks/field"},
              "", "video_mode=Windowed\nrecord=Yes\n");
    ASSERT_TRUE(run.wait_for([&] { return run.out().size() >= 3 * frame_bytes; })) << run.err();
    EXPECT_EQ(run.finish(), 0) << run.err();
    for (const char* said : {"The demo demos/default.qzdemo was not kept",
                             "Can't write 'tracks/field/lines_novice': the lines learned in this race are lost",
                             "Can't write \"config\": the settings of this run are lost"}) {
        EXPECT_NE(run.err().find(said), std::string::npos) << said << "\n" << run.err();
        EXPECT_NE(run.log().find(said), std::string::npos) << said;
    }
}

} // namespace

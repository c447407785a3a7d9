// The real program in a child process under the offscreen driver: start-up
// and shutdown in order, the exit codes, "@config" written, and the video
// frames of --record-video.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bike/race_shared.h"
#include "bike/script_sound.h"
#include "frontend/camera_keyframes.h"
#include "frontend/loading_screen.h"
#include "frontend/main_loop.h"
#include "frontend/cameras.h"
#include "frontend/console_screen.h"
#include "frontend/list_chooser.h"
#include "frontend/menus.h"
#include "frontend/program.h"
#include "frontend/screenshot.h"
#include "race/points_series.h"
#include "race/track_list.h"
#include "race/track_load.h"
#include "tests/frontend/program_run.h"
#include "tests/support/subprocess.h"

namespace {

TEST(ProgramRun, StartsOnTheTitleScreenAndShutsDownInOrder)
{
    program_run run;
    run.start({"--width", "320", "--height", "240"});
    ASSERT_TRUE(run.wait_for([&] { return run.log().find("Stock collision shapes") != std::string::npos; }))
        << run.log() << run.err();
    EXPECT_EQ(run.finish(), 0) << run.err();
    expect_in_order(run.log(), {
        "Velmoor version 2026-12-15-0001 snapshot",
        "GL_VENDOR: ",
        "GL_RENDERER: ",
        "GL_VERSION: ",
        "GL_EXTENSIONS: ",
        "Stock collision shapes: ",
        "Deallocating bikes",
        "Finished deallocating bikes",
        "Freeing memory (1)",
        "Closing input devices",
        "Closing audio",
        "Writing config files",
        "Freeing memory (2)",
        "Freeing memory (3)",
        "Freeing file list",
        "Freeing memory (4)",
        "Deleting textures",
        "Deleting models",
    });
    const std::string config = read_whole_file(run.home + "/Velmoor/config");
    EXPECT_NE(config.find("xres=320"), std::string::npos) << config;
    EXPECT_NE(config.find("yres=240"), std::string::npos) << config;
    // Progress goes to the log and the screen, never to standard output.
    EXPECT_EQ(run.out(), "");
}

TEST(ProgramRun, RecordVideoWritesWholeFramesOfTheWindowSize)
{
    program_run run;
    const int w = 160, h = 120;
    const std::string header = "P6\n160 120\n255\n";
    const size_t frame_bytes = header.size() + (size_t)w * h * 3;
    run.start({"--record-video", "--nosound", "--width", std::to_string(w), "--height", std::to_string(h), "--track",
               "tracks/stock"});
    ASSERT_TRUE(run.wait_for([&] { return run.out().size() >= 3 * frame_bytes; })) << run.log() << run.err();
    EXPECT_EQ(run.finish(), 0) << run.err();
    const std::string video = run.out();
    ASSERT_GE(video.size(), 3 * frame_bytes);
    EXPECT_EQ(video.size() % frame_bytes, 0u);
    for (size_t at = 0; at + frame_bytes <= video.size(); at += frame_bytes)
        ASSERT_EQ(video.compare(at, header.size(), header), 0) << "frame at " << at;
    // The last frame shows the terrain under the sky: the bottom rows differ
    // from the top rows.
    const size_t last = video.size() - frame_bytes + header.size();
    const uint8_t* top = (const uint8_t*)video.data() + last;
    const uint8_t* bottom = top + (size_t)(h - 1) * w * 3;
    int differ = 0;
    for (int x = 0; x < w; x++) differ += std::abs(top[x * 3 + 2] - bottom[x * 3 + 2]) > 20;
    EXPECT_GT(differ, w / 2);
    std::ofstream(test_output_path("program_video_frame.ppm"), std::ios::binary)
        << video.substr(video.size() - frame_bytes);
    expect_in_order(run.log(), {"Loading terrain", "Creating terrain texture pyramid", "Deallocating bikes"});
}

// "--track" loads the whole track through the track loader, each step shown
// on the loading screen; the longest gap between two loading frames names a
// message that was on screen. The folder picks the Track choice, which the
// configuration keeps.
TEST(ProgramRun, TrackOptionLoadsTheChosenTrackWithItsSteps)
{
    // Every stock track has every file a track needs: nothing in the log or
    // on standard error says that anything was wrong or missing.
    struct track_case {
        const char* folder;
        const char* title;
        std::vector<std::string> steps;
    };
    const track_case cases[] = {
        {"tracks/stock", "Meadow Motocross",
         {"Resetting", "Remembering lines", "Cleaning up", "Scanning", "Loading lighting", "Loading terrain",
          "Loading flaggers", "Loading billboards", "Loading statues", "Loading map", "Analyzing lines", "Loading bikes", "Loading track script"}},
        {"tracks/field", "Practice Field",
         {"Resetting", "Remembering lines", "Cleaning up", "Scanning", "Loading lighting", "Loading terrain",
          "Loading flaggers", "Loading map", "Analyzing lines", "Loading bikes", "Loading track script"}},
    };
    for (const track_case& c : cases) {
        program_run run;
        run.start({"--nosound", "--width", "160", "--height", "120", "--track", c.folder});
        ASSERT_TRUE(run.wait_for([&] { return run.log().find("Max loading delay was ") != std::string::npos; })) << run.log() << run.err();
        EXPECT_EQ(run.finish(), 0) << run.err();
        const std::string log = run.log();
        std::vector<std::string> lines = c.steps;
        for (const char* after : {"Max loading delay was ", "Deallocating bikes", "Deallocating track",
                                  "Finished deallocating track", "Writing config files"})
            lines.push_back(after);
        expect_in_order(log, lines);
        const size_t gap = log.find("Max loading delay was ");
        const size_t open = log.find(" (", gap), close = log.find(")\n", gap);
        ASSERT_NE(close, std::string::npos);
        EXPECT_GT(close, open + 2) << "no message on screen during the longest gap:\n" << log.substr(gap, 80);
        EXPECT_EQ(log.find("is not installed"), std::string::npos) << log;
        // The driver's extension names may hold any word.
        std::string said = log;
        const size_t extensions = said.find("GL_EXTENSIONS: ");
        if (extensions != std::string::npos) said.erase(extensions, said.find('\n', extensions) - extensions);
        for (const char* wrong : {"rror", "arning", "Can't", "not found", "Refusing", "Bad ", "; ignored", "no number"})
            EXPECT_EQ(said.find(wrong), std::string::npos) << c.folder << ": " << wrong << "\n" << said;
        EXPECT_EQ(run.err(), "") << c.folder;
        const std::string config = read_whole_file(run.home + "/Velmoor/config");
        EXPECT_NE(config.find(std::string("track=") + c.title + "\n"), std::string::npos) << config;
    }
}

// Two program runs one after the other in one process: the second starts as
// the first did, though the first was quit while paused, a quarter second
// into its clock, with a reload asked for, a trackside camera chosen and a
// notice on the main menu, a console line scrolled back, the list chooser
// opened, another track chosen and a series entered; and its screenshot is
// numbered after those in its home, not after the first run's. At 64 frames
// a second every frame is two tics of 1/128 s, so the clock at a tic is the
// same in any run on any machine.
struct run_start {
    int32_t tics = 0;
    double clock_at_first_tic = -1.0;
    int32_t paused_at_first_tic = -1, view_at_first_tic = -1, menu_at_first_tic = -2;
    int32_t reload_at_first_tic = -1, camera_at_first_tic = -2, tracking_at_first_tic = -1;
    int32_t notice_at_first_tic = -1;
    int32_t history_at_first_tic = -1, scrollback_at_first_tic = -1, chooser_at_first_tic = -2;
    int32_t track_at_first_tic = -1, series_at_first_tic = -2;
};
run_start run_starts[2];
int32_t this_run = 0;

void watch_the_run_start(double)
{
    run_start& r = run_starts[this_run];
    if (r.tics++ == 0) {
        r.clock_at_first_tic = running_time;
        r.paused_at_first_tic = paused;
        r.view_at_first_tic = view_state;
        r.menu_at_first_tic = menu_screen;
        r.reload_at_first_tic = track_load_state.track_reload_pending;
        r.camera_at_first_tic = camera_number;
        r.tracking_at_first_tic = camera_tracking;
        r.notice_at_first_tic = menu_notice_text() != nullptr;
        r.history_at_first_tic = console_history.count;
        r.scrollback_at_first_tic = console_scrollback;
        r.chooser_at_first_tic = list_chooser.return_screen;
        r.track_at_first_tic = track_list.chosen_track;
        r.series_at_first_tic = series_book.entered_series;
        request_screenshot();
    }
    // Paused, and a reload asked for as the forcereload command does.
    if (r.tics == 32) {
        paused = 1;
        track_load_state.track_reload_pending = 1;
        camera_number = 0;
        camera_tracking = 1;
        show_menu_notice("Left over");
        // A console line taken and scrolled back, the list chooser opened
        // from the main menu, the second track chosen, a series entered.
        console_history.count = 2;
        console_scrollback = 3;
        list_chooser.return_screen = screen_main;
        track_list.chosen_track = 1;
        series_book.entered_series = 0;
    }
    if (r.tics == 34)
        quit_requested = 1;
}

TEST(ProgramRun, ASecondRunInOneProcessStartsAsTheFirstDid)
{
    program_run run;
    const std::string report = run.home + "/starts.txt";
    run.start_here([&] {
        loop_tic_hook = watch_the_run_start;
        int code = 0;
        for (this_run = 0; this_run < 2 && code == 0; this_run++) {
            code = program_play::run_program_main(
                {"--nosound", "--lock-fps", "64", "--width", "160", "--height", "120"});
            // The second run's home holds no screenshot again.
            if (this_run == 0)
                std::filesystem::remove(run.home + "/Velmoor/screenshot001.png");
        }
        FILE* out = fopen(report.c_str(), "w");
        for (const run_start& r : run_starts)
            fprintf(out, "%d %.9f %d %d %d %d %d %d %d / %d %d %d %d %d\n", r.tics > 0, r.clock_at_first_tic,
                    r.paused_at_first_tic, r.view_at_first_tic, r.menu_at_first_tic, r.reload_at_first_tic,
                    r.camera_at_first_tic, r.tracking_at_first_tic, r.notice_at_first_tic, r.history_at_first_tic,
                    r.scrollback_at_first_tic, r.chooser_at_first_tic, r.track_at_first_tic,
                    r.series_at_first_tic);
        fclose(out);
        return code;
    });
    ASSERT_TRUE(run.wait_for([&] { return run.exited(false); }, 300.0)) << run.log() << run.err();
    EXPECT_EQ(run.exit_code, 0) << run.err();
    std::ifstream in(report);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    // Ticked, at 1/64 s, not paused, on the title view under the main menu,
    // no reload pending, the free camera shown and aimed by hand, no notice;
    // an empty console history not scrolled back, the list chooser never
    // opened, the first track chosen, no series entered.
    EXPECT_EQ(first, "1 0.015625000 0 5 0 0 -1 0 0 / 1 0 -1 0 -1") << run.log();
    EXPECT_EQ(second, first) << run.log();
    // The second run wrote a log of its own, and saved screenshot001 (the
    // first one's was removed in between).
    const std::string log = run.log();
    EXPECT_NE(log.find("Velmoor version"), std::string::npos) << log;
    EXPECT_NE(log.find("Saved \"screenshot001.png\""), std::string::npos) << log;
    EXPECT_EQ(log.find("screenshot002"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(run.home + "/Velmoor/screenshot001.png"));
    EXPECT_FALSE(std::filesystem::exists(run.home + "/Velmoor/screenshot002.png"));
}

// What the shutdown and the editor's tics leave behind, watched from inside
// the run: the track script's sounds when the loading screen moves past
// "Freeing memory (1)", and the tics run.
namespace shutdown_watch {
int tics;
int sounds_at_first_tic = -1;
int sounds_past_freeing = -1;
double (*own_clock)();

double clock_watching_the_shutdown()
{
    if (sounds_past_freeing < 0 && strcmp(loading_message(), "Freeing memory (1)") == 0)
        sounds_past_freeing = script_sound_count;
    return own_clock();
}

void on_tic(double)
{
    if (++tics == 1) {
        sounds_at_first_tic = script_sound_count;
        add_camera_keyframe(race.current_tic); // as "addkey" does
        own_clock = loading_screen_clock;
        loading_screen_clock = clock_watching_the_shutdown;
    }
    if (tics == 64)
        quit_requested = 1;
}
} // namespace shutdown_watch

// The shutdown frees the track script's sounds with the script, before
// the arrays and the input devices go, and the camera keyframes with the
// other arrays; the editor's tics never reach the race, and record no sound.
TEST(ProgramRun, TheShutdownFreesScriptSoundsAndKeyframesInTheirSteps)
{
    program_run run;
    const std::string report = run.home + "/shutdown.txt", audio = run.home + "/editor.raw";
    run.start_here([&] {
        loop_tic_hook = shutdown_watch::on_tic;
        const int code = program_play::run_program_main({"--editor", "--track", "tracks/stock", "--record-audio",
                                                         audio, "--width", "160", "--height", "120"});
        FILE* out = fopen(report.c_str(), "w");
        fprintf(out, "tics %d sounds %d past_freeing %d keyframes_kept %d\n", shutdown_watch::tics,
                shutdown_watch::sounds_at_first_tic, shutdown_watch::sounds_past_freeing,
                camera_keyframes.items != nullptr);
        fclose(out);
        return code;
    });
    ASSERT_TRUE(run.wait_for([&] { return run.exited(false); }, 300.0)) << run.log() << run.err();
    EXPECT_EQ(run.exit_code, 0) << run.err();
    int tics = 0, sounds = -1, past_freeing = -1, kept = -1;
    FILE* in = fopen(report.c_str(), "r");
    ASSERT_NE(in, nullptr) << run.log();
    ASSERT_EQ(fscanf(in, "tics %d sounds %d past_freeing %d keyframes_kept %d", &tics, &sounds, &past_freeing, &kept),
              4);
    fclose(in);
    // The quit is seen at the end of the frame that ran tic 64; a slow frame
    // runs a few more tics before it.
    EXPECT_GE(tics, 64);
    EXPECT_GT(sounds, 0) << "the stock track's script loads its horn";
    EXPECT_EQ(past_freeing, 0);
    EXPECT_EQ(kept, 0);
    EXPECT_TRUE(std::filesystem::exists(audio));
    EXPECT_EQ(std::filesystem::file_size(audio), 0u);
}

TEST(ProgramRun, CommandLineErrorsEndWithTheirMessage)
{
    program_run run;
    run.start({"--frobnicate"});
    ASSERT_TRUE(run.exited(true));
    EXPECT_EQ(run.exit_code, 1);
    // The message, then the options the program takes, one a line.
    const std::string err = run.err();
    EXPECT_EQ(err.rfind("bad option '--frobnicate'\nUsage: velmoor", 0), 0u) << err;
    EXPECT_NE(err.find("\n  --track FOLDER "), std::string::npos) << err;
    EXPECT_EQ(run.out(), "");
    // Nothing started, so nothing was written back.
    EXPECT_EQ(read_whole_file(run.home + "/Velmoor/config"), "video_mode=Windowed\n");
}

TEST(ProgramRun, HelpPrintsTheOptionsAndEndsWithZero)
{
    for (const char* name : {"--help", "-h"}) {
        program_run run;
        run.start({name});
        ASSERT_TRUE(run.exited(true));
        EXPECT_EQ(run.exit_code, 0) << name;
        const std::string out = run.out();
        EXPECT_EQ(out.rfind("Usage: velmoor", 0), 0u) << out;
        EXPECT_NE(out.find("\n  --width N "), std::string::npos) << out;
        EXPECT_EQ(run.err(), "") << name;
    }
}

TEST(ProgramRun, MissingGameDataIsAFailure)
{
    program_run run;
    const std::string empty = make_temp_folder();
    run.start({}, empty);
    ASSERT_TRUE(run.exited(true));
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.err().find("Can't find game data"), std::string::npos) << run.err();
    std::filesystem::remove_all(empty);
}

TEST(ProgramRun, AFailedAudioRecordOpenIsReported)
{
    program_run run;
    run.start({"--record-audio", run.home + "/no/such/folder/sound.raw"});
    ASSERT_TRUE(run.wait_for([&] { return run.exited(false); }));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err().find("Can't create audio record file"), std::string::npos) << run.err();
    // The shutdown still wrote the configuration.
    EXPECT_NE(read_whole_file(run.home + "/Velmoor/config").find("xres="), std::string::npos);
}

} // namespace

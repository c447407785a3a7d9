// A program asked to end (SIGTERM or SIGINT) ends soon wherever it is: in the middle of a long track load, or while a message box waits for its OK.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "frontend/main_loop.h"
#include "platform/message_box.h"
#include "tests/frontend/program_run.h"
#include "tests/support/subprocess.h"
#include "tools/stock_track_extras.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start)
{
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// The practice field as "tracks/busy" of the run's home folder, with 100,000
// decals of a small picture of its own: its load takes far longer than the
// test waits.
void write_busy_track(const program_run& run)
{
    namespace field = stock_track::field;
    const std::string folder = run.home + "/Velmoor/tracks/busy/";
    std::filesystem::create_directories(folder);
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder + name, std::ios::binary) << bytes;
    };
    write("desc", "Busy Field\n");
    write("terrain.hf", field::heightfield_text());
    write("tileinfo", field::tileinfo());
    write("tilemap", field::tilemap_text());
    write("timing_gates", field::timing_gates_text());
    write("lighting", field::lighting_text());
    write("mark.ppm", "P6\n2 2\n255\n" + std::string(12, '\x80'));
    std::string decals;
    decals.reserve(100000 * 48);
    char line[96];
    for (int k = 0; k < 100000; k++) {
        snprintf(line, sizeof line, "[%d %d] 0.5 2 1 @tracks/busy/mark.ppm\n", 10 + k % 200, 10 + k / 1000);
        decals += line;
    }
    write("decals", decals);
}

// Waits for the child up to `limit` seconds; its exit code, or -1 when it
// did not exit normally in time (then it is killed).
int wait_for_child(pid_t child, double limit, double* took)
{
    const auto start = clock_type::now();
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && seconds_since(start) < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    *took = seconds_since(start);
    if (done != child) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The end is asked for while the decals load; the load is given up, no
// failure is told, and the program shuts down as usual. The limit leaves room
// for a loaded machine; the load itself takes well over a minute.
TEST(Termination, ASignalDuringALongTrackLoadEndsTheProgram)
{
    program_run run;
    write_busy_track(run);
    run.start({"--nosound", "--width", "160", "--height", "120", "--track", "tracks/busy"});
    ASSERT_TRUE(run.wait_for([&] { return run.log().find("Detail level") != std::string::npos; })) << run.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_FALSE(run.exited(false));
    ASSERT_EQ(run.log().find("Loading map"), std::string::npos) << "the decals loaded too soon to test";
    kill(run.pid, SIGTERM);
    double took = 0;
    run.exit_code = wait_for_child(run.pid, 10.0, &took);
    run.pid = -1;
    ASSERT_EQ(run.exit_code, 0) << "no end " << took << " s after the signal\n" << run.log();
    std::printf("the program ended %.2f s after the signal\n", took);
    const std::string log = run.log();
    expect_in_order(log, {"Track loading stopped", "Writing config files"});
    EXPECT_EQ(log.find("Can't load track"), std::string::npos) << log;
    EXPECT_EQ(run.err().find("Can't load track"), std::string::npos) << run.err();
}

// The box's process stands in for a box no one closes: a shell that writes
// its process number and waits a minute.
std::string write_box_program(const std::string& folder)
{
    const std::string path = folder + "/box.sh";
    std::ofstream(path) << "#!/bin/sh\necho $$ > '" << folder << "/box.pid'\nsleep 60\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

TEST(Termination, ASignalUnderAMessageBoxEndsTheWaitAndClosesTheBox)
{
    for (int signal_number : {SIGTERM, SIGINT}) {
        const std::string folder = make_temp_folder();
        const std::string box = write_box_program(folder);
        fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("DISPLAY", ":97", 1);
            message_box_program = box.c_str();
            catch_termination_signals();
            show_message_box("Can't load track tracks/busy", "no one is here to press OK");
            // Back from the box with the request noted, as the frame loop
            // then ends the program.
            _exit(termination_requested ? 5 : 6);
        }
        const std::string pid_file = folder + "/box.pid";
        const auto start = clock_type::now();
        while (read_whole_file(pid_file).empty() && seconds_since(start) < 20.0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int box_pid = std::atoi(read_whole_file(pid_file).c_str());
        ASSERT_GT(box_pid, 0) << "the box's process did not start";
        kill(child, signal_number);
        double took = 0;
        EXPECT_EQ(wait_for_child(child, 10.0, &took), 5) << "signal " << signal_number << ", " << took << " s";
        std::printf("signal %d: the wait ended %.2f s after it\n", signal_number, took);
        // The box was closed with the wait: its process is gone.
        EXPECT_NE(kill(box_pid, 0), 0);
    }
}

} // namespace

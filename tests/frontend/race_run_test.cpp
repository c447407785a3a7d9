// The program on the stock track as a player rides it: `--track` loads the
// track behind the main menu, where the player opens New Race and starts
// the race of the starting line; when the gate drops the player rides on
// the keyboard (throttle and arrow keys) from the second row, over the fallen
// gate of the empty place ahead of it, through two timing gates, seen first
// hand and then from the chase view, drawn and heard, with nothing wrong in
// the log and shutdown in order.
//
// The program runs inside a forked child of this test so that the player
// can type on its window's event queue (where the keyboard's keys arrive) and
// watch the player's rider from the program's tic hook. The race writes no
// line per gate crossing, so the player reads the rider's crossings itself.
// `--warp` runs 100 tics a frame, so the wait for the gate drop is short,
// and the race is seeded the same every run, so the ride is the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <ode/ode.h>

#include "bike/race_shared.h"
#include "bike/rider_accessors.h"
#include "bike/rider_controls.h"
#include "bike/sound_listener.h"
#include "frontend/frame_timing.h"
#include "frontend/main_loop.h"
#include "frontend/menus.h"
#include "frontend/program.h"
#include "platform/input_events.h"
#include "platform/main_handles.h"
#include "race/race_state.h"
#include "race/rider_timing.h"
#include "race/track_load.h"
#include "render/image_readers.h"
#include "terrain/terrain_inputs.h"
#include "tests/frontend/program_run.h"
#include "tests/support/subprocess.h"

namespace {

const int width = 320, height = 240;

// Which way the rider must turn to face its next timing gate: +1 left, -1
// right, 0 when it faces it closely enough (the bike faces its -Z axis).
int turn_toward_next_gate(rider_slot* rider)
{
    const timing_gate* gate = gate_of_crossing(rider_gates_passed(rider));
    if (!gate)
        return 0;
    dBodyID bike = rider_get_bike_body(rider);
    const dReal* p = dBodyGetPosition(bike);
    const dReal* r = dBodyGetRotation(bike);
    const double fx = -r[2], fz = -r[10];
    const double dx = gate->position[0] - p[0], dz = gate->position[2] - p[2];
    const double error = std::atan2(fx * dz - fz * dx, fx * dx + fz * dz);
    return error > 0.15 ? -1 : error < -0.15 ? 1 : 0;
}

// The player, in the child, on the program's own tics: the tic hook takes the
// menus (Enter on the main menu, Down and Enter on New Race), then, once the
// gate drops, rides on the throttle key (X), steers with the arrow keys toward
// the next gate as a person would and changes to the chase view. Every key
// goes into the window's event queue stamped with the tic's moment, so the
// tic that decides it also takes it, however loaded the machine is. The
// player's bike position and crossings go to the report every 16 tics; two
// gates behind it, or a limit of tics, and it asks the program to end.
struct keyboard_player {
    FILE* report = nullptr;
    int stage = 0;            // 0 main menu, 1 New Race, 2 its Start, 3 riding
    program_play::menu_typist menu;
    int held_turn = 0, held_throttle = 0, chase_view = 0;
    int64_t tics = 0;
    // The sound's listener in the chase view: how often its velocity
    // changed, and its largest speed (ft/s).
    float listener_velocity[3] = {};
    int listener_changes = 0;
    double listener_top_speed = 0;
};
keyboard_player player;

using program_play::queue_key;

void write_sample(rider_slot* rider, int32_t slot, int turn)
{
    const dReal* p = dBodyGetPosition(rider_get_bike_body(rider));
    const dReal* v = dBodyGetLinearVel(rider_get_bike_body(rider));
    fprintf(player.report, "%d %f %f %f %d %d %d %d %.1f\n", slot, (double)p[0], (double)p[1], (double)p[2],
            rider_gates_passed(rider), turn, race.current_tic - race.gate_drop_tic, rider_is_crashed(rider),
            std::hypot(v[0], v[2]));
}

// The clock the race reset seeds its random numbers from, stopped.
time_t fixed_seed_clock(time_t* out)
{
    const time_t t = 1;
    if (out)
        *out = t;
    return t;
}

void ride_on_this_tic(double moment)
{
    // A minute and a half of the race at 128 tics a second, or far longer
    // in all when the menus never take the keys.
    if (++player.tics > 128 * 600 || (player.stage == 3 && race.current_tic > race.gate_drop_tic + 128 * 90)) {
        quit_requested = 1;
        return;
    }
    if (!track_folder[0])
        return;
    if (!program_play::start_new_race(player.menu, &player.stage, moment))
        return;

    const int32_t slot = race.viewed_slot;
    rider_slot* rider = slot >= 0 && slot < RIDER_SLOTS ? race.riders[slot] : nullptr;
    if (!rider || race.slot_kinds[slot] != SLOT_SIMULATED)
        return;
    // After the gate drops the rider holds the throttle up to a pace it can
    // steer at, pressed again now and then while wanted (a press while held
    // only repeats) as loading drops keys held through it.
    const dReal* v = dBodyGetLinearVel(rider_get_bike_body(rider));
    if (view_state == view_third_person) {
        const float* heard = listener_view.velocity;
        if (memcmp(heard, player.listener_velocity, sizeof player.listener_velocity) != 0) {
            memcpy(player.listener_velocity, heard, sizeof player.listener_velocity);
            player.listener_changes++;
        }
        player.listener_top_speed = std::max(player.listener_top_speed, (double)std::hypot(heard[0], heard[2]));
    }
    const bool dropped = race.current_tic > race.gate_drop_tic;
    const int want_throttle = dropped && std::hypot(v[0], v[2]) < 45.0;
    if (want_throttle != player.held_throttle || (want_throttle && race.current_tic % 64 == 0))
        queue_key("x", want_throttle, moment);
    player.held_throttle = want_throttle;
    // Like a person it steers only once rolling: full lock at walking pace
    // tips the bike over.
    const int rolling = dropped && std::hypot(v[0], v[2]) > 10.0;
    const int turn = rolling ? turn_toward_next_gate(rider) : 0;
    // Two seconds after the gate drop Tab turns the first-person view into
    // the chase view, which shows the bike, its roost and its ruts.
    if (!player.chase_view && race.current_tic > race.gate_drop_tic + 256) {
        // The key, then its character, as the window passes Tab on.
        queue_key("tab", 1, moment);
        program_play::queue_text("\t", moment);
        queue_key("tab", 0, moment);
        player.chase_view = 1;
    }
    if (turn != player.held_turn) {
        if (player.held_turn)
            queue_key(player.held_turn > 0 ? "left" : "right", 0, moment);
        if (turn)
            queue_key(turn > 0 ? "left" : "right", 1, moment);
        player.held_turn = turn;
    }
    const bool through = rider_gates_passed(rider) >= 2;
    if (race.current_tic % 16 == 0 || through) {
        write_sample(rider, slot, turn);
        fflush(player.report);
    }
    if (through)
        quit_requested = 1;
}

struct sample {
    int slot;
    double x, y, z;
    int gates;
};

// What a failed ride shows: the samples from just before the gate drop on,
// every eighth and the last twenty whole, short enough to be read whole.
std::string ride_summary(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        int slot, gates, turn, since_drop = -1000000;
        double x, y, z;
        std::sscanf(line.c_str(), "%d %lf %lf %lf %d %d %d", &slot, &x, &y, &z, &gates, &turn, &since_drop);
        if (since_drop >= -64)
            lines.push_back(line);
    }
    std::string text = "slot x y z gates turn tics-since-drop crashed speed\n";
    for (size_t i = 0; i < lines.size(); i++)
        if (i % 8 == 0 || i + 20 >= lines.size())
            text += lines[i] + "\n";
    return text;
}

std::vector<sample> read_samples(const std::string& path)
{
    std::vector<sample> samples;
    std::ifstream in(path);
    sample s;
    int turn, since_drop, crashed;
    double speed;
    while (in >> s.slot >> s.x >> s.y >> s.z >> s.gates >> turn >> since_drop >> crashed >> speed)
        samples.push_back(s);
    return samples;
}

TEST(RaceRun, ThePlayerRidesTheStockTrackThroughTwoGatesOnTheKeyboard)
{
    program_run run;
    const std::string data = stock_game_data_folder();
    const std::string report = run.home + "/rider.txt", audio = run.home + "/engines.raw";
    const std::string listener = run.home + "/listener.txt";
    std::filesystem::create_directories(run.home + "/Velmoor");
    std::ofstream(run.home + "/Velmoor/config") << "video_mode=Windowed\n";
    run.pid = fork();
    if (run.pid == 0) {
        setenv("XDG_DATA_HOME", run.home.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("QZ_HOME", data.c_str(), 1);
        const int video = open(run.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(run.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(video, 1);
        dup2(err, 2);
        start_as_new_process();
        // One start every run: the gate drops at the same tic and the robots
        // ride the same way.
        reset_seed_clock = fixed_seed_clock;
        player.report = fopen(report.c_str(), "w");
        loop_tic_hook = ride_on_this_tic;
        std::vector<std::string> storage = {"--record-video", "--warp", "--record-audio", audio,
                                            "--width", std::to_string(width), "--height", std::to_string(height),
                                            "--track", "tracks/stock"};
        const int code = program_play::run_program_main(storage);
        fclose(player.report);
        if (FILE* heard = fopen(listener.c_str(), "w")) {
            fprintf(heard, "%d %f\n", player.listener_changes, player.listener_top_speed);
            fclose(heard);
        }
        fflush(nullptr);
        _exit(code);
    }
    ASSERT_TRUE(run.wait_for([&] { return run.exited(false); }, 300.0)) << run.log() << run.err();
    EXPECT_EQ(run.exit_code, 0) << run.err();
    const std::string log = run.log();
    expect_in_order(log, {"Loading terrain", "Loading bikes", "Max loading delay was", "Deallocating bikes",
                          "Finished deallocating bikes", "Closing audio", "Writing config files", "Deleting models"});
    for (const char* trouble : {"rror", "Can't", "No timing gates", "not found", "failed"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;

    // The player's bike went forward from its place and through two gates.
    const std::vector<sample> samples = read_samples(report);
    ASSERT_GE(samples.size(), 2u) << log;
    const sample& first = samples.front();
    const sample& last = samples.back();
    EXPECT_EQ(first.slot, 19); // Gate 20 of the starting line holds the player
    EXPECT_GT(std::hypot(last.x - first.x, last.z - first.z), 40.0) << ride_summary(report);
    EXPECT_GE(last.gates, 2) << ride_summary(report);

    // In the chase view the engines are heard from the moving camera: the
    // listener's velocity follows the bike's, frame after frame.
    int listener_changes = 0;
    double listener_top_speed = 0;
    std::ifstream(listener) >> listener_changes >> listener_top_speed;
    EXPECT_GE(listener_changes, 2) << ride_summary(report);
    EXPECT_GT(listener_top_speed, 5.0) << ride_summary(report);

    // The frames change as the bike rides.
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    const size_t frame_bytes = header.size() + (size_t)width * height * 3;
    const std::string video = run.out();
    ASSERT_GE(video.size(), 4 * frame_bytes);
    const size_t frames = video.size() / frame_bytes;
    const uint8_t* start = (const uint8_t*)video.data() + header.size();
    const uint8_t* end = (const uint8_t*)video.data() + (frames - 1) * frame_bytes + header.size();
    size_t changed = 0;
    for (size_t i = 0; i < (size_t)width * height * 3; i++) changed += std::abs(start[i] - end[i]) > 24;
    EXPECT_GT(changed, (size_t)width * height / 4);
    std::vector<uint8_t> flipped((size_t)width * height * 3);
    for (int y = 0; y < height; y++)
        std::copy(end + (size_t)y * width * 3, end + (size_t)(y + 1) * width * 3,
                  flipped.begin() + (ptrdiff_t)((size_t)(height - 1 - y) * width * 3));
    const std::string png = test_output_path("race_run_frame.png");
    EXPECT_TRUE(write_png_rgb(png.c_str(), flipped.data(), width, height));

    // The engines are heard: the mix the program recorded is not silent.
    const std::string sound = read_whole_file(audio);
    ASSERT_GT(sound.size(), 1000u);
    int loud = 0;
    for (size_t i = 0; i + 1 < sound.size(); i += 2) {
        const int16_t sample_value = (int16_t)((uint8_t)sound[i] | (uint8_t)sound[i + 1] << 8);
        loud += std::abs(sample_value) > 64;
    }
    EXPECT_GT(loud, 1000);
}

} // namespace

// The real program run in a child process under the offscreen driver, with
// its own home folder: its log, standard output and error, and exit code.
// A program run in a forked child of the test can be played from the
// program's tic hook by a `tic_player`: a list of steps, each typing keys
// into the window's event queue stamped with the tic's moment or waiting for
// the program's state, on the main thread between the tics, so nothing is
// read while it changes and the machine's load changes nothing.
#pragma once
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/main_loop.h"
#include "frontend/menus.h"
#include "frontend/program.h"
#include "frontend/screenshot.h"
#include "platform/control_names.h"
#include "platform/input_events.h"
#include "platform/main_handles.h"
#include "platform/sdl_keys.h"
#include "tests/support/headless_child.h"
#include "tests/support/subprocess.h"

inline std::string program_path()
{
    // The tests sit in tests/ under the build folder, the program in it.
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "velmoor").string();
}

struct program_run {
    std::string program = program_path(); // what start() runs
    std::string working_folder;           // where start() runs it, when not in the test's
    std::string home = make_temp_folder();
    bool owns_home = true;
    std::string out_path = home + "/stdout.bin", err_path = home + "/stderr.txt";
    pid_t pid = -1;
    int exit_code = -100;

    std::string log_path() const { return home + "/Velmoor/lastlog.txt"; }
    std::string log() const { return read_whole_file(log_path()); }
    std::string out() const { return read_whole_file(out_path); }
    std::string err() const { return read_whole_file(err_path); }

    program_run() = default;
    // A run on the home folder of an earlier one, which keeps and removes it.
    explicit program_run(const program_run& earlier) : home(earlier.home), owns_home(false) {}

    // Starts the program; `game_data` replaces its own folder's data, and
    // `config` is the configuration file it finds.
    void start(const std::vector<std::string>& args, const std::string& game_data = "",
               const std::string& config = "video_mode=Windowed\n")
    {
        // In a window of the size the command line asks for.
        std::filesystem::create_directories(home + "/Velmoor");
        std::ofstream(home + "/Velmoor/config", std::ios::binary) << config;
        pid = fork();
        if (pid == 0) {
            enter_headless_program_child(home, game_data, out_path, err_path);
            if (!working_folder.empty() && chdir(working_folder.c_str()) != 0)
                _exit(126);
            std::vector<std::string> storage = args;
            storage.insert(storage.begin(), program);
            std::vector<char*> argv;
            for (std::string& s : storage) argv.push_back(s.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }

    // Runs `body` (which calls program_main) in a forked child that starts
    // like a new process, on the game data of this build, with the home
    // folder and the output files of a started program; its result is the
    // exit code. The child can set the program's hooks first. A home without
    // a configuration gets one for a window.
    void start_here(const std::function<int()>& body)
    {
        const std::string data = stock_game_data_folder();
        std::filesystem::create_directories(home + "/Velmoor");
        if (!std::filesystem::exists(home + "/Velmoor/config"))
            std::ofstream(home + "/Velmoor/config", std::ios::binary) << "video_mode=Windowed\n";
        fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            enter_headless_program_child(home, data, out_path, err_path);
            start_as_new_process();
            const int code = body();
            fflush(nullptr);
            _exit(code);
        }
    }

    // Waits until `ready` holds (or the program ended), up to the limit.
    template <class Ready>
    bool wait_for(Ready ready, double seconds = 120.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (ready())
                return true;
            if (exited(false))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    bool exited(bool block)
    {
        if (exit_code != -100)
            return true;
        int status = 0;
        if (waitpid(pid, &status, block ? 0 : WNOHANG) != pid)
            return false;
        exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }

    // Asks the program to end as a terminal would and waits for it.
    int finish()
    {
        if (!exited(false))
            kill(pid, SIGTERM);
        wait_for([] { return false; }, 120.0);
        if (!exited(false)) {
            kill(pid, SIGKILL);
            exited(true);
        }
        return exit_code;
    }

    ~program_run()
    {
        if (pid > 0 && !exited(false)) {
            kill(pid, SIGKILL);
            exited(true);
        }
        std::error_code e;
        if (owns_home)
            std::filesystem::remove_all(home, e);
    }
};

// The pieces a test plays the program with, in a namespace of their own so
// that a test's own helpers of the same names stay apart.
namespace program_play {

// program_main on these arguments, the program's name first.
inline int run_program_main(std::vector<std::string> args)
{
    args.insert(args.begin(), "velmoor");
    std::vector<char*> argv;
    for (std::string& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    return program_main((int)args.size(), argv.data());
}

// A key, by the name the menus know it by, pressed or released at `moment`.
inline void queue_key(const char* key, int pressed, double moment)
{
    uint32_t code;
    if (!key_code_from_name(main_display, &code, key))
        return;
    const double whole = std::floor(moment);
    queue_input_event(main_display, code, pressed, (int32_t)whole, (int32_t)((moment - whole) * 1e6));
}

// Text typed at `moment`, as the window passes typed text on.
inline void queue_text(const char* text, double moment)
{
    uint32_t codes[32];
    const int32_t count = translate_text_input(text, 0, codes, 32);
    const double whole = std::floor(moment);
    for (int32_t i = 0; i < count; i++)
        queue_input_event(main_display, codes[i], 1, (int32_t)whole, (int32_t)((moment - whole) * 1e6));
}

// "key value" lines.
inline std::map<std::string, std::string> read_report(const std::string& path)
{
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const size_t space = line.find(' ');
        if (space != std::string::npos)
            values[line.substr(0, space)] = line.substr(space + 1);
    }
    return values;
}

// Types menu keys, each in a frame after the one of the previous key and
// after the one that opened the screen, since the menus take no more keys in
// the frame in which their screen changed.
struct menu_typist {
    int seen_screen = -2;
    double typed_frame = -1.0; // the frame of the last key typed

    // Whether a key may be typed now.
    bool may_type()
    {
        if (menu_screen != seen_screen) {
            seen_screen = menu_screen;
            typed_frame = running_time;
        }
        return running_time != typed_frame;
    }
    // Types `key` (pressed and released); false while it must wait.
    bool type(const char* key, double moment)
    {
        if (!may_type())
            return false;
        queue_key(key, 1, moment);
        queue_key(key, 0, moment);
        typed_frame = running_time;
        return true;
    }
};

// From the main menu to a started race, a key a tic at most: Enter on the
// main menu, Down and Enter (Start) on New Race. `stage` counts the keys
// taken (0 to 3); true once the race is started.
inline bool start_new_race(menu_typist& keys, int* stage, double moment)
{
    if (*stage == 0 && menu_screen == screen_main && keys.type("enter", moment))
        *stage = 1;
    else if (*stage == 1 && menu_screen == screen_new_race && keys.type("down", moment))
        *stage = 2;
    else if (*stage == 2 && menu_screen == screen_new_race && menu_item == 1 && keys.type("enter", moment))
        *stage = 3;
    return *stage >= 3;
}

// Tics a step waits at most: a minute of the program's clock; a race's track
// may take three to load and its riders to start.
constexpr int64_t step_tics = 128 * 60, race_tics = 128 * 180;

// A step returns true once done; the player moves to the next one on the
// following tic. It fails after `limit` tics without being done.
struct tic_step {
    std::function<bool(double moment)> run;
    int64_t limit = step_tics;
};

// The player: its steps run from the tic hook, its report is "key value"
// lines ending with "ok 1" or "ok 0". A failed step names itself in the
// report and asks the program to end.
struct tic_player : menu_typist {
    FILE* out = nullptr;
    bool ok = true;
    std::vector<tic_step> steps;
    size_t at = 0;
    int64_t tics_in_step = 0;
    const char* what = "";
    bool done = false;

    void note(const char* key, const std::string& value)
    {
        fprintf(out, "%s %s\n", key, value.c_str());
        fflush(out);
    }
    void note(const char* key, long long value) { note(key, std::to_string(value)); }
    void fail()
    {
        fprintf(out, "failed %s (screen %d item %d)\n", what, menu_screen, menu_item);
        ok = false;
    }
    // Types `key` once, then waits until the menu shows `screen` and `item`.
    void press(const char* key, int screen, int item, const char* name)
    {
        auto typed = std::make_shared<bool>(false);
        steps.push_back({[=, this](double moment) {
            what = name;
            if (!*typed)
                *typed = type(key, moment);
            return *typed && menu_screen == screen && menu_item == item;
        }});
    }
    void press_times(int n, const char* key, int screen, int first_item, int step, const char* name)
    {
        for (int i = 1; i <= n; i++) press(key, screen, first_item + i * step, name);
    }
    // Types `key` once without waiting for an answer.
    void type_only(const char* key, const char* name)
    {
        steps.push_back({[=, this](double moment) {
            what = name;
            return type(key, moment);
        }});
    }
    // Types `text` once, as a window passes typed text on.
    void type_text(const std::string& text, const char* name)
    {
        steps.push_back({[=, this](double moment) {
            what = name;
            if (!may_type())
                return false;
            queue_text(text.c_str(), moment);
            typed_frame = running_time;
            return true;
        }});
    }
    // A screenshot of the next frame, then the step waits until it is saved;
    // the rectangle of the selected item goes to the report first.
    void screenshot(const char* name)
    {
        auto asked = std::make_shared<bool>(false);
        steps.push_back({[=, this](double) {
            what = "screenshot";
            if (!*asked) {
                hit_rect* const* table = open_screen_item_table();
                if (table) {
                    const hit_rect* r = table[menu_item];
                    fprintf(out, "%s_rect %d %d %d %d\n", name, r->x0, r->y0, r->x1, r->y1);
                }
                request_screenshot();
                *asked = true;
                return false;
            }
            if (screenshot_requested())
                return false;
            fprintf(out, "shot %s\n", name);
            fflush(out);
            return true;
        }});
    }
    // Waits until `ready` holds.
    void wait(const char* name, std::function<bool()> ready, int64_t limit = step_tics)
    {
        steps.push_back({[=, this](double) {
            what = name;
            return ready();
        }, limit});
    }
    // Waits `tics` of the loop's tics.
    void wait_tics(const char* name, int64_t tics)
    {
        auto count = std::make_shared<int64_t>(0);
        wait(name, [=] { return ++*count >= tics; });
    }
    // Runs `action` once.
    void then(std::function<void()> action)
    {
        steps.push_back({[=](double) {
            action();
            return true;
        }});
    }

    void on_tic(double moment)
    {
        if (done)
            return;
        if (at < steps.size() && ++tics_in_step > steps[at].limit)
            fail();
        if (ok && at < steps.size()) {
            if (steps[at].run(moment)) {
                at++;
                tics_in_step = 0;
            }
            if (at < steps.size())
                return;
        }
        // The end of the steps, or a failure: the report is written and the
        // program asked to end.
        finish_report();
        if (!ok)
            quit_requested = 1;
    }
    void finish_report()
    {
        if (done)
            return;
        note("ok", ok && at == steps.size());
        fclose(out);
        done = true;
    }
};

inline tic_player* hooked_player = nullptr;

inline void play_hooked_player(double moment)
{
    hooked_player->on_tic(moment);
}

// In the child: runs the program on `args` with `player` on its tic hook,
// reporting into `report`. The report ends with "ok 0" when the program
// ended before the steps did.
inline int play_program(tic_player& player, const std::string& report, const std::vector<std::string>& args)
{
    player.out = fopen(report.c_str(), "w");
    hooked_player = &player;
    loop_tic_hook = play_hooked_player;
    const int code = run_program_main(args);
    player.finish_report();
    return code;
}

} // namespace program_play

// The position of each line in the text, in order; -1 from the first missing.
inline void expect_in_order(const std::string& text, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n" << text;
        at = found + line.size();
    }
}

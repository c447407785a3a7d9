// The real program run in a child process under the offscreen driver, with
// its own home folder: its log, standard output and error, and exit code.
#pragma once
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/subprocess.h"

inline std::string program_path()
{
    // The tests sit in tests/ under the build folder, the program in it.
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "velmoor").string();
}

struct program_run {
    std::string home = make_temp_folder();
    std::string out_path = home + "/stdout.bin", err_path = home + "/stderr.txt";
    pid_t pid = -1;
    int exit_code = -100;

    std::string log_path() const { return home + "/Velmoor/lastlog.txt"; }
    std::string log() const { return read_whole_file(log_path()); }
    std::string out() const { return read_whole_file(out_path); }
    std::string err() const { return read_whole_file(err_path); }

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
            setenv("XDG_DATA_HOME", home.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            if (!game_data.empty())
                setenv("QZ_HOME", game_data.c_str(), 1);
            else
                unsetenv("QZ_HOME");
            int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<std::string> storage = args;
            storage.insert(storage.begin(), program_path());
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
    // exit code. The child can set the program's hooks first.
    void start_here(const std::function<int()>& body)
    {
        const std::string build = std::filesystem::path(program_path()).parent_path().string();
        std::filesystem::create_directories(home + "/Velmoor");
        std::ofstream(home + "/Velmoor/config", std::ios::binary) << "video_mode=Windowed\n";
        fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            setenv("XDG_DATA_HOME", home.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("QZ_HOME", build.c_str(), 1);
            const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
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
        std::filesystem::remove_all(home, e);
    }
};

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

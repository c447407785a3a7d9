// What a forked child that runs the whole program does first, for the tests
// and the benchmarks alike: the program headless, with its own home folder
// and a game-data folder (none: the program looks for its own beside
// itself), its output and errors into files.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

inline void enter_headless_program_child(const std::string& home, const std::string& game_data,
                                         const std::string& out_path, const std::string& err_path)
{
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!game_data.empty())
        setenv("QZ_HOME", game_data.c_str(), 1);
    else
        unsetenv("QZ_HOME");
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
}

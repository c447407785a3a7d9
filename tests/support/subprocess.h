// Runs a piece of test code in a child process, for code whose state is decided
// once per process (the log, the options text, the allocation checker).
#pragma once
#include <functional>
#include <string>

struct subprocess_result {
    int exit_code;      // the child's exit code, or -1 when it did not exit normally
    std::string output; // what the child wrote to standard output and standard error
};

// Forks, runs `body` in the child and exits with its return value. The child
// starts the once-per-process state over first, as a new process would: the
// log is not yet opened (its first message decides where it goes) and the
// options, the display's among them, are read again from the environment.
// Layers above the platform add the resets of their own once-per-process
// state (the core's search roots) through on_child_start.
subprocess_result run_in_subprocess(const std::function<int()>& body);
void on_child_start(void (*reset)());
// What run_in_subprocess's child runs first, for a child forked another way
// (one that runs the whole program in the test's image).
void start_as_new_process();

// A fresh empty folder under this process's own folder in the system's
// temporary folder; that folder and everything in it is removed when the
// process that made it exits.
std::string make_temp_folder();

// A path for a picture or other file a test writes for people to look at:
// under the build's test output folder (made when missing), never in the
// temporary folder.
std::string test_output_path(const std::string& name);

// The build's game-data folder, where the stock data is generated.
std::string stock_game_data_folder();

// The whole content of a file, or "" when it cannot be read.
std::string read_whole_file(const std::string& path);

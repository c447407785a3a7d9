// Runs a piece of test code in a child process, for code whose state is decided
// once per process (the log, the options text, the allocation checker).
#pragma once
#include <functional>
#include <string>

struct subprocess_result {
    int exit_code;      // the child's exit code, or -1 when it did not exit normally
    std::string output; // what the child wrote to standard output and standard error
};

// Forks, runs `body` in the child and exits with its return value.
subprocess_result run_in_subprocess(const std::function<int()>& body);

// A fresh empty folder under the system's temporary folder.
std::string make_temp_folder();

// The whole content of a file, or "" when it cannot be read.
std::string read_whole_file(const std::string& path);

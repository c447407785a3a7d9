#include "tests/support/subprocess.h"

#include "platform/display.h"
#include "platform/log.h"
#include "platform/options.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The resets every child runs first; a few layers add one each.
struct child_start_resets {
    void (*resets[8])();
    int count;
};
child_start_resets child_resets;

} // namespace

void on_child_start(void (*reset)())
{
    if (child_resets.count < 8)
        child_resets.resets[child_resets.count++] = reset;
}

namespace {
void remove_temp_root();
}

void start_as_new_process()
{
    log_restart();
    options_forget();
    display_forget_options();
    for (int i = 0; i < child_resets.count; i++)
        child_resets.resets[i]();
}

subprocess_result run_in_subprocess(const std::function<int()>& body)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        return { -1, "pipe failed" };
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child == 0) {
        close(pipe_fds[0]);
        dup2(pipe_fds[1], 1);
        dup2(pipe_fds[1], 2);
        start_as_new_process();
        int code = body();
        fflush(stdout);
        fflush(stderr);
        // _exit runs no exit handlers: a temporary root this child made
        // (its parent had none yet) goes here.
        remove_temp_root();
        _exit(code);
    }
    close(pipe_fds[1]);
    subprocess_result result = { -1, "" };
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, (size_t)got);
    close(pipe_fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    return result;
}

namespace {

// The folder every make_temp_folder of this process lives in, made on first
// use; only the process that made it removes it. Never destroyed: the first
// folder may be asked for during another file's static start-up, before this
// file's own objects exist, and must still be there for the removal at exit.
struct process_temp_root {
    std::string path;
    pid_t owner = 0;
    int next = 0;
};
process_temp_root& temp_root()
{
    static process_temp_root* root = new process_temp_root;
    return *root;
}

void remove_temp_root()
{
    process_temp_root& root = temp_root();
    if (root.path.empty() || root.owner != getpid())
        return;
    std::error_code error;
    std::filesystem::remove_all(root.path, error);
    root.path.clear();
}

} // namespace

std::string make_temp_folder()
{
    process_temp_root& root = temp_root();
    if (root.path.empty()) {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base ? base : "/tmp") + "/velmoor-test-XXXXXX";
        char* made = mkdtemp(pattern.data());
        if (!made)
            return std::string();
        root.path = made;
        root.owner = getpid();
        static bool registered = atexit(remove_temp_root) == 0;
        (void)registered;
    }
    // A child's folders carry its process id, so they never meet the parent's.
    std::string folder = root.path + "/" + std::to_string(getpid()) + "-" + std::to_string(root.next++);
    std::error_code error;
    if (!std::filesystem::create_directory(folder, error))
        return std::string();
    return folder;
}

std::string test_output_path(const std::string& name)
{
    std::filesystem::path folder(VELMOOR_TEST_OUTPUT);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return (folder / name).string();
}

std::string stock_game_data_folder()
{
    return VELMOOR_GAME_DATA;
}

std::string read_whole_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

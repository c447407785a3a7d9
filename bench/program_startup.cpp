// The whole program on the stock data under the offscreen driver: from the
// start of the process to its first drawn frame (the first video frame of
// the stock track on standard output), then from the close request to the
// end of the process.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string program_path()
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "velmoor").string();
}

void BM_start_to_first_frame_and_shutdown(benchmark::State& state)
{
    char home_template[] = "/tmp/velmoor-bench-XXXXXX";
    const char* home = mkdtemp(home_template);
    if (!home) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string program = program_path();
    double startup = 0, shutdown = 0;
    for (auto _ : state) {
        int ends[2];
        if (pipe(ends) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        const auto begin = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("XDG_DATA_HOME", home, 1);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            dup2(ends[1], 1);
            close(ends[0]);
            execl(program.c_str(), program.c_str(), "--record-video", "--nosound", "--width", "640", "--height",
                  "480", "--track", "tracks/stock", (char*)nullptr);
            _exit(127);
        }
        close(ends[1]);
        char byte;
        const bool drawn = read(ends[0], &byte, 1) == 1;
        const auto first_frame = std::chrono::steady_clock::now();
        kill(pid, SIGTERM);
        // Keep reading so the program's frame writes never block.
        char sink[65536];
        while (read(ends[0], sink, sizeof sink) > 0) {
        }
        int status = 0;
        waitpid(pid, &status, 0);
        const auto end = std::chrono::steady_clock::now();
        close(ends[0]);
        if (!drawn || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program did not draw or did not end cleanly");
            break;
        }
        startup += std::chrono::duration<double>(first_frame - begin).count();
        shutdown += std::chrono::duration<double>(end - first_frame).count();
    }
    const double n = (double)state.iterations();
    if (n > 0) {
        state.counters["startup_s"] = startup / n;
        // Shutdown ends with a one-second pause before the process exits.
        state.counters["shutdown_s"] = shutdown / n;
    }
    std::error_code e;
    std::filesystem::remove_all(home, e);
}
BENCHMARK(BM_start_to_first_frame_and_shutdown)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

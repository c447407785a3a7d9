// Hands arbitrary text to the console line handler as a typed line: every
// command word with whatever argument follows, and chat. Files the commands
// write go into a home folder of the process.
#include "core/search_roots.h"
#include "frontend/console_commands.h"
#include "frontend/main_loop.h"
#include "frontend/position_log.h"
#include "fuzz/memory_stream.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

void use_scratch_home()
{
    static const bool done = [] {
        std::string p = scratch_folder() + "/Velmoor";
        mkdir(p.c_str(), 0700);
        setenv("XDG_DATA_HOME", scratch_folder().c_str(), 1);
        setenv("QZ_HOME", p.c_str(), 1);
        free_search_roots();
        create_position_log();
        // The setups and keyframe files the commands wrote go with the run.
        atexit([] {
            std::error_code e;
            std::filesystem::remove_all(scratch_folder(), e);
        });
        return true;
    }();
    (void)done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 2048)
        return 0;
    use_scratch_home();
    std::string line((const char*)data, size);
    line = line.c_str(); // a typed line ends at its first NUL
    running_time += 1.5;
    handle_console_line(line.c_str());
    // The position log would grow without end over many runs.
    if (position_log_points.count > 64)
        clear_position_log();
    return 0;
}

// Reads arbitrary input as the player's files: the configuration, a rider
// setup and a camera keyframe file (whose views are then asked for at a few
// tics, far ones included). The first byte picks the file; the setup and
// keyframe files are read by name from a home folder of the process.
#include "core/search_roots.h"
#include "frontend/camera_keyframes.h"
#include "frontend/cameras.h"
#include "frontend/config_file.h"
#include "frontend/rider_setup.h"
#include "fuzz/memory_stream.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace {

const std::string& home()
{
    static const std::string path = [] {
        std::string p = scratch_folder() + "/Velmoor";
        mkdir(p.c_str(), 0700);
        mkdir((p + "/setups").c_str(), 0700);
        mkdir((p + "/keycam").c_str(), 0700);
        setenv("XDG_DATA_HOME", scratch_folder().c_str(), 1);
        setenv("QZ_HOME", p.c_str(), 1);
        free_search_roots();
        return p;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1u << 16)
        return 0;
    const int reader = data[0] % 3;
    data++;
    size--;
    if (reader == 0) {
        vfs_file* stream = open_memory_stream(data, size);
        if (!stream)
            return 0;
        read_config_stream(stream);
        close_memory_stream(stream);
    } else if (reader == 1) {
        if (write_scratch(home() + "/setups/fuzz", data, size))
            read_setup_file("fuzz");
    } else if (write_scratch(home() + "/keycam/fuzz", data, size) && read_camera_keyframes("fuzz")) {
        camera_view view;
        for (int32_t tic : { INT_MIN, -1, 0, 1, 1000, INT_MAX })
            keyframe_view_at(tic, &view);
    }
    return 0;
}

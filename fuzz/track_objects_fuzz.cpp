// Reads arbitrary input as one of a track folder's object files: timing
// gates, lighting, statues, billboards, flaggers or cameras. The first byte
// picks the file; the file is written into a track folder of the process's
// home folder and read from there as the game does, with GL answering
// nothing, so that the names it gives are looked up (and confined) too.
#include "core/search_roots.h"
#include "fuzz/memory_stream.h"
#include "fuzz/silent_gl.h"
#include "race/billboards.h"
#include "race/flaggers.h"
#include "race/lighting.h"
#include "race/statues.h"
#include "race/timing_gates.h"
#include "race/track_cameras.h"
#include "render/texture_registry.h"

#include <cstdlib>
#include <sys/stat.h>

namespace {

const char* const file_names[] = { "timing_gates", "lighting", "statues", "billboards", "flaggers", "cameras" };

const std::string& track_folder_path()
{
    static const std::string path = [] {
        std::string home = scratch_folder() + "/Velmoor";
        mkdir(home.c_str(), 0700);
        mkdir((home + "/t").c_str(), 0700);
        setenv("XDG_DATA_HOME", scratch_folder().c_str(), 1);
        setenv("QZ_HOME", home.c_str(), 1);
        free_search_roots();
        return home + "/t/";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1u << 16)
        return 0;
    start_silent_gl();
    const int reader = data[0] % 6;
    if (!write_scratch(track_folder_path() + file_names[reader], data + 1, size - 1))
        return 0;
    switch (reader) {
    case 0: read_timing_gates("@t/timing_gates"); break;
    case 1: read_lighting("t"); break;
    case 2: read_statues("t"); break;
    case 3: read_billboards("t"); break;
    case 4: read_flaggers("t"); break;
    default: read_track_cameras("t", nullptr); break;
    }
    free_track_cameras();
    free_flaggers();
    free_billboards();
    free_statues();
    clear_timing_gates();
    free_lighting();
    purge_textures(1);
    qzglPlayQueue();
    remove((track_folder_path() + file_names[reader]).c_str());
    return 0;
}

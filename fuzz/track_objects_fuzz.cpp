// Reads arbitrary input as one of a track folder's files: timing gates,
// lighting, statues, billboards, flaggers, cameras, the title in "desc" (as
// the track list reads it) or the list of an unfinished terrain save. The
// first byte picks the file; the file is written into a track folder of the process's
// home folder and read from there as the game does, with GL answering
// nothing, so that the names it gives are looked up (and confined) too.
#include "core/file_index.h"
#include "core/search_roots.h"
#include "core/vfs_save.h"
#include "fuzz/memory_stream.h"
#include "fuzz/silent_gl.h"
#include "race/billboards.h"
#include "race/flaggers.h"
#include "race/lighting.h"
#include "race/statues.h"
#include "race/timing_gates.h"
#include "race/track_list.h"
#include "race/track_cameras.h"
#include "render/texture_registry.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

const char* const file_names[] = { "timing_gates", "lighting", "statues", "billboards",
                                    "flaggers",     "cameras",  "desc",    "terrain.saving" };

const std::string& track_folder_path()
{
    static const std::string path = [] {
        std::string home = scratch_folder() + "/Velmoor";
        mkdir(home.c_str(), 0700);
        mkdir((home + "/t").c_str(), 0700);
        setenv("XDG_DATA_HOME", scratch_folder().c_str(), 1);
        setenv("QZ_HOME", home.c_str(), 1);
        free_search_roots();
        // A height field makes the folder a track of the list.
        FILE* heights = fopen((home + "/t/terrain.hf").c_str(), "wb");
        if (heights)
            fclose(heights);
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
    const int reader = data[0] % 8;
    if (!write_scratch(track_folder_path() + file_names[reader], data + 1, size - 1))
        return 0;
    switch (reader) {
    case 0: read_timing_gates("@t/timing_gates"); break;
    case 1: read_lighting("t"); break;
    case 2: read_statues("t"); break;
    case 3: read_billboards("t"); break;
    case 4: read_flaggers("t"); break;
    case 5: read_track_cameras("t", nullptr); break;
    case 6:
        scan_tracks();
        if (const char* title = track_list_title("t"))
            if (strlen(title) > 4096)
                abort();
        free_track_list();
        file_index_free();
        break;
    default:
        // A list that names files of the folder renames their temporaries;
        // this one leaves the folder as it found it.
        vfs_save_finish_set("@t/terrain.saving");
        break;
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

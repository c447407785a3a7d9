// A home folder of track folders written by a test, with the file index
// built over it and the terrain's GL calls going to a recording table, so
// whole track loads run without a window.
#pragma once
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bike/race_shared.h"
#include "core/digest.h"
#include "core/file_index.h"
#include "core/search_roots.h"
#include "race/race_state.h"
#include "race/timing_gates.h"
#include "race/track_list.h"
#include "race/track_load.h"
#include "terrain/terrain.h"
#include "terrain/terrain_inputs.h"
#include "tests/render/gl_recorder.h"
#include "tests/support/subprocess.h"

struct track_home {
    std::string home = make_temp_folder();
    std::string data = make_temp_folder();
    std::string root = home + "/Velmoor/";

    track_home()
    {
        // Installed for every home: a test before this one may have opened
        // and closed a real display, which empties the table.
        static gl_recorder recorder;
        start_recorded_layer(recorder);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("QZ_HOME", data.c_str(), 1);
        std::filesystem::create_directories(root);
        file_index_free();
        free_search_roots();
        reset_race_shared();
        reset_race_status();
        reset_track_load_state();
        track_list.chosen_track = 0;
    }
    ~track_home()
    {
        if (track_folder[0]) free_track();
        reset_track_load_state();
        reset_race_shared();
        reset_race_status();
        clear_timing_gates();
        free_track_list();
        file_index_free();
        free_search_roots();
        std::error_code error;
        std::filesystem::remove_all(home, error);
        std::filesystem::remove_all(data, error);
    }
    track_home(const track_home&) = delete;
    track_home& operator=(const track_home&) = delete;

    void write(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(root + name).parent_path());
        std::ofstream(root + name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const { return read_whole_file(root + name); }

    // A flat field 64 ft a side at height 4 (L = 1, spacing 16), one tile
    // kind, and a course of three gates.
    void small_track(const std::string& folder, const std::string& title = "") const
    {
        std::string hf = "1 16.0 0 8\n:";
        for (int k = 0; k < 25; k++) hf += std::string("\x00\x80", 2);
        write(folder + "/terrain.hf", hf);
        write(folder + "/tileinfo", "name Dirt\naddtile\n");
        write(folder + "/tilemap", std::string(4, '\0'));
        write(folder + "/timing_gates", "checkpoints:\n10 [10 4 10] [1 0 0]\n10 [30 4 10] [1 0 0]\n"
                                        "10 [50 4 30] [0 0 1]\nfirstlap: 0 1 2\nnormallap: 0 1 2\n");
        if (!title.empty()) write(folder + "/desc", title + "\n");
    }

    // Builds the index over what was written and the track list from it.
    int32_t scan() const
    {
        file_index_free();
        return scan_tracks();
    }

    // Selects the listed folder; false when it is not listed.
    static bool choose(const std::string& folder)
    {
        for (int32_t i = 0; i < track_list.count; i++)
            if (folder == track_list.folders[i]) {
                track_list.chosen_track = i;
                return true;
            }
        return false;
    }

    // An offline race over 3 laps with a grid of robots.
    static void reset()
    {
        static int32_t grid[RIDER_SLOTS] = {2};
        reset_and_load_track(grid, 0, 0, 0, 3, 0);
    }

    static std::string digest_of(const std::string& bytes)
    {
        ripemd160_context context;
        ripemd160_init(&context);
        ripemd160_update(&context, bytes.data(), (uint32_t)bytes.size());
        ripemd160_final(&context);
        return std::string((const char*)context.digest, 20);
    }
};

// The names of the files opened in one folder while it is watched.
struct open_watch {
    int fd;

    explicit open_watch(const std::string& folder)
    {
        fd = inotify_init1(IN_NONBLOCK);
        inotify_add_watch(fd, folder.c_str(), IN_OPEN);
    }
    ~open_watch() { close(fd); }
    open_watch(const open_watch&) = delete;
    open_watch& operator=(const open_watch&) = delete;

    std::multiset<std::string> opened() const
    {
        std::multiset<std::string> names;
        alignas(inotify_event) char buffer[8192];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
            for (char* p = buffer; p < buffer + got;) {
                const inotify_event* event = (const inotify_event*)p;
                if (event->len) names.insert(event->name);
                p += sizeof(inotify_event) + event->len;
            }
        return names;
    }
};

// The stock track written as game data: a fresh game-data root holding
// "tracks/stock" from the stock generator, and a fresh home folder where
// saves go. The environment and the search roots are put back afterwards.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/search_roots.h"
#include "render/texture_registry.h"
#include "terrain/terrain_inputs.h"
#include "tests/support/subprocess.h"
#include "tools/stock_track.h"

struct stock_data_root {
    std::string path = make_temp_folder();
    std::string saved_xdg = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
    std::string saved_qz_home = getenv("QZ_HOME") ? getenv("QZ_HOME") : "";
    bool written = false;

    stock_data_root()
    {
        std::filesystem::create_directories(path + "/home");
        setenv("XDG_DATA_HOME", (path + "/home").c_str(), 1);
        setenv("QZ_HOME", (path + "/data").c_str(), 1);
        free_search_roots();
        written = stock_track::write_track(path + "/data/" + stock_track::folder_name, stock_track::folder_name);
    }
    static void restore(const char* name, const std::string& value)
    {
        if (value.empty()) {
            unsetenv(name);
        } else {
            setenv(name, value.c_str(), 1);
        }
    }
    ~stock_data_root()
    {
        // The track's textures were registered from this root.
        purge_textures(1);
        restore("XDG_DATA_HOME", saved_xdg);
        restore("QZ_HOME", saved_qz_home);
        free_search_roots();
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    // A file the game saved into the track's folder.
    std::string saved(const std::string& name) const
    {
        return path + "/home/Velmoor/" + stock_track::folder_name + "/" + name;
    }
};

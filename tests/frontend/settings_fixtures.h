// Helpers of the settings tests: the configuration over files in a
// temporary folder, and a fresh process for every test that needs the
// built-in defaults.
#pragma once
#include "core/vfs_stream.h"
#include "frontend/config_file.h"
#include "tests/support/subprocess.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

inline bool write_config_file(const std::string& path)
{
    auto stream = std::make_unique<vfs_file>();
    if (!open_physical(stream.get(), path.c_str(), "wb"))
        return false;
    write_config_stream(stream.get());
    close_physical(stream.get());
    return true;
}

inline bool read_config_file(const std::string& path)
{
    auto stream = std::make_unique<vfs_file>();
    if (!open_physical(stream.get(), path.c_str(), "rb"))
        return false;
    read_config_stream(stream.get());
    close_physical(stream.get());
    return true;
}

// Points both search roots at a test's folder: the home folder in it and the
// game-data folder beside that, so no settings file of the build tree or of
// the user is read or written.
inline void use_home_folder(const std::string& folder)
{
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    setenv("QZ_HOME", (folder + "/Velmoor").c_str(), 1);
}

inline void write_text_file(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

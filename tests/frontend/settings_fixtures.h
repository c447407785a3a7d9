// Helpers of the settings tests: the configuration over files in a
// temporary folder, and a fresh process for every test that needs the
// built-in defaults.
#pragma once
#include "core/vfs_stream.h"
#include "frontend/config_file.h"
#include "tests/support/subprocess.h"

#include <cstdio>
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

inline void write_text_file(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

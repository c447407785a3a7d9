// A track folder of files written by a test, in a fresh temporary folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/subprocess.h"

struct track_folder_fixture {
    std::string path = make_temp_folder();

    ~track_folder_fixture()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }

    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path + "/" + name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const { return read_whole_file(path + "/" + name); }
    bool exists(const std::string& name) const { return std::filesystem::exists(path + "/" + name); }
};

// "terrain.hf" with inline samples: the header, ':' and the samples, low byte first.
inline std::string inline_heightfield(const std::string& header, const std::vector<uint16_t>& samples)
{
    std::string text = header + ":";
    for (uint16_t s : samples) {
        text += (char)(s & 0xff);
        text += (char)(s >> 8);
    }
    return text;
}

// The smallest field: L = 1, 5 x 5 elements, 2 x 2 tiles.
inline std::vector<uint16_t> ramp_samples(int n = 5)
{
    std::vector<uint16_t> samples;
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++) samples.push_back((uint16_t)((c + r * n) * 65535 / (n * n - 1)));
    return samples;
}

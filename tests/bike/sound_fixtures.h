// Fixtures of the engine and script sound tests: a file layer of named
// in-memory files that records every name asked for, and the readback
// driver opened as the program's sound driver.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bike/sound_tables.h"
#include "core/vfs.h"
#include "platform/main_handles.h"
#include "platform/sound.h"
#include "tests/support/subprocess.h"

struct fake_files {
    std::map<std::string, std::string> files;
    std::vector<std::string> tried;
    std::string folder = make_temp_folder();
    int serial = 0;

    static fake_files*& current()
    {
        static fake_files* layer = nullptr;
        return layer;
    }

    static vfs_file* open(const char* name)
    {
        fake_files* self = current();
        self->tried.push_back(name);
        auto found = self->files.find(name);
        if (found == self->files.end()) return nullptr;
        // Each open gets a file of its own, so a test may change the text.
        std::string path = self->folder + "/file" + std::to_string(self->serial++);
        FILE* file = fopen(path.c_str(), "wb");
        fwrite(found->second.data(), 1, found->second.size(), file);
        fclose(file);
        return vfs_open(path.c_str(), "rb");
    }

    fake_files()
    {
        current() = this;
        engine_sound_open = open;
    }
    ~fake_files()
    {
        engine_sound_open = [](const char* name) { return vfs_open(name, "rb"); };
        current() = nullptr;
    }
};

// Raw 16-bit little-endian samples.
inline std::string raw_samples(const std::vector<int16_t>& samples)
{
    std::string bytes;
    for (int16_t s : samples) {
        bytes += (char)(s & 0xff);
        bytes += (char)((uint16_t)s >> 8);
    }
    return bytes;
}

struct readback_sound {
    explicit readback_sound(int32_t rate = 44100, int32_t frames = 441)
    {
        main_sound = sound_open_readback(nullptr, rate, frames);
        EXPECT_NE(main_sound, nullptr);
    }
    ~readback_sound()
    {
        sound_close(main_sound);
        main_sound = nullptr;
    }
};

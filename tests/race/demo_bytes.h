// Demo files built byte by byte for the reader's tests: a header, blocks
// chained by their lengths, state entries and fixed records.
#pragma once
#include <cstdint>
#include <string>

#include "bike/rider_frame.h"

struct demo_bytes {
    std::string bytes;
    int32_t previous = 0;

    explicit demo_bytes(const std::string& header) : bytes(header) {}

    static std::string int32(int32_t v)
    {
        std::string s(4, '\0');
        for (int i = 0; i < 4; i++) s[i] = (char)((uint32_t)v >> (8 * i));
        return s;
    }
    // A frame whose every byte is `fill`.
    static std::string frame(uint8_t fill, int size = RIDER_FRAME_BYTES) { return std::string(size, (char)fill); }
    static std::string entry(uint8_t rider, int32_t tic, uint8_t fill)
    {
        return std::string(1, (char)rider) + int32(tic) + frame(fill);
    }
    // A block with its length chained to the one before; `length_field`
    // replaces the stored field for damaged files.
    demo_bytes& block(int32_t tic, int kind, const std::string& payload)
    {
        const int32_t length = (int32_t)payload.size();
        bytes += int32(length ^ previous) + int32(tic) + std::string(1, (char)kind) + payload;
        previous = length;
        return *this;
    }
    // A state block of one entry per rider at the tic, the fill telling
    // riders and tics apart.
    demo_bytes& states(int32_t tic, int riders)
    {
        std::string payload;
        for (int r = 0; r < riders; r++) payload += entry((uint8_t)r, tic, fill_of(r, tic));
        return block(tic, 1, payload);
    }
    static uint8_t fill_of(int rider, int32_t tic) { return (uint8_t)(tic / 4 * 2 + rider); }
};

// Two riders' descriptions of a version-6 header.
inline std::string two_riders_v6(const char* first_line = "QZ06 2 0 3 1800\n")
{
    return std::string(first_line) + "tracks/a\n" + "kx250f(2007)|@body.png|@bike.png|@wheels.png|@head.png\n12\nAnn\n\n" +
           "rm125||@b2.png\n7\nBob\n\n";
}

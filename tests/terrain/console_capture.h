// Collects the console lines printed while it lives.
#pragma once
#include <string>
#include <vector>

#include "core/console.h"

// Remembers the ring's write index when made and walks from there to the current one, wrapping at
// the end, so fewer than console_ring_lines lines may come between.
struct console_capture {
    int32_t start = console.write_index;

    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (int32_t k = start; k != console.write_index; k = (k + 1) % console_ring_lines)
            out.push_back(console.lines[k]);
        return out;
    }
    std::string text() const
    {
        std::string all;
        for (const std::string& line : lines()) all += line;
        return all;
    }
};

// The stock points series: a short championship over both stock tracks
// against five numbered robots of the roster, so a fresh install has a
// series to enter. The last round closes the only leg.
#pragma once
#include <initializer_list>
#include <string>

#include "tools/stock_track.h"
#include "tools/stock_track_extras.h"

namespace stock_series {

const char* const file_name = "series/meadow_cup.series";

// 40 numbers: the given ones, then zeros.
inline std::string points_row(std::initializer_list<int> given)
{
    std::string row;
    int written = 0;
    for (int p : given) {
        row += std::to_string(p) + " ";
        written++;
    }
    for (; written < 40; written++) row += "0 ";
    row.back() = '\n';
    return row;
}

inline std::string series_text()
{
    const std::string places = points_row({25, 22, 20, 18, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
    const std::string no_leg = points_row({});
    const std::string final_leg = points_row({10, 8, 6, 5, 4, 3, 2, 1});
    struct round {
        const char* name;
        const char* folder;
        int laps;
        const std::string* leg;
    };
    const round rounds[] = {
        {"Meadow Opener", stock_track::folder_name, 2, &no_leg},
        {"Field Sprint", stock_track::field::folder_name, 3, &no_leg},
        {"Meadow Final", stock_track::folder_name, 3, &final_leg},
    };
    std::string text = "\"Meadow Cup\"\n5 Amateur\n21 34 47 58 72\n3\n";
    for (const round& r : rounds) {
        text += std::string("\"") + r.name + "\" " + r.folder + "\n0 " + std::to_string(r.laps) + "\n";
        text += places + *r.leg;
    }
    return text;
}

} // namespace stock_series

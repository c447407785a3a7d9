// The stock track's terrain as the loader will hold it: its heights (through
// the 16-bit samples), tile map and tile kinds, built in memory.
#pragma once
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "terrain/heightfield.h"
#include "terrain/tile_info.h"
#include "tests/terrain/terrain_fixture.h"
#include "tools/stock_track.h"

// The height the stock track's terrain file gives grid point (c, r): the
// generator's height through its 16-bit sample.
inline float stock_height_as_stored(const stock_track::terrain_data& data, int32_t c, int32_t r)
{
    uint16_t s = stock_track::height_sample(data.heights[(size_t)r * stock_track::n + c], data.min_height,
                                            data.max_height);
    return sample_to_height(s, data.min_height, data.max_height);
}

struct stock_terrain {
    stock_track::terrain_data data = stock_track::make_terrain();
    std::unique_ptr<test_terrain> field;

    stock_terrain()
    {
        const stock_track::terrain_data* d = &data;
        field = std::make_unique<test_terrain>(stock_track::level, stock_track::spacing,
                                               [d](int32_t c, int32_t r) { return stock_height_as_stored(*d, c, r); });
        terrain* t = field->t;
        t->tile_map = (uint8_t*)xmalloc((uint32_t)data.tile_map.size());
        memcpy(t->tile_map, data.tile_map.data(), data.tile_map.size());
        tile_kind_reader reader;
        tile_reader_begin(&reader, t);
        std::istringstream lines(stock_track::tileinfo_text("@stock/"));
        std::string line;
        while (std::getline(lines, line)) tile_reader_tileinfo_line(&reader, (line + "\n").c_str());
        tile_reader_end(&reader);
        tile_reader_free_names(&reader);
        release_treadmark_names(t);
    }

    terrain* t() const { return field->t; }

    // A point `u` feet along the course (wrapping), with its direction of travel.
    void course_at(double u, float* x, float* z, float* tx, float* tz) const
    {
        const stock_track::centreline& line = data.line;
        const double length = (double)line.at.size();
        u = std::fmod(u, length);
        if (u < 0) u += length;
        size_t k = (size_t)u, next = (k + 1) % line.at.size();
        double f = u - (double)k;
        *x = (float)(line.at[k].x + f * (line.at[next].x - line.at[k].x));
        *z = (float)(line.at[k].z + f * (line.at[next].z - line.at[k].z));
        *tx = (float)line.tangent[k].x;
        *tz = (float)line.tangent[k].z;
    }
};

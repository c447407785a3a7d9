// The stock tracks' "map.png": a top view of the whole terrain, image row r
// and column c covering z and x from 0 to the terrain's extent, as the HUD's
// map lays it. The ground is a faint hill-shaded tint and the course a light
// band with a dark edge, so the riders' dots read on it at any size.
#pragma once
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tools/stock_pictures.h"
#include "tools/stock_track.h"
#include "tools/stock_track_extras.h"

namespace stock_track {

const int map_side = 256;

// on_course(x, z) says whether ground point (x, z) is course; height(x, z)
// gives the ground height. Both in feet over 0..extent.
inline std::string map_png(float extent, const std::function<bool(double, double)>& on_course,
                           const std::function<double(double, double)>& height)
{
    using stock_pictures::colour;
    const int side = map_side;
    const double step = extent / side;
    // Course coverage from 4 x 4 samples per pixel, for smooth edges.
    std::vector<float> cover((size_t)side * side, 0.0f);
    for (int r = 0; r < side; r++)
        for (int c = 0; c < side; c++) {
            int hits = 0;
            for (int j = 0; j < 4; j++)
                for (int i = 0; i < 4; i++) hits += on_course((c + (i + 0.5) / 4) * step, (r + (j + 0.5) / 4) * step);
            cover[(size_t)r * side + c] = hits / 16.0f;
        }
    stock_pictures::picture p(side, side, 4);
    const double light[3] = {-0.6, 0.55, -0.58};
    for (int r = 0; r < side; r++)
        for (int c = 0; c < side; c++) {
            const double x = (c + 0.5) * step, z = (r + 0.5) * step;
            const double gx = (height(x + step, z) - height(x - step, z)) / (2 * step);
            const double gz = (height(x, z + step) - height(x, z - step)) / (2 * step);
            const double n[3] = {-gx, 1.0, -gz};
            const double shade = std::clamp((n[0] * light[0] + n[1] * light[1] + n[2] * light[2]) /
                                                std::sqrt(n[0] * n[0] + 1.0 + n[2] * n[2]),
                                            0.0, 1.0);
            const float g = (float)(0.18 + 0.22 * shade);
            p.set(c, r, colour{g * 0.8f, g, g * 0.7f, 0.55f});
            // The edge: course within two pixels that is not under this one.
            float near = 0.0f;
            for (int dr = -2; dr <= 2; dr++)
                for (int dc = -2; dc <= 2; dc++) {
                    const int rr = std::clamp(r + dr, 0, side - 1), cc = std::clamp(c + dc, 0, side - 1);
                    near = std::max(near, cover[(size_t)rr * side + cc]);
                }
            p.blend(c, r, colour{0.05f, 0.04f, 0.03f, 0.9f}, near);
            p.blend(c, r, colour{0.93f, 0.86f, 0.72f, 1.0f}, cover[(size_t)r * side + c]);
        }
    return stock_pictures::png_bytes(p);
}

// The stock track: its course is every tile that is not grass.
inline std::string stock_map_png()
{
    const terrain_data data = make_terrain();
    auto element = [&](double x, double z) {
        const int c = std::clamp((int)std::lround(x / spacing), 0, n - 1);
        const int r = std::clamp((int)std::lround(z / spacing), 0, n - 1);
        return (double)data.heights[(size_t)r * n + c];
    };
    auto course = [&](double x, double z) {
        const int tx = std::clamp((int)(x / (2 * spacing)), 0, tiles - 1);
        const int tz = std::clamp((int)(z / (2 * spacing)), 0, tiles - 1);
        return data.tile_map[(size_t)tz * tiles + tx] != grass;
    };
    return map_png(extent, course, element);
}

// The practice field: its loop of loam and the run-up.
inline std::string field_map_png()
{
    const double field_extent = field::n - 1.0;
    return map_png((float)field_extent, field::on_course, field::height_at);
}

} // namespace stock_track

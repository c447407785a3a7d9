// The stock track's "desc" and "cameras", and a second, small track so the
// track list has more than one entry: "tracks/field", a gently rolling
// grass field 256 ft a side with a loam loop of four gates on it
// and a trackside camera over each quarter of the loop.
// The field reuses the stock track's tile kinds, textures and light.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/stock_lanes.h"
#include "tools/stock_track.h"

namespace stock_track {

inline std::string desc_text()
{
    return "Meadow Motocross\nA closed course through a rolling meadow ringed by hills.\n";
}

// A camera beside every third gate, standing off the course on the outside,
// each covering its gate and the two after it.
inline std::string cameras_text()
{
    centreline line = make_centreline();
    const int samples = (int)line.at.size();
    const std::vector<int> checkpoints = checkpoint_samples(line);
    const int gates = (int)checkpoints.size();
    std::string text;
    char row[160];
    for (int g = 0; g < gates; g += 3) {
        text += "gate";
        for (int k = g; k < g + 3 && k < gates; k++) text += " " + std::to_string(k);
        text += "\n";
        int s = checkpoints[g] % samples;
        double off = half_width(line, s) + 20.0;
        double x = line.at[s].x - line.tangent[s].z * off, z = line.at[s].z + line.tangent[s].x * off;
        x = std::clamp(x, 8.0, (double)extent - 8.0);
        z = std::clamp(z, 8.0, (double)extent - 8.0);
        std::snprintf(row, sizeof row, "fov %d\naddcamera %.1f %.1f %.1f\n", g % 2 ? 50 : 65, x, 8.0, z);
        text += row;
    }
    return text;
}

namespace field {

const char* const folder_name = "tracks/field";
const int level = 7; // N = 257, 256 ft a side
const int n = (1 << (level + 1)) + 1;
const int tiles = 1 << level;
const float min_height = -2.0f, max_height = 6.0f;
// The loop's centre, radius and half width, feet: wide and gentle enough
// for a pack of robots to ride it three abreast at nearly a lone rider's
// pace. It stands off the field's middle toward +X, which leaves the
// run-up the room below.
const double centre_x = 150.0, centre_z = 128.0, loop_radius = 85.0, loop_half_width = 18.0;
// The starting positions stand this far back along the loop's tangent, so
// that the launch, which holds the bars straight and the throttle open for
// two seconds, runs up a straight lane onto the loop instead of off its
// outside, with room after it to brake to the loop's pace before the turn
// (the launch alone takes about 55 ft and 50 ft/s).
const double run_up = 96.0;
// The loop's lines are ridden on six lanes, lane_spacing feet apart, one
// for each of the first six starting positions, which stand as far apart:
// with three lanes, two robots launched side by side onto one lane's line
// met on it in the first turn, and the pack's merge into the loop lost
// robots of every skill. The lanes' middle stands lanes_inside feet inside
// the loop's: at an expert's pace a robot runs about four feet outside its
// line round the loop, and on lanes about the loop's middle the outside
// lane's robots rode the loam's edge, a tenth slower than their lines.
const double lane_spacing = 4.5, lanes_inside = 3.75;
const int lanes = 6;
// Room between the starting positions, feet: a pack launched shoulder to
// shoulder boxes itself in at the first turn.
const double start_spacing = lane_spacing;

// The lanes, in the lines tool's measure (stock_lanes::aside at the loop's
// half width): the middle two first, then outward, inside before outside.
inline std::array<double, lanes> lane_offsets()
{
    std::array<double, lanes> offsets{};
    for (int k = 0; k < lanes; k++) {
        const double feet = lanes_inside + (k % 2 ? -1 : 1) * (k / 2 + 0.5) * lane_spacing;
        offsets[(size_t)k] = feet * stock_lanes::width / loop_half_width;
    }
    return offsets;
}

// The start grid's depth behind the starting positions, feet: the 40 gates
// of the starting line fill five rows of eight positions, 10 ft apart, so
// the last row stands about 41 ft back.
const double grid_depth = 45.0;

// The run-up lane: from behind the start grid's last row along +X to the
// loop, so that every gate of the grid starts on the dirt.
inline bool on_run_up(double x, double z)
{
    return x >= centre_x - run_up - 6.0 - grid_depth && x <= centre_x &&
           std::fabs(z - (centre_z - loop_radius)) < std::max(loop_half_width, 4 * start_spacing + lanes_inside);
}

// The loam: the loop and its run-up.
inline bool on_course(double x, double z)
{
    const double dx = x - centre_x, dz = z - centre_z;
    return std::fabs(std::sqrt(dx * dx + dz * dz) - loop_radius) < loop_half_width || on_run_up(x, z);
}

inline double height_at(double x, double z)
{
    return 1.5 + 1.2 * std::sin(x / 37.0) * std::cos(z / 29.0) + 0.6 * std::sin((x + z) / 53.0);
}

inline uint16_t sample_of(double h)
{
    double u = (h - min_height) / (max_height - min_height);
    return (uint16_t)std::lround(std::clamp(u, 0.0, 1.0) * 65535.0);
}

inline std::string heightfield_text()
{
    char header[64];
    std::snprintf(header, sizeof header, "%d %f %f %f\n:", level, 1.0, min_height, max_height);
    std::string hf = header;
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++) {
            uint16_t s = sample_of(height_at(c, r));
            hf += (char)(s & 0xff);
            hf += (char)(s >> 8);
        }
    return hf;
}

// Loam (kind 1) on the loop and its run-up, grass (kind 2) everywhere else.
inline std::string tilemap_text()
{
    std::string map((size_t)tiles * tiles, '\x02');
    for (int tz = 0; tz < tiles; tz++)
        for (int tx = 0; tx < tiles; tx++)
            if (on_course(tx * 2.0 + 1.0, tz * 2.0 + 1.0)) map[(size_t)tz * tiles + tx] = 1;
    return map;
}

inline std::string tileinfo()
{
    return tileinfo_text(std::string("@") + stock_track::folder_name + "/");
}

// The stock track's sun, sky pictures, haze and sun flare: the field lies in
// the same country.
inline std::string lighting_text()
{
    return stock_track::lighting_text();
}

// Four trackside cameras outside the loop, one over each quarter of it:
// the camera of gate g stands halfway along the stretch that leads to the
// gate and covers it, so the view changes as the riders come round. Every
// other camera stands higher and zooms on the riders automatically.
inline std::string cameras_text()
{
    const double pi = 3.14159265358979323846;
    std::string text;
    char row[160];
    for (int g = 0; g < 4; g++) {
        const double a = (g - 0.5) * pi / 2, r = loop_radius + loop_half_width + 16.0;
        const double x = centre_x + r * std::cos(a), z = centre_z + r * std::sin(a);
        std::snprintf(row, sizeof row, "gate %d\nfov %d\n%saddcamera %.1f %.1f %.1f\n", g, g % 2 ? 45 : 60,
                      g % 2 ? "autofovsize 24\n" : "", x, g % 2 ? 12.0 : 6.0, z);
        text += row;
    }
    return text;
}

inline std::string desc_text()
{
    return "Practice Field\nA gentle loop of four gates on a grass field.\n";
}

// Four gates round the loop, anticlockwise seen from above, and eight
// starting positions across the run-up before gate 0.
inline std::string timing_gates_text()
{
    const double pi = 3.14159265358979323846;
    char row[160];
    std::string text = "startinggate:\n";
    // Gate 0 stands at angle 0 (+X of the centre), riders travel toward +Z
    // there; they start a quarter loop earlier, on the run-up to angle
    // -pi/2, facing +X.
    const double start_x = centre_x - run_up, start_z = centre_z - loop_radius;
    const double heading = std::atan2(-1.0, 0.0); // facing +X
    // Listed in the order the grid is to fill them (tools/stock_lanes.h),
    // the row's middle in line with the lanes' middle.
    const std::array<double, lanes> offsets = lane_offsets();
    for (int column : stock_lanes::fill_order(8, start_spacing, loop_half_width, offsets, lanes_inside)) {
        double lateral = (column - 3.5) * start_spacing + lanes_inside;
        double x = start_x - 3.0, z = start_z + lateral;
        std::snprintf(row, sizeof row, "[%f %f %f] %f\n", x, 0.0, z, heading);
        text += row;
    }
    text += "checkpoints:\n";
    for (int g = 0; g < 4; g++) {
        double a = g * pi / 2;
        double x = centre_x + loop_radius * std::cos(a), z = centre_z + loop_radius * std::sin(a);
        // Reaching well beyond the loop's edges: a rider pushed off it in a
        // pack still passes them instead of going round again.
        std::snprintf(row, sizeof row, "%f [%f %f %f] [%f %f %f]\n", loop_half_width + 24.0, x, height_at(x, z), z,
                      -std::sin(a), 0.0, std::cos(a));
        text += row;
    }
    text += "firstlap:\n0 1 2 3\nnormallap:\n0 1 2 3\n";
    return text;
}

} // namespace field
} // namespace stock_track

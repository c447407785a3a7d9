// The stock track's "timing_gates": a row of starting positions across the
// start straight, listed in the order the grid is to fill them, each with
// its gate statue on the start line, and checkpoints along the course from
// the finish line on, every 150 ft, each wide enough to take the whole
// course. Both lap lists run the checkpoints in course order and end at the
// finish line.
#pragma once
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/stock_lanes.h"
#include "tools/stock_track.h"

namespace stock_track {

const int start_line_sample = 20;   // where the start line decal lies
const int finish_line_sample = 220; // the chequered line across the straight
const int start_positions = 16;
const double start_position_spacing = 3.0;
const double checkpoint_spacing = 150.0;

inline std::string timing_gates_text(const centreline& line)
{
    char row[256];
    std::string text = "startinggate:\n";
    // Each position stands 3 ft behind its gate statue, which stands on the
    // start line; a bike faces its -Z axis, so heading h faces (-sin h, -cos h).
    const point& start = line.at[start_line_sample];
    const point& t = line.tangent[start_line_sample];
    double heading = std::atan2(-t.x, -t.z);
    // Listed in the order the grid is to fill them (tools/stock_lanes.h).
    const std::vector<int> columns =
        stock_lanes::fill_order(start_positions, start_position_spacing, half_width(line, start_line_sample));
    for (int column : columns) {
        double lateral = (column - (start_positions - 1) / 2.0) * start_position_spacing;
        double x = start.x - 3.0 * t.x - lateral * t.z, z = start.z - 3.0 * t.z + lateral * t.x;
        std::snprintf(row, sizeof row, "[%f %f %f] %f\n", x, 0.0, z, heading);
        text += row;
    }
    text += "checkpoints:\n";
    const int samples = (int)line.at.size();
    int gates = 0;
    for (double along = 0; along < samples - checkpoint_spacing / 2; along += checkpoint_spacing, gates++) {
        int k = (finish_line_sample + (int)along) % samples;
        double radius = half_width(line, k) + 8.0;
        std::snprintf(row, sizeof row, "%f [%f %f %f] [%f %f %f]\n", radius, line.at[k].x, line.grade[k],
                      line.at[k].z, line.tangent[k].x, 0.0, line.tangent[k].z);
        text += row;
    }
    std::string lap;
    for (int g = 1; g <= gates; g++) lap += std::to_string(g % gates) + " ";
    text += "firstlap:\n" + lap + "\nnormallap:\n" + lap + "\n";
    return text;
}

} // namespace stock_track

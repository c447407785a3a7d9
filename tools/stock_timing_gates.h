// The stock track's "timing_gates": a row of starting positions across the
// start straight, listed in the order the grid is to fill them, each with
// its gate statue on the start line, and checkpoints along the course from
// the finish line on, about every 150 ft, each wide enough to take the whole
// course. Both lap lists run the checkpoints in course order and end at the
// finish line.
#pragma once
#include <algorithm>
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
// A checkpoint may stand this many feet either side of its place every 150
// ft, and no nearer than `checkpoint_gap` to the one before it.
const int checkpoint_shift = 60;
const int checkpoint_gap = 110;
// Every checkpoint starts a segment of the robots' lines, and a robot that
// takes the next segment's line in another lane blends across to it over
// the points before the gate: at racing pace up to about 90 ft. Ended in a
// turn's exit, that crossing took robots into the rider beside them.
const int checkpoint_run_in = 90;

// How sharply the course turns over the run-in before sample k (its most
// curvature there), and whether a jump or a roller lies on it or within 20
// ft past k, where a blend would meet the bike in the air.
inline double run_in_bend(const centreline& line, int k, bool* on_feature)
{
    const int samples = (int)line.at.size();
    double bend = 0;
    *on_feature = false;
    for (int d = -20; d <= checkpoint_run_in; d++) {
        const int j = ((k - d) % samples + samples) % samples;
        if (feature_height(line, j, 0.0) > 0.01) *on_feature = true;
        if (d > 0) bend = std::max(bend, std::fabs(line.curvature[j]));
    }
    return bend;
}

// The centreline samples of the checkpoints, the finish line's first: each
// where the run-in is straightest within reach of its place, off the jumps
// and rollers; a checkpoint whose own place is not beaten keeps it. Counted
// on from the finish line, so a sample may pass the lap's end.
inline std::vector<int> checkpoint_samples(const centreline& line)
{
    const int samples = (int)line.at.size();
    std::vector<int> chosen;
    for (double along = 0; along < samples - checkpoint_spacing / 2; along += checkpoint_spacing) {
        const int place = finish_line_sample + (int)along;
        int best = place;
        if (!chosen.empty()) {
            bool on_feature = false;
            double best_bend = run_in_bend(line, place, &on_feature);
            for (int k = place - checkpoint_shift; k <= place + checkpoint_shift; k++) {
                if (k < chosen.back() + checkpoint_gap) continue;
                const double bend = run_in_bend(line, k, &on_feature);
                if (!on_feature && bend < best_bend - 1e-9) best_bend = bend, best = k;
            }
        }
        chosen.push_back(best);
    }
    return chosen;
}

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
        stock_lanes::fill_order(start_positions, start_position_spacing, half_width(line, start_line_sample),
                                stock_lanes::offsets);
    for (int column : columns) {
        double lateral = (column - (start_positions - 1) / 2.0) * start_position_spacing;
        double x = start.x - 3.0 * t.x - lateral * t.z, z = start.z - 3.0 * t.z + lateral * t.x;
        std::snprintf(row, sizeof row, "[%f %f %f] %f\n", x, 0.0, z, heading);
        text += row;
    }
    text += "checkpoints:\n";
    const int samples = (int)line.at.size();
    const std::vector<int> checkpoints = checkpoint_samples(line);
    const int gates = (int)checkpoints.size();
    for (int checkpoint : checkpoints) {
        int k = checkpoint % samples;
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

// The lanes the stock lines are ridden on, and the order in which the
// stock tracks' starting positions are listed, which is the order the grid
// fills them. The lines tool rides each lane from the starting position in
// front of it; those positions come first, so that in a small field each
// lane has a rider of its own on the line ridden from it. The grid then
// fills the rest from the middle outward, one side then the other, and a
// rider who stands between lanes joins the nearest one instead of crossing
// the others to reach a free line.
#pragma once
#include <cmath>
#include <span>
#include <vector>

namespace stock_lanes {

// The lanes, feet to the left of the course's middle where the course is
// `width` feet from centre to edge; elsewhere in proportion to its
// half-width. The stock track has these three; the practice field's are
// its own (stock_track::field::lane_offsets).
constexpr double width = 14;
constexpr double offsets[3] = {0, 6, -6};

// How far to the left of the course's middle a lane lies where the course
// is `half_width` feet from centre to edge.
inline double aside(double offset, double half_width)
{
    return offset * half_width / width;
}

// The columns of a row of `count` positions `spacing` feet apart, column c
// standing (c - (count - 1) / 2) x spacing + `shift` to the left of the
// course's middle, in the order the grid is to fill them: for each of
// `lanes` in turn the column nearest it (of two as near, the one the
// middle-outward order lists first), then the others from the row's middle
// outward.
inline std::vector<int> fill_order(int count, double spacing, double half_width, std::span<const double> lanes,
                                   double shift = 0)
{
    std::vector<int> rest;
    for (int i = 0; i < count; i++) rest.push_back(i % 2 ? count / 2 + i / 2 : count / 2 - 1 - i / 2);
    std::vector<int> order;
    for (double offset : lanes) {
        if (rest.empty()) break;
        const double want = aside(offset, half_width);
        size_t best = 0;
        double best_d = 1e30;
        for (size_t k = 0; k < rest.size(); k++) {
            const double d = std::fabs((rest[k] - (count - 1) / 2.0) * spacing + shift - want);
            if (d < best_d - 1e-6) best_d = d, best = k;
        }
        order.push_back(rest[best]);
        rest.erase(rest.begin() + (long)best);
    }
    order.insert(order.end(), rest.begin(), rest.end());
    return order;
}

} // namespace stock_lanes

// Sweep along the ground's wider axis for the rider pairs worth an exact test.
#include "bike/rider_pairs.h"

#include <algorithm>
#include <cmath>

#include "bike/rider_slot.h"

namespace {

// More than a sphere's share of the exact test's threshold: its radius and
// its part of the rounding margin, with room for this sum's own rounding.
float sweep_reach(const rider_bounds* b)
{
    const float* c = b->centre;
    return (b->radius + 1.0f / 64 + 1e-5f * (std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2]))) * 1.0625f;
}

bool pair_before(const rider_pair& a, const rider_pair& b)
{
    return a.i != b.i ? a.i < b.i : a.j < b.j;
}

} // namespace

// Two spheres whose centres lie farther apart along one axis than twice the
// largest sweep reach are apart by the exact test too: their distance is no
// less than that axis's difference (the same float subtraction), and twice
// the largest reach is above the sum of their radii and margin. Spheres with
// a centre or reach that is not finite are paired with every other.
int32_t rider_pairs_near(const rider_bounds* bounds, int32_t count, rider_pair* out)
{
    int32_t finite[RIDER_SLOTS], loose[RIDER_SLOTS];
    int32_t finite_count = 0, loose_count = 0;
    float widest = 0, lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    for (int32_t i = 0; i < count && i < RIDER_SLOTS; i++) {
        const float* c = bounds[i].centre;
        const float reach = sweep_reach(&bounds[i]);
        if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2]) || !std::isfinite(reach)) {
            loose[loose_count++] = i;
            continue;
        }
        finite[finite_count++] = i;
        widest = std::max(widest, reach);
        for (int k = 0; k < 2; k++) {
            lo[k] = std::min(lo[k], c[2 * k]);
            hi[k] = std::max(hi[k], c[2 * k]);
        }
    }
    // The wider spread of X and Z parts the most pairs.
    const int axis = hi[1] - lo[1] > hi[0] - lo[0] ? 2 : 0;
    const float apart = 2 * widest;
    int32_t n = 0;
    if (std::isfinite(apart)) {
        std::sort(finite, finite + finite_count, [&](int32_t a, int32_t b) {
            const float pa = bounds[a].centre[axis], pb = bounds[b].centre[axis];
            return pa != pb ? pa < pb : a < b;
        });
        for (int32_t s = 0; s < finite_count; s++) {
            const int32_t a = finite[s];
            for (int32_t t = s + 1; t < finite_count; t++) {
                const int32_t b = finite[t];
                if (bounds[b].centre[axis] - bounds[a].centre[axis] > apart) break;
                out[n++] = a < b ? rider_pair{a, b} : rider_pair{b, a};
            }
        }
    } else {
        for (int32_t s = 0; s < finite_count; s++)
            for (int32_t t = s + 1; t < finite_count; t++)
                out[n++] = finite[s] < finite[t] ? rider_pair{finite[s], finite[t]} : rider_pair{finite[t], finite[s]};
    }
    bool is_loose[RIDER_SLOTS] = {};
    for (int32_t s = 0; s < loose_count; s++) is_loose[loose[s]] = true;
    for (int32_t s = 0; s < loose_count; s++) {
        const int32_t a = loose[s];
        for (int32_t i = 0; i < count && i < RIDER_SLOTS; i++)
            // A pair of two loose spheres is made once, by its later one.
            if (i != a && !(is_loose[i] && i > a)) out[n++] = i < a ? rider_pair{i, a} : rider_pair{a, i};
    }
    std::sort(out, out + n, pair_before);
    return n;
}

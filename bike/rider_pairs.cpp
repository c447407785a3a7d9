// Sweep along the ground's wider axis for the rider pairs worth an exact test.
#include "bike/rider_pairs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "bike/rider_slot.h"

namespace {

// More than a sphere's share of the exact test's threshold: its radius and
// its part of the rounding margin, with room for this sum's own rounding.
float sweep_reach(const rider_bounds* b)
{
    const float* c = b->centre;
    return (b->radius + 1.0f / 64 + 1e-5f * (std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2]))) * 1.0625f;
}

} // namespace

// Two spheres whose centres lie farther apart along one axis than twice the
// largest sweep reach are apart by the exact test too: their distance is no
// less than that axis's difference (the same float subtraction), and twice
// the largest reach is above the sum of their radii and margin. Spheres with
// a centre or reach that is not finite are paired with every other.
int32_t rider_pairs_near(const rider_bounds* bounds, int32_t count, rider_pair* out)
{
    if (count > RIDER_SLOTS) count = RIDER_SLOTS;
    int32_t finite[RIDER_SLOTS];
    int32_t finite_count = 0;
    // Bit j of row i: the pair i < j is kept. Rows read in order give the
    // pairs in order.
    const int words = (RIDER_SLOTS + 63) / 64;
    uint64_t kept[RIDER_SLOTS][words] = {};
    auto keep = [&](int32_t a, int32_t b) {
        const int32_t i = std::min(a, b), j = std::max(a, b);
        kept[i][j / 64] |= uint64_t(1) << (j % 64);
    };
    float widest = 0, lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    for (int32_t i = 0; i < count; i++) {
        const float* c = bounds[i].centre;
        const float reach = sweep_reach(&bounds[i]);
        if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2]) || !std::isfinite(reach)) {
            for (int32_t j = 0; j < count; j++)
                if (j != i) keep(i, j);
            continue;
        }
        finite[finite_count++] = i;
        widest = std::max(widest, reach);
        for (int k = 0; k < 2; k++) {
            lo[k] = std::min(lo[k], c[2 * k]);
            hi[k] = std::max(hi[k], c[2 * k]);
        }
    }
    // Swept along the wider spread of X and Z, the other axis checked too.
    const int axis = hi[1] - lo[1] > hi[0] - lo[0] ? 2 : 0, other = 2 - axis;
    const float apart = 2 * widest;
    if (std::isfinite(apart)) {
        std::sort(finite, finite + finite_count, [&](int32_t a, int32_t b) {
            const float pa = bounds[a].centre[axis], pb = bounds[b].centre[axis];
            return pa != pb ? pa < pb : a < b;
        });
        for (int32_t s = 0; s < finite_count; s++) {
            const float* a = bounds[finite[s]].centre;
            for (int32_t t = s + 1; t < finite_count; t++) {
                const float* b = bounds[finite[t]].centre;
                if (b[axis] - a[axis] > apart) break;
                if (std::fabs(b[other] - a[other]) > apart || std::fabs(b[1] - a[1]) > apart) continue;
                keep(finite[s], finite[t]);
            }
        }
    } else {
        for (int32_t s = 0; s < finite_count; s++)
            for (int32_t t = s + 1; t < finite_count; t++) keep(finite[s], finite[t]);
    }
    int32_t n = 0;
    for (int32_t i = 0; i < count; i++)
        for (int w = 0; w < words; w++)
            for (uint64_t bits = kept[i][w]; bits; bits &= bits - 1)
                out[n++] = {i, w * 64 + std::countr_zero(bits)};
    return n;
}

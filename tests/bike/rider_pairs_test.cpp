// The rider pairs' sweep against testing every pair: it leaves out only
// pairs the exact sphere test parts, and lists the rest in order.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "bike/rider_pairs.h"
#include "bike/rider_slot.h"

namespace {

// One kind of random field: centres spread over side in x, a quarter of it in z and 4 in y.
struct spread {
    const char* name;
    float side, lo_radius, hi_radius, far; // far: where the field lies
    int loose; // spheres made not finite
};

TEST(RiderPairs, LeavesOutOnlyPairsApart)
{
    const spread cases[] = {
        {"a tight grid", 30, 1, 5, 0, 0},
        {"a wide field", 3000, 1, 6, 0, 0},
        {"far from the origin", 40, 0, 5, 90000, 0},
        {"touching by a hair", 12, 2, 2, 0, 0},
        {"some not numbers", 60, 1, 5, 0, 7},
    };
    // A fixed seed repeats the run. The cases draw from one generator in turn, so adding one
    // changes the numbers of those after it.
    std::mt19937 rng(54);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    // Room for every pair, in case nothing is left out.
    static rider_pair pairs[RIDER_SLOTS * (RIDER_SLOTS - 1) / 2];
    for (const spread& c : cases)
        for (int round = 0; round < 20; round++) {
            // Odd rounds use every slot, even ones 2, 4 and so on up to 20.
            const int count = round % 2 ? RIDER_SLOTS : 2 + round;
            std::vector<rider_bounds> bounds(count);
            for (rider_bounds& b : bounds) {
                b = {};
                const float centre[3] = {c.far + uniform(0, c.side), uniform(-2, 2), c.far + uniform(0, c.side / 4)};
                for (int k = 0; k < 3; k++) b.centre[k] = centre[k];
                b.radius = uniform(c.lo_radius, c.hi_radius);
            }
            for (int k = 0; k < c.loose && k < count; k++) {
                rider_bounds& b = bounds[(k * 37) % count];
                // NaN compares false with everything, which would upset a sort by position.
                if (k % 3 == 0) b.centre[k % 2 ? 0 : 2] = NAN;
                if (k % 3 == 1) b.radius = INFINITY;
                if (k % 3 == 2) b.centre[1] = -INFINITY;
            }
            const int32_t n = rider_pairs_near(bounds.data(), count, pairs);
            int32_t listed = 0, near = 0;
            for (int32_t i = 0; i < count; i++)
                for (int32_t j = i + 1; j < count; j++) {
                    // Pairs are visited in the order the list must have, and the cursor moves only
                    // on a match. A repeated or misplaced entry stalls it, leaving listed short of
                    // n.
                    const bool in = listed < n && pairs[listed].i == i && pairs[listed].j == j;
                    listed += in;
                    const bool apart = rider_bounds_apart(&bounds[i], &bounds[j]);
                    near += !apart;
                    // One way only: listing a pair that is apart is allowed, leaving out a near
                    // one is not.
                    ASSERT_TRUE(in || apart) << c.name << ": " << i << " and " << j << " left out";
                }
            // Every listed pair was met in order, once.
            ASSERT_EQ(listed, n) << c.name;
            // Listing every pair would pass the checks above, so on the wide field the list must
            // also stay short.
            if (count == RIDER_SLOTS && c.side > 1000) {
                EXPECT_LT(n, 20 * (near + count)) << c.name;
            }
        }
}

} // namespace

// Riders circling the stock track wear ruts into it: wheels sampled every
// tic, batches sent as records, records decoded into the erode queue and
// applied frame by frame.
#include <gtest/gtest.h>

#include <cmath>

#include "terrain/erode_queue.h"
#include "terrain/height_queries.h"
#include "terrain/wheel_erosion.h"
#include "tests/terrain/stock_terrain.h"

namespace {

TEST(StockRuts, AWheelRidingTheSameLineWearsARut)
{
    stock_terrain stock;
    terrain* t = stock.t();
    track_terrain.extent = t->extent;
    erosion_queue_reset();
    int32_t tic = 0;
    double before = 0;
    for (int32_t k = 0; k < t->n * t->n; k++) before += t->heights[k];

    wheel_erosion we;
    wheel_erosion_reset(&we);
    const double first = stock.data.line.segment_start[0] + 20.0, length = 400.0;
    const float speed = 40.0f;
    for (int lap = 0; lap < 12; lap++) {
        for (double u = first; u < first + length; u += speed / 128.0) {
            float x, z, tx, tz;
            stock.course_at(u, &x, &z, &tx, &tz);
            // Driving: the ground pushes the wheel forward and holds it up;
            // a little sideways load as the bike leans.
            wheel_erosion_input in = {};
            in.point[0] = x, in.point[2] = z;
            in.point[1] = terrain_height(t, x, z);
            in.depth = 0.05f;
            in.wheel_velocity[0] = speed * tx, in.wheel_velocity[2] = speed * tz;
            in.point_velocity[0] = 3.0f * tx, in.point_velocity[2] = 3.0f * tz;
            in.force[0] = 140.0f * tx - 40.0f * tz, in.force[1] = 350.0f, in.force[2] = 140.0f * tz + 40.0f * tx;
            in.tic = tic;
            wheel_erosion_sample(t, &we, in, 0);
            tic++;
            // The frame loop applies the queue every other tic or so.
            if (tic % 2 == 0) erosion_queue_process(t, nullptr, 24.0f, tic);
        }
        // Between laps the wheel is in the air long enough to send its batch.
        for (int k = 0; k < 70; k++, tic++) {
            wheel_erosion_input air = {};
            air.tic = tic;
            wheel_erosion_sample(t, &we, air, 0);
        }
    }
    while (erosion_queue.count) erosion_queue_process(t, nullptr, 24.0f, tic);

    double after = 0, moved = 0;
    for (int32_t k = 0; k < t->n * t->n; k++) {
        after += t->heights[k];
        moved += std::fabs(t->heights[k] - t->loaded_heights[k]);
    }
    ASSERT_GT(moved, 50.0);
    // What was dug was put down again.
    EXPECT_NEAR(after, before, 0.002 * moved);

    // Along the line, the ground lies below where it was loaded.
    int below = 0, samples = 0;
    double depth = 0;
    for (double u = first + 30; u < first + length - 30; u += 5.0, samples++) {
        float x, z, tx, tz;
        stock.course_at(u, &x, &z, &tx, &tz);
        int32_t c = (int32_t)std::lround(x / t->spacing), r = (int32_t)std::lround(z / t->spacing);
        float dug = t->loaded_heights[r * t->n + c] - t->heights[r * t->n + c];
        depth += dug;
        if (dug > 0.02f) below++;
    }
    EXPECT_GT(below, samples * 7 / 10);
    EXPECT_GT(depth / samples, 0.03);
}

} // namespace

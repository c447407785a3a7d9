// Roost from a bike ridden on real physics: a rear tyre spinning up from a
// standing start throws dirt that starts on or above the ground behind the
// wheel and flies up and back, so the particle pool keeps it for more than
// the tic it was thrown in.
#include <gtest/gtest.h>

#include <vector>

#include "bike/rider_controls.h"
#include "bike/rider_services.h"
#include "bike/wheel_effects.h"
#include "core/random.h"
#include "render/render_options.h"
#include "tests/bike/driving_harness.h"
#include "tests/bike/ground_world.h"

namespace {

float flat(int32_t, int32_t)
{
    return 0;
}

struct thrown {
    float position[3], velocity[3];
};
std::vector<thrown> throws;

int catch_particle(const float position[3], const float velocity[3], const roost_type*)
{
    throws.push_back({{position[0], position[1], position[2]}, {velocity[0], velocity[1], velocity[2]}});
    return 1;
}

TEST(RoostRiding, ASpinningRearTyreThrowsDirtUpAndBack)
{
    ground_world ground(flat, 6, 4);
    // The tileinfo defaults of a plain "roost" line.
    roost_type& type = ground.t->tiles.roost[0][0];
    type = roost_type{};
    type.mode = 1;
    type.count = 10;
    type.slip_threshold = 4;
    type.slow_angle = 3.14159265f / 2;
    type.fast_angle = 3.14159265f / 16;
    type.fast_speed = 64;
    type.vscale = 1;
    type.randomize = 15;
    render_options_record saved = render_options;
    render_options.roost_density = 1000;
    rider_services.spawn_roost_particle = catch_particle;
    // Seeded as every track load seeds it: unseeded, the generator yields
    // only zeros and every throw lands on the contact point, downward.
    mt_seed(7);
    driving_harness h(ground.t);
    rider_slot* slot = h.add_rider("kx250f(2007)", 0, 128, 400, 0, [](rider_slot* s, int) {
        rider_set_clutch(s, 1);
        rider_set_auto_shift(s, 1);
        rider_set_throttle(s, 1);
    });
    throws.clear();
    for (int tic = 0; tic < 160; tic++) {
        h.tic();
        spawn_roost(slot);
    }
    rider_services.spawn_roost_particle = nullptr;
    render_options = saved;

    ASSERT_GT(throws.size(), 200u);
    // The bike faces -Z: behind the wheel is +Z.
    size_t kept = 0, rising = 0, behind = 0;
    for (const thrown& t : throws) {
        // What the pool keeps after its first step: not under the ground
        // while falling.
        const float dt = 1.0f / 128;
        const float y = t.position[1] + dt * t.velocity[1], vy = t.velocity[1] - 32 * dt;
        kept += !(vy < 0 && y < 0);
        rising += t.velocity[1] > 0;
        behind += t.velocity[2] > 0;
    }
    EXPECT_GT(kept, throws.size() * 7 / 10);
    EXPECT_GT(rising, throws.size() * 7 / 10);
    EXPECT_GT(behind, throws.size() * 7 / 10);
}

} // namespace

// A rider built after the display closed: the GL layer has forgotten the
// context, so the rider comes without textures instead of asking a dead
// context for them.
#include <gtest/gtest.h>

#include "bike/bike_assembly.h"
#include "bike/rider_assets.h"
#include "render/gl_dispatch.h"
#include "render/gl_init.h"
#include "tests/bike/driving_harness.h"
#include "tests/bike/ground_world.h"
#include "tests/race/gl_context.h"

namespace {

TEST(ClosedContext, ARiderIsBuiltWithoutTexturesOnceTheDisplayClosed)
{
    {
        gl_context context;
        ASSERT_NO_FATAL_FAILURE(context.open());
        ASSERT_EQ(rider_assets_can_load(), 1);
    }
    EXPECT_EQ(gl.GenTextures, nullptr);
    EXPECT_EQ(rider_assets_can_load(), 0);

    ground_world ground([](int32_t, int32_t) { return 2.0f; }, 5, 4);
    driving_harness harness(ground.t);
    rider_slot* slot = create_rider("kx250f(2008)", 0, 1, "7", "rider", "head", "bike", "wheel");
    ASSERT_NE(slot, nullptr);
    harness.riders.push_back(slot);
    EXPECT_NE(slot->bodies[BODY_FRAME], nullptr);
    for (int k = 0; k < TEXTURE_MAPS; k++) {
        EXPECT_EQ(slot->bike_texture[k], 0u);
        EXPECT_EQ(slot->rider_texture[k], 0u);
    }
    EXPECT_EQ(slot->plate_texture, 0u);
}

} // namespace

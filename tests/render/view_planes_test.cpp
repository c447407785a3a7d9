#include "render/command_queue.h"
#include "render/view_planes.h"
#include "tests/render/gl_recorder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class ViewPlanes : public ::testing::Test {
protected:
    gl_recorder rec;
    void SetUp() override
    {
        start_recorded_layer(rec);
        // A square view 90 degrees wide from x = 10 down -z, near 1, far 100.
        qzglMatrixMode(GL_PROJECTION);
        qzglLoadIdentity();
        qzglFrustum(-1, 1, -1, 1, 1, 100);
        qzglMatrixMode(GL_MODELVIEW);
        qzglLoadIdentity();
        qzglTranslatef(-10, 0, 0);
    }
    void TearDown() override { qzglPlayQueue(); }
};

TEST_F(ViewPlanes, SpheresWhollyOutsideOnePlaneAreOutside)
{
    // Distances by hand: a side plane of the 90 degree view is |x| = -z, so
    // a centre at eye (x, z) lies (|x| + z) / sqrt 2 outside it.
    struct {
        float centre[3], radius;
        int outside;
        const char* what;
    } cases[] = {
        {{10, 0, -50}, 1, 0, "ahead, inside"},
        {{10, 0, 5}, 1, 1, "behind the camera"},
        {{10, 0, -0.5f}, 1, 0, "across the near plane"},
        {{10, 0, -150}, 10, 1, "past the far plane"},
        {{10, 0, -105}, 10, 0, "across the far plane"},
        {{-30, 0, -20}, 10, 1, "left, 14.1 outside"},
        {{-30, 0, -20}, 15, 0, "left, reaching in"},
        {{10, 45, -20}, 17, 1, "above, 17.7 outside"},
        {{10, 45, -20}, 18, 0, "above, reaching in"},
        {{NAN, 0, -50}, 1, 0, "not a number"},
    };
    for (const auto& c : cases) EXPECT_EQ(sphere_outside_view(c.centre, c.radius), c.outside) << c.what;
}

TEST_F(ViewPlanes, QueuedTurnsOfTheViewCount)
{
    const float ahead[3] = {10, 0, -50};
    EXPECT_EQ(sphere_outside_view(ahead, 1), 0);
    // Turned round: what was ahead is behind, what was behind is ahead.
    qzglRotatef(180, 0, 1, 0);
    EXPECT_EQ(sphere_outside_view(ahead, 1), 1);
    const float behind[3] = {10, 0, 50};
    EXPECT_EQ(sphere_outside_view(behind, 1), 0);
}

} // namespace

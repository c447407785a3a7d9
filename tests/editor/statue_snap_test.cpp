// Snap to Gradient: the selected statue lands on the gradient's axis or on
// the ring of the nearest profile distance around its start, whichever is
// the shorter move, facing back along the axis or along the ring.
#include <cmath>

#include "bike/collision_shape.h"
#include "editor/gradients.h"
#include "editor/statue_snap.h"
#include "race/statues.h"
#include "terrain/height_queries.h"
#include "terrain/terrain.h"
#include "tests/editor/editor_fixture.h"

namespace {

const double pi = 3.14159265358979323846;

class StatueSnapTest : public EditorTest {
protected:
    terrain* saved_ground = nullptr;

    void SetUp() override
    {
        EditorTest::SetUp();
        free_statues();
        statue_marks.script_base = 0;
        saved_ground = race.ground;
        race.ground = t; // statues stand on the test field
    }
    void TearDown() override
    {
        free_statues();
        race.ground = saved_ground;
        EditorTest::TearDown();
    }
    void gradient_of(float sx, float sz, float ex, float ez, std::initializer_list<float> distances)
    {
        editor.selected_gradient = append_gradient(sx, sz, ex, ez);
        ASSERT_GE(editor.selected_gradient, 0);
        for (float d : distances) gradient_append_point(selected_gradient_record(), d, 1.0f, 0);
    }
    int32_t selected_statue(float x, float z, float heading)
    {
        editor.selected_statue = create_statue(x, 0.5f, z, heading, nullptr, nullptr, nullptr);
        return editor.selected_statue;
    }
};

TEST_F(StatueSnapTest, LandsOnTheAxisOrTheNearestRingByTheShorterMove)
{
    // Each case worked by hand from the start S, the statue V and the profile
    // distances: g = |V - S|, F the foot of V on the line S..E.
    struct snap_case {
        const char* what;
        float ex, ez;
        std::initializer_list<float> distances;
        float vx, vz;
        float x, z; // where it lands
        double heading;
    } cases[] = {
        // S (10, 10), E (40, 10). g = 15.297, nearest distance 20 (off by
        // 4.70) beats the 3 ft to the axis: onto F (25, 10), facing
        // atan2(-15, -0).
        {"axis", 40, 10, {0, 20, 30}, 25, 13, 25, 10, -pi / 2},
        // g = 15, nearest 20 (off by 5), the axis 12 ft away: along S..V out
        // to 20 ft, facing atan2(S.z - V.z, V.x - S.x) = atan2(-12, 9).
        {"ring", 40, 10, {0, 20, 30}, 19, 22, 22, 26, std::atan2(-12.0, 9.0)},
        // 10 and 20 are both 5 from g = 15: the first found wins.
        {"tie", 40, 10, {10, 20}, 19, 22, 16, 18, std::atan2(-12.0, 9.0)},
        // No profile: distance 0, off by g = 20 > 16 to the axis.
        {"no points", 40, 10, {}, 22, 26, 22, 10, -pi / 2},
        // A gradient running along -z: F (10, 20), facing atan2(0, -10) = pi,
        // brought into [-pi, pi) as -pi.
        {"along -z", 10, -30, {0, 50}, 13, 0, 10, 0, std::atan2(0.0, 10.0)},
    };
    for (const snap_case& c : cases) {
        SCOPED_TRACE(c.what);
        editor_free();
        editor_init(nullptr, t);
        free_statues();
        gradient_of(10, 10, c.ex, c.ez, c.distances);
        const int32_t i = selected_statue(c.vx, c.vz, 0.25f);
        t->unsaved_changes = 0;
        snap_statue_to_gradient();
        EXPECT_NEAR(statue_at(i)->position[0], c.x, 1e-4);
        EXPECT_NEAR(statue_at(i)->position[2], c.z, 1e-4);
        EXPECT_NEAR(statue_at(i)->position[1], terrain_height(t, c.x, c.z) + 0.5f, 1e-4);
        EXPECT_NEAR(statue_art_at(i)->heading, c.heading, 1e-5);
        EXPECT_EQ(t->unsaved_changes, 7);
    }
}

TEST_F(StatueSnapTest, KeepsTheHeadingMarksAndUprightStatues)
{
    gradient_of(10, 10, 40, 10, {0, 20, 30});
    // Not tilted to the ground: turned, and the -2 pi mark kept.
    const int32_t level = selected_statue(25, 13, -7.0f);
    snap_statue_to_gradient();
    EXPECT_NEAR(statue_art_at(level)->heading, -pi / 2 - 4 * pi, 1e-5);
    // Upright: moved, never turned.
    const int32_t upright = selected_statue(25, 13, 4.0f);
    snap_statue_to_gradient();
    EXPECT_FLOAT_EQ(statue_art_at(upright)->heading, 4.0f);
    EXPECT_FLOAT_EQ(statue_at(upright)->position[2], 10);
}

TEST_F(StatueSnapTest, AGradientOfNoLengthSnapsToItsStartWithoutNaN)
{
    gradient_of(10, 10, 10, 10, {20});
    // Off by 15 from the only distance, 5 from the "axis" (the start itself).
    const int32_t i = selected_statue(13, 14, 0.25f);
    snap_statue_to_gradient();
    EXPECT_FLOAT_EQ(statue_at(i)->position[0], 10);
    EXPECT_FLOAT_EQ(statue_at(i)->position[2], 10);
    EXPECT_FLOAT_EQ(statue_art_at(i)->heading, 0.25f); // nowhere to face
    // Standing on the start with a profile point at 0: stays there.
    gradient_of(10, 10, 10, 10, {0});
    snap_statue_to_gradient();
    EXPECT_FLOAT_EQ(statue_at(i)->position[0], 10);
    EXPECT_FLOAT_EQ(statue_at(i)->position[2], 10);
    EXPECT_TRUE(std::isfinite(statue_art_at(i)->heading));
}

TEST_F(StatueSnapTest, RefusedWhenLockedUnselectedOrAGateStatue)
{
    gradient_of(10, 10, 40, 10, {0, 20, 30});
    const int32_t gate = selected_statue(25, 13, 0.25f);
    statue_marks.script_base = 1; // the first statue is a start gate's
    t->unsaved_changes = 0;
    snap_statue_to_gradient();
    EXPECT_FLOAT_EQ(statue_at(gate)->position[2], 13);

    const int32_t own = selected_statue(25, 13, 0.25f);
    t->edit_lock = 1;
    snap_statue_to_gradient();
    EXPECT_FLOAT_EQ(statue_at(own)->position[2], 13);
    t->edit_lock = 0;
    editor.selected_gradient = -1;
    snap_statue_to_gradient();
    EXPECT_FLOAT_EQ(statue_at(own)->position[2], 13);
    EXPECT_EQ(t->unsaved_changes, 0);
}

TEST_F(StatueSnapTest, TheStatueGridFollowsTheSnap)
{
    // From the far corner of the 32 ft field to the gradient's start at
    // (4, 4): riders near the start must be tested against it.
    gradient_of(4, 4, 28, 4, {});
    const int32_t i = selected_statue(4, 28, 0.25f);
    const collision_sphere ball = {{0, 0, 0}, 0.5f, 1, 1, 1};
    statue_at(i)->shape = make_shape("ball", &ball, 1);
    build_statue_grid();
    auto near_start = [&] {
        const growable_array* near = statue_candidates(4, 4);
        for (int32_t k = 0; k < near->count; k++)
            if (((const int32_t*)near->items)[k] == i) return true;
        return false;
    };
    ASSERT_FALSE(near_start());
    snap_statue_to_gradient();
    EXPECT_FLOAT_EQ(statue_at(i)->position[2], 4);
    EXPECT_TRUE(near_start());
}

} // namespace

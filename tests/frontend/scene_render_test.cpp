// The scene's own rules: the projection, the billboards' depth keys, cull,
// radix sort and texture grouping, the ghost fade, the flaggers' walk and
// the lens flares' projection and edge fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "frontend/billboard_sort.h"
#include "frontend/lens_flares.h"
#include "frontend/scene_flaggers.h"
#include "frontend/scene_render.h"
#include "frontend/title_screen.h"
#include "frontend/widgets.h"
#include "race/billboards.h"
#include "race/dirt_particles.h"
#include "race/lighting.h"
#include "render/gl_dispatch.h"
#include "render/matrix_stack.h"
#include "terrain/terrain_inputs.h"
#include "tests/render/real_context.h"

namespace {

// A billboard list whose dirt-particle part is all undrawn (texture 0), so
// that the boards a test adds after it are the track's own.
struct board_list {
    board_list()
    {
        clear_billboards();
        billboard none = {};
        for (int i = 0; i < DIRT_PARTICLES; i++) append_billboard(none);
    }
    ~board_list() { free_billboards(); }
    int32_t add(float x, float z, texture_id texture, uint8_t alpha = 255, float size = 2)
    {
        billboard b = {};
        b.x = x;
        b.z = z;
        b.size = size;
        b.aspect = 1;
        b.texture = texture;
        b.colour[0] = b.colour[1] = b.colour[2] = 255;
        b.colour[3] = alpha;
        return append_billboard(b);
    }
};

const float origin[3] = {0, 0, 0};
const float looking_down_minus_z[3] = {0, 0, 1}; // the back axis

TEST(ScenePerspective, FovIsTheHorizontalAngleOfA43FrameWithTheTracksPlanes)
{
    display* d = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_real_context(&d, "Velmoor perspective", 16, 1));
    const track_lighting saved = lighting;
    lighting.near_plane = 1;
    lighting.far_plane = 100;
    struct case_row {
        int32_t width, height;
        float hx, hy;
    };
    // tan(45 degrees) = 1: exactly 4:3 and narrower keep the horizontal
    // angle, 16:9 keeps the vertical angle of 4:3.
    for (const case_row& c : {case_row{800, 600, 1.0f, 0.75f}, case_row{1920, 1080, 1920 * 0.75f / 1080, 0.75f},
                              case_row{600, 800, 1.0f, 800.0f / 600}}) {
        set_perspective(c.width, c.height, 90.0f);
        qzglPlayQueue();
        EXPECT_NEAR(overlay_half_width, c.hx, 1e-5f) << c.width;
        EXPECT_NEAR(overlay_half_height, c.hy, 1e-5f) << c.width;
        const float* p = top_matrix(1);
        EXPECT_NEAR(p[0], 1 / c.hx, 1e-5f);
        EXPECT_NEAR(p[5], 1 / c.hy, 1e-5f);
        EXPECT_NEAR(p[10], -101.0f / 99, 1e-5f);
        EXPECT_NEAR(p[14], -200.0f / 99, 1e-5f);
        GLint viewport[4];
        gl.GetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], c.width);
        EXPECT_EQ(viewport[3], c.height);
    }
    // fov 60: the half-extent is tan(30 degrees).
    set_perspective(800, 600, 60.0f);
    EXPECT_NEAR(overlay_half_width, 0.57735f, 1e-5f);
    lighting = saved;
    qzglPlayQueue();
    end_frame(d);
    close_gl_display(d);
}

TEST(BillboardSort, EachPassIsStableAndFourPassesSortByTheWholeKey)
{
    board_list boards;
    // One pass by the second byte keeps the list order among equal bytes.
    const int32_t keys[] = {0x0100, 0x0001, 0x0200, 0x01ff, 0x0000, 0x0102};
    std::vector<int32_t> source;
    for (int32_t key : keys) {
        const int32_t i = boards.add(0, 0, 1);
        billboard_at(i)->depth_key = key;
        source.push_back(i);
    }
    std::vector<int32_t> destination(source.size());
    radix_pass_billboards(destination.data(), source.data(), (int32_t)source.size(), 8);
    const int32_t b = DIRT_PARTICLES;
    EXPECT_EQ(destination, (std::vector<int32_t>{b + 1, b + 4, b + 0, b + 3, b + 5, b + 2}));

    // Many equal keys spread over every byte: the four passes give the
    // stable order of the whole key.
    std::mt19937 random(7);
    std::vector<int32_t> order, scratch(600);
    for (int k = 0; k < 600; k++) {
        const int32_t i = boards.add(0, 0, 1);
        billboard_at(i)->depth_key = (int32_t)((random() % 12) * 0x00a1b2c3u + (random() % 3) * 0x01000000u);
        order.push_back(i);
    }
    std::vector<int32_t> expected = order;
    std::stable_sort(expected.begin(), expected.end(),
                     [](int32_t x, int32_t y) { return billboard_at(x)->depth_key < billboard_at(y)->depth_key; });
    radix_pass_billboards(scratch.data(), order.data(), 600, 0);
    radix_pass_billboards(order.data(), scratch.data(), 600, 8);
    radix_pass_billboards(scratch.data(), order.data(), 600, 16);
    radix_pass_billboards(order.data(), scratch.data(), 600, 24);
    EXPECT_EQ(order, expected);
}

TEST(BillboardSort, OnlyDrawnBoardsStrictlyInFrontAreSortedFarthestFirst)
{
    board_list boards;
    const int32_t near = boards.add(0, -10, 1);
    boards.add(0, -20, 0);         // no texture
    boards.add(0, -5, 1, 0);       // transparent
    boards.add(0, 0, 1);           // on the camera plane
    boards.add(0, 5, 1);           // behind
    const int32_t far = boards.add(3, -30, 2);
    const int32_t nearer = boards.add(-3, -10.5f, 2);
    int32_t* order = (int32_t*)depth_sort_scratch.items;
    EXPECT_EQ(sort_billboards(origin, looking_down_minus_z, order), 3);
    EXPECT_EQ(std::vector<int32_t>(order, order + 4), (std::vector<int32_t>{far, nearer, near, -1}));
    EXPECT_EQ(billboard_at(near)->depth_key, 16777216 - 10240);

    // A dirt particle counts as nearer by its width: one half a foot in
    // front of a camera it is as wide as sorts behind the camera plane.
    billboard* particle = billboard_at(0);
    *particle = *billboard_at(near);
    particle->z = -0.5f;
    particle->size = 1;
    EXPECT_EQ(sort_billboards(origin, looking_down_minus_z, order), 3);
    EXPECT_EQ(particle->depth_key, 16777216 + 512);
    particle->z = -1.5f;
    EXPECT_EQ(sort_billboards(origin, looking_down_minus_z, order), 4);
}

TEST(BillboardSort, ASameTextureBoardMovesUpOnlyPastBoardsItDoesNotOverlap)
{
    board_list boards;
    const float right[2] = {1, 0}; // looking along -z
    const int32_t a = boards.add(0, -30, 1), b = boards.add(10, -25, 2);
    const int32_t apart = boards.add(-10, -20, 1), behind_b = boards.add(8, -20, 1);
    struct case_row {
        int32_t lookahead;
        int32_t third;
        std::vector<int32_t> expected;
    };
    for (const case_row& c : {case_row{8, apart, {a, apart, b, -1}}, case_row{8, behind_b, {a, b, behind_b, -1}},
                              case_row{2, apart, {a, b, apart, -1}}, case_row{1, apart, {a, b, apart, -1}},
                              case_row{0, apart, {a, b, apart, -1}}}) {
        std::vector<int32_t> order = {a, b, c.third, -1};
        group_billboard_textures(order.data(), c.lookahead, right, origin);
        EXPECT_EQ(order, c.expected) << c.lookahead << " " << c.third;
    }
}

TEST(GhostFade, OpaqueFromTheFullDistanceInvisibleWithinHalfAndNeverDividesByZero)
{
    struct case_row {
        float distance, fade_distance, fade;
    };
    for (const case_row& c : {case_row{0, 10, 0}, case_row{5, 10, 0}, case_row{7.5f, 10, 0.5f}, case_row{10, 10, 1},
                              case_row{40, 10, 1}, case_row{0, 0, 1}, case_row{3, 0, 1}, case_row{3, -2, 1}})
        EXPECT_FLOAT_EQ(ghost_fade(c.distance, c.fade_distance), c.fade) << c.distance << " " << c.fade_distance;
}

TEST(StartFlagger, PosesFollowTheStartSequenceAndAWalkOfNoTimeEndsAtOnce)
{
    const double s = 5, walk = 2;
    struct case_row {
        double t;
        int32_t pose;
        double along;
    };
    for (const case_row& c : {case_row{4, 0, 0}, case_row{5.2, 1, 0}, case_row{5.5, 2, 0}, case_row{7, 3, 0.5},
                              case_row{8.5, 4, 1}}) {
        EXPECT_EQ(start_flagger_pose(c.t, s, walk), c.pose) << c.t;
        EXPECT_DOUBLE_EQ(start_flagger_walk(c.t, s, walk), c.along) << c.t;
    }
    EXPECT_EQ(start_flagger_walk(5.5, s, 0), 0.0);
    EXPECT_EQ(start_flagger_walk(6, s, 0), 1.0);
    EXPECT_EQ(start_flagger_pose(6.5, s, 0), 4);
}

TEST(LensFlares, OnlySourcesInViewProjectAndTheFrameEdgeDims)
{
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    lens_flare flare = {};
    float eye_z;
    flare.direction = 1;
    const float ahead[3] = {0.5f, 0.25f, -1}, behind[3] = {0, 0, 1}, aside[3] = {3, 0, -1};
    std::copy(ahead, ahead + 3, flare.position);
    ASSERT_TRUE(project_flare(&flare, origin, identity, 1, 0.75f, &eye_z));
    EXPECT_FLOAT_EQ(flare.screen[0], 0.5f);
    EXPECT_FLOAT_EQ(flare.screen[1], 0.25f);
    std::copy(behind, behind + 3, flare.position);
    EXPECT_FALSE(project_flare(&flare, origin, identity, 1, 0.75f, &eye_z));
    std::copy(aside, aside + 3, flare.position);
    EXPECT_FALSE(project_flare(&flare, origin, identity, 1, 0.75f, &eye_z));
    // A point is taken from the camera; one on the camera has no direction.
    flare.direction = 0;
    const float camera[3] = {3, 0, 0};
    EXPECT_TRUE(project_flare(&flare, camera, identity, 1, 0.75f, &eye_z));
    EXPECT_FLOAT_EQ(flare.screen[0], 0);
    EXPECT_FALSE(project_flare(&flare, flare.position, identity, 1, 0.75f, &eye_z));

    // k = 0.75 / 32: full in the middle, half at k / 2 from an edge.
    const float k = 0.75f / 32;
    EXPECT_FLOAT_EQ(flare_edge_fade(0, 0, 1, 0.75f), 1);
    EXPECT_NEAR(flare_edge_fade(1 - k / 2, 0, 1, 0.75f), 0.5f, 1e-4f);
    EXPECT_NEAR(flare_edge_fade(0, -0.75f + k / 4, 1, 0.75f), 0.25f, 1e-4f);
    EXPECT_NEAR(linear_depth(1, 0.25, 5000), 1, 1e-9);
    EXPECT_NEAR(linear_depth(0, 0.25, 5000), 0, 1e-9);
}

} // namespace

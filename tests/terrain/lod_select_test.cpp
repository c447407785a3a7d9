#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "terrain/fan_path.h"
#include "terrain/lod_nodes.h"
#include "terrain/lod_select.h"
#include "terrain/terrain_draw.h"
#include "tests/terrain/lod_fixture.h"

namespace {

void set_viewer(terrain* t, float x, float y, float z, float dx = 0, float dy = 0, float dz = 0)
{
    t->viewer_position[0] = x, t->viewer_position[1] = y, t->viewer_position[2] = z;
    t->viewer_direction[0] = dx, t->viewer_direction[1] = dy, t->viewer_direction[2] = dz;
    t->direction_signs = viewer_direction_signs(t);
    t->viewer_cell[0] = (int32_t)std::floor(x / t->spacing);
    t->viewer_cell[1] = (int32_t)std::floor(z / t->spacing);
}

TEST(LodSelection, AViewerExactlyOnTheRadiusDoesNotRefine)
{
    lod_terrain field(3, 1.0f);
    terrain* t = field.t;
    for (int64_t k = 0; k < lod_node_count(3); k++) t->node_errors[k] = 0.0f;
    // The root's centre is (8, 8); radius^2 = 25 reaches (11, 12) exactly.
    t->node_errors[0] = 25.0f;
    clear_split_bits(t);
    set_viewer(t, 11.0f, 100.0f, 12.0f);
    select_lod_nodes(t, 0, 0, 0);
    EXPECT_EQ(lod_split(t, 0), 0);
    set_viewer(t, 11.0f, 100.0f, 11.99f);
    select_lod_nodes(t, 0, 0, 0);
    EXPECT_EQ(lod_split(t, 0), 1);
    EXPECT_EQ(lod_split(t, lod_node_index(1, 0, 0)), 0);
}

TEST(LodSelection, TheWholeTerrainLevelSplitsTheRootAndTheFourLevelOneNodes)
{
    lod_terrain field(5);
    terrain* t = field.t;
    t->pyramid_level_count = 1;
    t->pyramid[0].x0 = 0, t->pyramid[0].z0 = 0, t->pyramid[0].side = t->n - 1;
    clear_split_bits(t);
    mark_pyramid_coverage(t);
    EXPECT_EQ(lod_split(t, 0), 1);
    for (int a = 0; a < 4; a++) EXPECT_EQ(lod_split_at(t, 1, a / 2, a % 2), 1);
    EXPECT_EQ(lod_split_at(t, 2, 0, 0), 0);
}

TEST(LodSelection, AFineLevelSplitsTheNodesAlongItsSquareDownToTheRoot)
{
    lod_terrain field(5);  // 64 cells per side
    terrain* t = field.t;
    t->pyramid_level_count = 2;
    t->pyramid[0] = {0, 0, 0, 16, 32, 16, 0};     // x0 16, z0 32, side 16
    t->pyramid[1] = {0, 0, 0, 0, 0, 64, 0};
    clear_split_bits(t);
    mark_pyramid_coverage(t);
    // Side 16: nodes of side 8 (level 3), columns 2..3, rows 4..5.
    for (int32_t i = 0; i < 8; i++)
        for (int32_t j = 0; j < 8; j++)
            EXPECT_EQ(lod_split_at(t, 3, i, j), i >= 4 && i <= 5 && j >= 2 && j <= 3) << i << " " << j;
    // Every node a drawn node could straddle the square from is split, so the
    // node for each of its cells lies inside it.
    for (int32_t i = 1; i <= 3; i++)
        for (int32_t j = 0; j <= 2; j++) EXPECT_EQ(lod_split_at(t, 2, i, j), 1) << i << " " << j;
    EXPECT_EQ(node_pyramid_level(t, 3, 2, 4), 0);
    EXPECT_EQ(node_pyramid_level(t, 2, 1, 2), 0);
    EXPECT_EQ(node_pyramid_level(t, 2, 0, 2), 1);
}

TEST(LodCulling, ANodeWhollyBehindTheViewerIsCulled)
{
    lod_terrain field(4, 1.0f);  // 32 x 32 cells, heights within +-21
    terrain* t = field.t;
    set_viewer(t, 16.0f, 10.0f, 16.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(lod_node_culled(t, 2, 1, 0));   // z 0..8, all behind
    EXPECT_FALSE(lod_node_culled(t, 2, 1, 1));  // z 8..16 reaches the viewer's plane... its far edge is at 16
    EXPECT_FALSE(lod_node_culled(t, 2, 1, 2));
    EXPECT_FALSE(lod_node_culled(t, 0, 0, 0));
    // Looking straight down, the box's lowest point is ahead: nothing is culled.
    set_viewer(t, 16.0f, 100.0f, 16.0f, 0.0f, -1.0f, 0.0f);
    EXPECT_FALSE(lod_node_culled(t, 4, 0, 0));
    set_viewer(t, 16.0f, 100.0f, 16.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_TRUE(lod_node_culled(t, 4, 0, 0));
    // The editor's zero direction culls nothing.
    set_viewer(t, 16.0f, 0.0f, 16.0f);
    EXPECT_FALSE(lod_node_culled(t, 4, 0, 0));
}

// The level of the node drawn over every cell: the deepest split node's
// children, as both paths draw them.
std::vector<int32_t> drawn_levels(const terrain* t)
{
    const int32_t cells = t->n - 1;
    std::vector<int32_t> level(cells * cells, 0);
    for (int32_t l = 1; l <= t->level; l++) {
        const int32_t s = lod_node_cells(t, l);
        for (int32_t i = 0; i < (1 << l); i++)
            for (int32_t j = 0; j < (1 << l); j++)
                if (lod_split_at(t, l - 1, i / 2, j / 2))
                    for (int32_t r = i * s; r < (i + 1) * s; r++)
                        for (int32_t c = j * s; c < (j + 1) * s; c++) level[r * cells + c] = l;
    }
    return level;
}

TEST(LodSelection, NeighbouringDrawnNodesAreWithinOneLevel)
{
    lod_terrain field(6);
    terrain* t = field.t;
    int32_t saved = use_patch_meshes;
    use_patch_meshes = 0;
    compute_lod_errors(t, lod_unlimited_budget);
    use_patch_meshes = saved;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> along(-20.0f, t->extent + 20.0f);
    const int32_t cells = t->n - 1;
    int deepest = 0;
    for (int k = 0; k < 60; k++) {
        clear_split_bits(t);
        set_viewer(t, along(random), 5.0f, along(random));
        select_lod_nodes(t, 0, 0, 0);
        std::vector<int32_t> level = drawn_levels(t);
        for (int32_t r = 0; r < cells; r++)
            for (int32_t c = 0; c < cells; c++) {
                int32_t here = level[r * cells + c];
                if (here > deepest) deepest = here;
                if (c + 1 < cells) {
                    ASSERT_LE(std::abs(here - level[r * cells + c + 1]), 1);
                }
                if (r + 1 < cells) {
                    ASSERT_LE(std::abs(here - level[(r + 1) * cells + c]), 1);
                }
            }
    }
    EXPECT_EQ(deepest, t->level);  // the viewers did refine down to the cells
}

// Every triangle the fans put into the store, in cells.
struct fan_triangle {
    double p[3][2];
};
std::vector<fan_triangle> stored_triangles(const terrain* t)
{
    std::vector<fan_triangle> out;
    for (int32_t k = 0; k + 2 < fans.vertex_count; k += 3) {
        fan_triangle tri;
        for (int e = 0; e < 3; e++)
            tri.p[e][0] = fans.vertices[k + e][0] / t->spacing, tri.p[e][1] = fans.vertices[k + e][1] / t->spacing;
        out.push_back(tri);
    }
    return out;
}

bool inside(const fan_triangle& tri, double x, double z)
{
    double d[3];
    for (int e = 0; e < 3; e++) {
        const double* a = tri.p[e];
        const double* b = tri.p[(e + 1) % 3];
        d[e] = (b[0] - a[0]) * (z - a[1]) - (b[1] - a[1]) * (x - a[0]);
    }
    return (d[0] > 0 && d[1] > 0 && d[2] > 0) || (d[0] < 0 && d[1] < 0 && d[2] < 0);
}

TEST(FanPath, TheFansOfEveryKeyAndQuadrantTileTheNodeExactly)
{
    lod_terrain field(3, 1.0f);  // 16 cells; the node is level 2 (4 cells) at (1, 1)
    terrain* t = field.t;
    const int32_t l = 2, j = 1, i = 1;
    const double x0 = 4, z0 = 4, side = 4;
    const int32_t saved_pass = terrain_wireframe_pass;
    terrain_wireframe_pass = 0;
    for (int32_t q = 0; q < 4; q++) {
        for (int32_t children = 0; children < 16; children++) {
            clear_split_bits(t);
            // As the nested radii guarantee: a split child's neighbours across
            // the node's edges are split too.
            for (int32_t a = 0; a < 4; a++) {
                if (!(children & (1 << a))) continue;
                lod_set_split(t, lod_node_index(l + 1, 2 * i + a / 2, 2 * j + a % 2));
                lod_set_split(t, lod_node_index(l, i + (a / 2 ? 1 : -1), j));
                lod_set_split(t, lod_node_index(l, i, j + (a % 2 ? 1 : -1)));
            }
            set_viewer(t, (float)(q & 1 ? x0 + 3.5 : x0 + 0.5), 50.0f, (float)(q & 2 ? z0 + 3.5 : z0 + 0.5));
            fans.vertex_count = 0;
            fans.batch_count = 0;
            draw_fan_node(t, l, j, i);
            std::vector<fan_triangle> tris = stored_triangles(t);
            // Sample points off every edge and diagonal: each lies in exactly one triangle.
            for (double z = z0 + 0.0625; z < z0 + side; z += 0.125)
                for (double x = x0 + 0.03125; x < x0 + side; x += 0.125) {
                    int hits = 0;
                    for (const fan_triangle& tri : tris) hits += inside(tri, x, z);
                    ASSERT_EQ(hits, 1) << "quadrant " << q << " children " << children << " at " << x << "," << z;
                }
            for (const fan_triangle& tri : tris)
                for (int e = 0; e < 3; e++) {
                    ASSERT_GE(tri.p[e][0], x0);
                    ASSERT_LE(tri.p[e][0], x0 + side);
                    ASSERT_GE(tri.p[e][1], z0);
                    ASSERT_LE(tri.p[e][1], z0 + side);
                }
        }
    }
    terrain_wireframe_pass = saved_pass;
    fans.vertex_count = 0;
    fans.batch_count = 0;
}

TEST(FanPath, EdgeMidpointsFollowTheNeighboursSplitBits)
{
    lod_terrain field(3, 1.0f);
    terrain* t = field.t;
    clear_split_bits(t);
    set_viewer(t, 0, 50, 0);
    // Node (3, j 2, i 2); its neighbour on the right (j 3) is split.
    lod_set_split(t, lod_node_index(3, 2, 3));
    fans.vertex_count = 0;
    fans.batch_count = 0;
    t->ground_polygons = 0;
    emit_node_fan(t, 3, 2, 2, 1, 9);
    // Corners 1, 3, 5, 7 (the first twice) and the right midpoint: 6 vertices, 5 triangles.
    EXPECT_EQ(t->ground_polygons, 6);
    EXPECT_EQ(fans.vertex_count, 15);
    // A node on the border keeps the midpoint of its outer edge.
    fans.vertex_count = 0;
    t->ground_polygons = 0;
    emit_node_fan(t, 3, 0, 0, 1, 9);
    EXPECT_EQ(t->ground_polygons, 7);
    fans.vertex_count = 0;
    fans.batch_count = 0;
}

} // namespace

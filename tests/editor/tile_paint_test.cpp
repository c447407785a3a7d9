// Mode 14: which tiles a paint step reaches, how often a held button paints,
// the edit lock, and the upload of the painted rectangle into the tile-map
// texture.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/alloc.h"
#include "editor/brush_stroke.h"
#include "editor/tile_paint.h"
#include "terrain/tile_map.h"
#include "tests/editor/editor_fixture.h"
#include "render/command_queue.h"
#include "tests/render/gl_recorder.h"

namespace {

class TilePaintTest : public EditorTest {
protected:
    gl_recorder& gl_log = shared_recorder();
    int32_t side = 0;

    static gl_recorder& shared_recorder()
    {
        static gl_recorder r;
        start_recorded_layer(r);
        return r;
    }
    void SetUp() override
    {
        EditorTest::SetUp();
        side = tile_map_side(t);
        t->tile_map = (uint8_t*)xmalloc((size_t)(side * side));
        memset(t->tile_map, 0, (size_t)(side * side));
        t->tile_map_texture = 77;
        t->tile_kind_count = 4;
        tile_slider.value = 3;
        editor_set_mode(mode_tilemap);
        gl_log.clear();
    }
    void TearDown() override
    {
        t->tile_map_texture = 0;
        EditorTest::TearDown();
    }
    // The tiles whose centre lies within `radius` of the segment, measured
    // with a sampled walk along it rather than the closed form.
    std::vector<uint8_t> expected(float x0, float z0, float x1, float z1, float radius, uint8_t kind) const
    {
        std::vector<uint8_t> out(t->tile_map, t->tile_map + side * side);
        for (int32_t tz = 0; tz < side; tz++)
            for (int32_t tx = 0; tx < side; tx++) {
                const double cx = (2 * tx + 1) * (double)t->spacing, cz = (2 * tz + 1) * (double)t->spacing;
                double nearest = 1e30;
                for (int k = 0; k <= 4000; k++) {
                    const double f = k / 4000.0;
                    nearest = std::fmin(nearest, std::hypot(cx - (x0 + f * (x1 - x0)), cz - (z0 + f * (z1 - z0))));
                }
                if (nearest <= radius + 1e-4) out[(size_t)(tz * side + tx)] = kind;
            }
        return out;
    }
    std::vector<uint8_t> tiles() const { return std::vector<uint8_t>(t->tile_map, t->tile_map + side * side); }
    int paints() const { return (int)gl_log.count("TexSubImage2D"); }
};

TEST_F(TilePaintTest, PaintsTheTilesWhoseCentresLieWithinTheRadiusOfTheSegment)
{
    // Tile centres lie at odd multiples of 2 ft: 2, 6, 10, ... 30.
    const struct {
        float x0, z0, x1, z1, radius;
    } cases[] = {
        {10.5f, 9.5f, 10.5f, 9.5f, 1.0f},   // a small radius: the one tile whose centre it holds
        {11.0f, 11.0f, 11.0f, 11.0f, 0.5f}, // no centre within reach
        {8.0f, 8.0f, 8.0f, 8.0f, 3.0f},     // four centres at 2.83 ft
        {3.0f, 5.0f, 27.0f, 21.0f, 1.5f},   // a diagonal band
        {-5.0f, -5.0f, -1.0f, -1.0f, 4.3f}, // off the near corner
        {29.0f, 31.5f, 40.0f, 31.5f, 2.2f}, // off the far edge: the last row and column too
    };
    for (const auto& c : cases) {
        memset(t->tile_map, 0, (size_t)(side * side));
        const std::vector<uint8_t> want = expected(c.x0, c.z0, c.x1, c.z1, c.radius, 3);
        paint_tiles(c.x0, c.z0, c.x1, c.z1, c.radius, 3);
        EXPECT_EQ(tiles(), want) << c.x0 << " " << c.z0 << " " << c.x1 << " " << c.z1 << " r " << c.radius;
    }
    EXPECT_EQ(t->tile_map[(side - 1) * side + side - 1], 3); // the corner tile can be painted
}

TEST_F(TilePaintTest, AHeldClickPaintsOnceEveryThirtyTwoTicsAndADragPaintsTheBandBetween)
{
    t->unsaved_changes = 0;
    ASSERT_EQ(editor_key(mouse_left, 1), 1);
    for (int k = 0; k < 65; k++) editor_tic();
    EXPECT_EQ(paints(), 3); // tics 0, 32 and 64
    EXPECT_EQ(t->unsaved_changes, 7);
    float px, pz;
    cursor_point(&px, &pz);
    EXPECT_EQ(tiles(), expected(px, pz, px, pz, brush_outer_radius(), 3));

    // Between paint steps the cursor crosses the field; the next step paints
    // the whole band from where the last one was.
    memset(t->tile_map, 0, (size_t)(side * side));
    move_mouse(160, 90);
    float qx, qz;
    cursor_point(&qx, &qz);
    for (int k = 0; k < 31; k++) editor_tic();
    EXPECT_EQ(paints(), 3);
    editor_tic();
    EXPECT_EQ(paints(), 4);
    EXPECT_EQ(tiles(), expected(px, pz, qx, qz, brush_outer_radius(), 3));

    // The release forgets the point: the next press paints only around the cursor.
    ASSERT_EQ(editor_key(mouse_left, 0), 1);
    memset(t->tile_map, 0, (size_t)(side * side));
    move_mouse(400, 300);
    ASSERT_EQ(editor_key(mouse_left, 1), 1);
    editor_tic();
    EXPECT_EQ(tiles(), expected(px, pz, px, pz, brush_outer_radius(), 3));
}

TEST_F(TilePaintTest, TheLockStopsTheWritesButNotTheUpload)
{
    t->edit_lock = 1;
    t->unsaved_changes = 0;
    paint_tiles(16, 16, 16, 16, 6, 3);
    EXPECT_EQ(tiles(), std::vector<uint8_t>((size_t)(side * side), 0));
    EXPECT_EQ(t->unsaved_changes, 0);
    EXPECT_EQ(paints(), 1);
    t->edit_lock = 0;
}

TEST_F(TilePaintTest, TheUploadCoversThePaintedTilesWithTheMapsRowLength)
{
    paint_tiles(9.0f, 21.0f, 19.0f, 13.0f, 2.5f, 3);
    const std::vector<gl_call> uploads = gl_log.named("TexSubImage2D");
    ASSERT_EQ(uploads.size(), 1u);
    const std::vector<double>& a = uploads[0].args;
    const int32_t x = (int32_t)a[2], z = (int32_t)a[3], w = (int32_t)a[4], h = (int32_t)a[5];
    EXPECT_EQ(a[6], GL_RED);
    EXPECT_EQ(a[7], GL_UNSIGNED_BYTE);
    EXPECT_EQ((uintptr_t)a[8], (uintptr_t)(t->tile_map + z * side + x));
    for (int32_t tz = 0; tz < side; tz++)
        for (int32_t tx = 0; tx < side; tx++)
            if (t->tile_map[tz * side + tx]) {
                EXPECT_TRUE(tx >= x && tx < x + w && tz >= z && tz < z + h) << tx << "," << tz;
            }
    // The row length is the map's side around the upload and reset after it,
    // with the tile map's texture bound and then unbound.
    qzglPlayQueue();
    std::vector<double> stores, binds;
    for (const gl_call& c : gl_log.calls) {
        if (c.name == "PixelStorei" && c.args[0] == GL_UNPACK_ROW_LENGTH) stores.push_back(c.args[1]);
        if (c.name == "BindTexture") binds.push_back(c.args[1]);
    }
    EXPECT_EQ(stores, (std::vector<double>{(double)side, 0}));
    EXPECT_EQ(binds, (std::vector<double>{77, 0}));
}

} // namespace

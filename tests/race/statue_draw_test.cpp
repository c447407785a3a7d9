// Statues with a real model and textures: the normal and specular maps found
// beside the texture and the model, and the distance culling of the "Model
// Geometric Detail" setting, seen in the triangles the model drawing counts.
#include <gtest/gtest.h>

#include <string>

#include "race/statues.h"
#include "render/model_draw.h"
#include "render/texture_registry.h"
#include "tests/race/gl_context.h"
#include "tests/race/race_fixture.h"
#include "tools/wq_writer.h"

namespace {

std::string ppm(int side)
{
    std::string text = "P6\n" + std::to_string(side) + " " + std::to_string(side) + "\n255\n";
    return text + std::string(3 * side * side, '\x80');
}

class StatueDraw : public ::testing::Test {
protected:
    race_fixture fixture;
    gl_context gl;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(gl.open());
        wq_part box;
        add_box(box, {0, 1, 0}, {2, 2, 2});
        fixture.track_file("crate.wq", wq_text({box}));
        fixture.track_file("box.ppm", ppm(4));
        fixture.track_file("box_norm.ppm", ppm(4));
        fixture.track_file("plain", ppm(4));
        fixture.track_file("crate_spec.ppm", ppm(4));
    }
    void TearDown() override { statue_model_detail = 50; }

    // Triangles the statues drew seen from the origin.
    int32_t drawn()
    {
        const float camera[3] = {0, 0, 0};
        model_triangle_count = 0;
        draw_statues(camera);
        qzglPlayQueue();
        return model_triangle_count;
    }
};

TEST_F(StatueDraw, TextureVariants)
{
    int32_t textured = create_statue(0, 0, -10, 0, "@t/crate.wq", "@t/box.ppm", nullptr);
    int32_t no_separator = create_statue(0, 0, -10, 0, "@t/crate.wq", "@t/plain", nullptr);
    int32_t no_model = create_statue(0, 0, -10, 0, "@t/missing.wq", "@t/box.ppm", nullptr);
    const statue_art* a = statue_art_at(textured);
    ASSERT_NE(a->shown, nullptr);
    EXPECT_NE(a->diffuse, 0u);
    // The texture's own normal map; the specular map from the model's name.
    EXPECT_EQ(a->normal_map, find_texture("@t/box_norm.ppm"));
    EXPECT_EQ(a->specular, find_texture("@t/crate_spec.ppm"));
    EXPECT_NE(a->specular, 0u);
    // A name without a '.' has no maps even though the model has them.
    const statue_art* b = statue_art_at(no_separator);
    EXPECT_NE(b->diffuse, 0u);
    EXPECT_EQ(b->normal_map, 0u);
    EXPECT_EQ(b->specular, 0u);
    // Without a model there are no textures.
    EXPECT_EQ(statue_art_at(no_model)->diffuse, 0u);
}

TEST_F(StatueDraw, DetailCullsFarStatues)
{
    create_statue(0, 0, -400, 0, "@t/crate.wq", "@t/box.ppm", nullptr);
    const int32_t one = drawn();
    ASSERT_GT(one, 0);
    create_statue(0, 0, -600, 0, "@t/crate.wq", "@t/box.ppm", nullptr);
    EXPECT_EQ(drawn(), 2 * one);
    statue_model_detail = 5; // beyond 500 ft not drawn
    EXPECT_EQ(drawn(), one);
    statue_model_detail = 11;
    EXPECT_EQ(drawn(), 2 * one);
    // A statue without a texture is not drawn.
    create_statue(0, 0, -20, 0, "@t/crate.wq", nullptr, nullptr);
    EXPECT_EQ(drawn(), 2 * one);
}

} // namespace

/*
 * Checks how derive_program_options turns graphics settings into the fields of a program options
 * record. The tests start from middle_settings and a default record, and the later two change a
 * few settings to reach table points and limits. The record is updated in place, so fields outside
 * the derivation must keep their defaults.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "frontend/program_options.h"

namespace {

graphics_settings middle_settings()
{
    graphics_settings s;
    s.ground_detail = 50;
    s.ground_mesh_dim = 4;
    s.ground_texture_levels = 5;
    s.ground_texture_dim_new = 3;
    // The fractions here and in roost_density tell truncation from rounding: 2.7 must give 2, not
    // 3, and 250.9 must give 250, not 251.
    s.ground_texture_update_rate = 2.7f;
    s.model_detail = 50;
    s.model_texture_detail = 9;
    s.texture_compress = 2;
    s.roost_density = 250.9f;
    s.treadmark_limit = 100000;
    s.reflections = 1;
    return s;
}

TEST(DeriveProgramOptions, TheSettingsGiveTheFields)
{
    program_options_record o = default_program_options();
    derive_program_options(middle_settings(), &o);
    EXPECT_FLOAT_EQ(o.terrain_detail, 0.125f / 50.0f);
    EXPECT_EQ(o.ground_mesh_index, 4);
    EXPECT_EQ(o.ground_texture_level_mask, 5);
    EXPECT_EQ(o.ground_tile_resolution, 1024);
    EXPECT_EQ(o.ground_texture_update_rate, 2);
    EXPECT_FLOAT_EQ(o.model_lod_scale, 1.0f);
    EXPECT_FLOAT_EQ(o.model_lod_bias, 0.0f);
    EXPECT_EQ(o.texture_reduction, 1);
    EXPECT_EQ(o.texture_compression, 2);
    EXPECT_EQ(o.roost_limit, 250);
    EXPECT_EQ(o.treadmark_limit, 100000);
    EXPECT_EQ(o.reflections, 1);
    // Fields the derivation does not own stay.
    EXPECT_EQ(o.window_width, 640);
    EXPECT_EQ(o.terrain_mesh, 1);
}

TEST(DeriveProgramOptions, ModelDetailTable)
{
    struct row {
        float model_detail, scale, bias;
    };
    // The rows fit s = 2 - model_detail / 50, cubed above 1 and used as it is below: 75 gives 0.5,
    // not 0.125. The bias is 50 up to detail 10 and falls to 0 at 30, so 20 gives 25.
    const row rows[] = {
        {0, 8.0f, 50.0f},      // s = 2, cubed
        {10, 5.832f, 50.0f},   // s = 1.8, cubed
        {30, 1.4f * 1.4f * 1.4f, 0.0f},
        {50, 1.0f, 0.0f},
        {20, 1.6f * 1.6f * 1.6f, 25.0f},
        {75, 0.5f, 0.0f},
        {100, model_lod_scale_min, 0.0f}, // not 0: nothing divides by zero
    };
    for (const row& r : rows) {
        graphics_settings s = middle_settings();
        s.model_detail = r.model_detail;
        program_options_record o = default_program_options();
        derive_program_options(s, &o);
        EXPECT_NEAR(o.model_lod_scale, r.scale, 1e-4f) << r.model_detail;
        EXPECT_FLOAT_EQ(o.model_lod_bias, r.bias) << r.model_detail;
        EXPECT_GT(o.model_lod_scale, 0.0f);
    }
}

TEST(DeriveProgramOptions, EdgesStayFinite)
{
    graphics_settings s = middle_settings();
    // Detail 0 must give 0.125, the same as dividing by 1, instead of an infinite result.
    s.ground_detail = 0;
    s.model_texture_detail = 12;
    s.ground_texture_dim_new = 5;
    program_options_record o = default_program_options();
    derive_program_options(s, &o);
    EXPECT_TRUE(std::isfinite(o.terrain_detail));
    EXPECT_FLOAT_EQ(o.terrain_detail, 0.125f);
    EXPECT_EQ(o.texture_reduction, 0);
    EXPECT_EQ(o.ground_tile_resolution, 4096);
    // Far below the range, the reduction stops at 10. The values checked fit 10 minus the detail,
    // held to 0 to 10: 9 gives 1, 12 gives 0 and -5 gives 10.
    s.model_texture_detail = -5;
    derive_program_options(s, &o);
    EXPECT_EQ(o.texture_reduction, 10);
}

} // namespace

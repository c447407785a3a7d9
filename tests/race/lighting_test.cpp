// Reading "lighting": the defaults, the clamps of the planes, the sun's
// direction, the settings that are ignored or stop the reading, and the
// flares. The fog goes to the shader programs, so a real context is open.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/console.h"
#include "race/lighting.h"
#include "render/model_draw.h"
#include "render/texture_registry.h"
#include "tests/race/race_fixture.h"
#include "tests/race/gl_context.h"

namespace {

class Lighting : public ::testing::Test {
protected:
    race_fixture fixture;
    gl_context gl;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(gl.open());
        reset_lighting();
    }
    void TearDown() override
    {
        free_lighting();
        reset_lighting();
    }
    void read(const std::string& text)
    {
        fixture.track_file("lighting", text);
        read_lighting("t");
    }
};

TEST_F(Lighting, NoFileKeepsTheDefaultsUnnormalised)
{
    read_lighting("none");
    for (int k = 0; k < 3; k++) {
        EXPECT_FLOAT_EQ(lighting.sun[k], 1);
        EXPECT_FLOAT_EQ(lighting.ambient[k], 0.5f);
        EXPECT_FLOAT_EQ(lighting.global_ambient[k], 0.2f);
    }
    EXPECT_FLOAT_EQ(lighting.near_plane, 0.25f);
    EXPECT_FLOAT_EQ(lighting.far_plane, 5000);
    EXPECT_EQ(track_sky.sky_n, 0u);
    EXPECT_EQ(track_sky.flare_list.count, 0);
}

TEST_F(Lighting, PlaneClamps)
{
    struct plane_case {
        const char* text;
        float near_plane, far_plane;
    };
    const plane_case cases[] = {
        {"near_plane 0\n", 1.0f / 1024, 5000},
        {"near_plane 2\n", 0.875f, 5000},
        {"far_plane 3000000\n", 0.25f, 1048576},
        {"near_plane 0.5\nfar_plane 100\n", 0.5f, 100},
        // Planes behind the eye, out of order or of no number leave nothing
        // to see: they take the defaults.
        {"far_plane 0\n", 0.25f, 5000},
        {"near_plane -5\nfar_plane 1e-9\n", 0.25f, 5000},
        {"near_plane 0.5\nfar_plane 0.5\n", 0.5f, 5000},
        {"near_plane nan\nfar_plane inf\n", 0.25f, 5000},
    };
    for (const plane_case& c : cases) {
        read(c.text);
        EXPECT_FLOAT_EQ(lighting.near_plane, c.near_plane) << c.text;
        EXPECT_FLOAT_EQ(lighting.far_plane, c.far_plane) << c.text;
    }
}

// Whether a console line since the last "-" begins with the text (the sky
// pictures load after the values are checked, and may say something too).
bool said(const std::string& start)
{
    for (int k = 1; k <= 100; k++) {
        const std::string line = console_line_back(k);
        if (line == "-") return false;
        if (line.rfind(start, 0) == 0) return true;
    }
    return false;
}

// A value that would break the picture is replaced, on a line that names the
// file and the setting.
TEST_F(Lighting, BadValuesAreReplacedAndNamed)
{
    struct bad_case {
        const char* text;
        const char* said;
        float (*value)();
        float expected;
    };
    const bad_case cases[] = {
        {"near_plane -5\n", "t/lighting: near_plane -5 ", [] { return lighting.near_plane; }, 0.25f},
        {"far_plane 1e-9\n", "t/lighting: far_plane 1e-09 ", [] { return lighting.far_plane; }, 5000},
        {"sun_color [ nan 0.5 0.5 ]\n", "t/lighting: sun_color ", [] { return lighting.sun_colour[0]; }, 1},
        {"ambient [ 1e30 0.5 0.5 ]\n", "t/lighting: ambient ", [] { return lighting.ambient[0]; }, 1},
        {"global_ambient [ 0.1 -3 0.1 ]\n", "t/lighting: global_ambient ", [] { return lighting.global_ambient[1]; }, 0},
        {"fog [ 0.5 0.5 0.5 ] nan\n", "t/lighting: fog density ", [] { return track_sky.fog_density; }, 0},
        {"fog [ 9 0.5 0.5 ] 0.01\n", "t/lighting: fog ", [] { return track_sky.fog_colour[0]; }, 1},
        {"sun_vector [ nan 1 0 ]\n", "t/lighting: sun_vector ", [] { return lighting.sun[1]; }, 1 / std::sqrt(3.0f)},
    };
    for (const bad_case& c : cases) {
        console_print("-");
        read(c.text);
        EXPECT_FLOAT_EQ(c.value(), c.expected) << c.text;
        EXPECT_TRUE(said(c.said)) << c.text;
    }
    // Sound values say nothing.
    console_print("-");
    read("near_plane 0.5\nfar_plane 100\nsun_color [ 0.9 0.8 0.7 ]\n");
    EXPECT_FALSE(said("t/lighting"));

    // A flare that is nowhere is left out; one element of no size is ignored.
    console_print("-");
    read("flare_element [ 1 0 ] [ 1 1 1 ] inf none.png\n"
         "flare_element [ 1 0 ] [ 1 1 1 ] 1 none.png\n"
         "flare_vector [ 0 1 0 ]\n"
         "flare_element [ 1 0 ] [ 1 1 1 ] 1 none.png\n"
         "flare_point [ nan 0 0 ]\n");
    ASSERT_EQ(track_sky.flare_list.count, 1);
    EXPECT_EQ(array_items<lens_flare>(&track_sky.flare_list)[0].element_count, 1);
    EXPECT_TRUE(said("t/lighting: flare_point "));
    EXPECT_TRUE(said("t/lighting: flare_element "));
}

TEST_F(Lighting, SunIsNormalisedAndAZeroSunKeepsTheDefaultDirection)
{
    read("sun_vector [ 3 0 4 ]\n");
    EXPECT_FLOAT_EQ(lighting.sun[0], 0.6f);
    EXPECT_FLOAT_EQ(lighting.sun[1], 0);
    EXPECT_FLOAT_EQ(lighting.sun[2], 0.8f);
    // Only the numbers that read are stored.
    read("sun_vector [ 0 2 ]\n");
    EXPECT_FLOAT_EQ(lighting.sun[0], 0);
    EXPECT_NEAR(lighting.sun[1], 2 / std::sqrt(5.0f), 1e-6);
    read("sun_vector [ 0 0 0 ]\n");
    for (int k = 0; k < 3; k++) EXPECT_NEAR(lighting.sun[k], 1 / std::sqrt(3.0f), 1e-6) << k;
}

TEST_F(Lighting, SettingsBlankLinesAndAnUnknownIdentifier)
{
    read("sun_color [ 0.9 0.8 0.7 ]\n"
         "\n"
         "   \t\n"
         "fog [ 0.5 0.6 0.7 ] 0.01\n"
         "dynamic_lighting 3\n"
         "ambeint [ 0 0 0 ]\n"
         "ambient [ 0.1 0.1 0.1 ]\n");
    EXPECT_FLOAT_EQ(lighting.sun_colour[2], 0.7f);
    EXPECT_FLOAT_EQ(track_sky.fog_density, 0.01f);
    EXPECT_FLOAT_EQ(track_sky.fog_colour[1], 0.6f);
    EXPECT_EQ(lighting.dynamic_lighting, 1);
    // The misspelt line stopped the reading.
    EXPECT_FLOAT_EQ(lighting.ambient[0], 0.5f);
    EXPECT_NE(strstr(console_line_back(1), "Unknown identifier 'ambeint'"), nullptr) << console_line_back(1);
    // The models are lit with what was read.
    EXPECT_FLOAT_EQ(model_lighting.sun[2], 0.7f);

    // A fog line without its density leaves the fog as it was; a new read
    // clears the density but keeps the colour.
    read("fog [ 1 0 0 ]\n");
    EXPECT_FLOAT_EQ(track_sky.fog_density, 0);
    EXPECT_FLOAT_EQ(track_sky.fog_colour[0], 0.5f);
}

TEST_F(Lighting, FlaresTakeEightElementsEach)
{
    std::string text;
    for (int i = 0; i < 9; i++) text += "flare_element [ 0.5 " + std::to_string(i) + " ] [ 1 0.5 0.25 ] 2 none.png\n";
    text += "flare_vector [ 0 1 0 ]\n"
            "flare_element [ 1 1 ] [ 1 1 1 ] 1 none.png\n"
            "flare_element [ 1 1 ] [ 1 1 ]\n"
            "flare_point [ 10 20 30 ]\n"
            "flare_element [ 1 1 ] [ 1 1 1 ] 1 dropped.png\n";
    read(text);
    ASSERT_EQ(track_sky.flare_list.count, 2);
    const lens_flare* flares = array_items<lens_flare>(&track_sky.flare_list);
    EXPECT_EQ(flares[0].element_count, 8);
    EXPECT_EQ(flares[0].direction, 1);
    EXPECT_FLOAT_EQ(flares[0].factors[7][1], 7);
    EXPECT_FLOAT_EQ(flares[0].colours[7][2], 0.25f);
    EXPECT_FLOAT_EQ(flares[0].half_sizes[7], 2);
    // The element with a field missing was not taken.
    EXPECT_EQ(flares[1].element_count, 1);
    EXPECT_EQ(flares[1].direction, 0);
    EXPECT_FLOAT_EQ(flares[1].position[2], 30);
    EXPECT_FLOAT_EQ(flares[1].half_sizes[1], 1);
}

// A lighting file naming sky pictures outside the game folders: none of them
// is opened (the sky keeps its default, missing here), each name is said on
// standard error with the file that held it, and a picture inside the track's
// folder still loads.
TEST_F(Lighting, SkyPicturesOutsideTheGameFoldersAreRefused)
{
    const std::string picture = "P6\n2 2\n255\n" + std::string(12, '\x7f');
    const std::string outside = fixture.write("outside.ppm", picture);
    fixture.track_file("inside.ppm", picture);
    const std::string refused[] = {outside, "@../outside.ppm", "!" + outside, "@t/../../outside.ppm",
                                   "@/" + outside};
    const char* settings[] = {"sky_n", "sky_e", "sky_s", "sky_w", "sky_env"};
    std::string text;
    for (int i = 0; i < 5; i++) text += std::string(settings[i]) + " " + refused[i] + "\n";
    text += "sky_u @t/inside.ppm\n";
    testing::internal::CaptureStderr();
    read(text);
    const std::string said = testing::internal::GetCapturedStderr();
    for (texture_id sky : {track_sky.sky_n, track_sky.sky_e, track_sky.sky_s, track_sky.sky_w, track_sky.sky_env})
        EXPECT_EQ(sky, 0u) << (sky ? get_texture_name(sky) : "");
    ASSERT_NE(track_sky.sky_u, 0u);
    EXPECT_STREQ(get_texture_name(track_sky.sky_u), "@t/inside.ppm");
    for (const std::string& name : refused) {
        const std::string shown = name[0] == '!' ? name.substr(1) : name;
        EXPECT_NE(said.find("t/lighting: refusing file name " + shown + ": it leads outside"), std::string::npos)
            << shown << "\n" << said;
    }
}

} // namespace

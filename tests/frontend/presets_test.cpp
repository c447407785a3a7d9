/*
 * Applies graphics presets to the menus' shared sliders and choices, checks which preset the
 * report text then names, and checks the list of remembered server names. These controls and the
 * history are global, so a test first puts them into a known state, by applying a preset or
 * clearing the history. The start-up test loads settings in a subprocess instead, which keeps the
 * loaded values out of the other tests.
 */
#include "frontend/presets.h"

#include "frontend/menu_items.h"
#include "frontend/settings.h"
#include "settings_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Compares each applied preset with the whole set, so two presets with the same values would fail
// here as well as one that doesn't match itself.
TEST(Presets, EachPresetMatchesItselfOnly)
{
    for (int p = 0; p < graphics_preset_count; p++) {
        apply_graphics_preset(p);
        for (int q = 0; q < graphics_preset_count; q++)
            EXPECT_EQ(graphics_preset_matches(q), p == q) << p << " vs " << q;
    }
    apply_graphics_preset(2);
    EXPECT_STREQ(graphics_preset_report(), "Current Settings: Normal");
    EXPECT_STREQ(choice_text(&render_texture_choice), "Shaders/Direct");
    EXPECT_STREQ(choice_text(&ground_texture_dim_new_choice), "2048x2048");
}

TEST(Presets, AnyOneChangeIsCustom)
{
    menu_slider* sliders[] = {&terrain_resync_rate_slider, &treadmark_limit_slider, &roost_density_slider,
                              &model_texture_detail_slider, &model_detail_slider,
                              &ground_texture_update_rate_slider, &ground_detail_slider};
    menu_choice* choices[] = {&use_shader_choice,        &lens_flare_choice,     &reflections_choice,
                              &render_texture_choice,    &texture_compress_choice, &ground_mipmaps_choice,
                              &ground_texture_dim_new_choice, &ground_texture_levels_choice,
                              &ground_mesh_dim_choice};
    for (menu_slider* s : sliders) {
        // Preset 0 is applied again in each pass so that a single control differs. Otherwise an
        // earlier change would still give "Custom" and hide a control that the comparison skips.
        apply_graphics_preset(0);
        s->value += s->step;
        EXPECT_STREQ(graphics_preset_report(), "Current Settings: Custom") << s->label;
    }
    for (menu_choice* c : choices) {
        apply_graphics_preset(0);
        // The remainder keeps the index in range: with 4 entries, index 3 goes to 0. The choice
        // needs at least two entries for this to be a change.
        c->index = (c->index + 1) % c->count;
        EXPECT_STREQ(graphics_preset_report(), "Current Settings: Custom") << c->label;
    }
}

TEST(Presets, StartupWithoutAConfigurationIsCompatibility)
{
    std::string home = make_temp_folder();
    // The result comes back as the exit code: 0 when all holds, otherwise 1 to 5 for the group of
    // checks that failed.
    auto r = run_in_subprocess([&] {
        use_home_folder(home);
        load_settings();
        if (strcmp(graphics_preset_report(), "Current Settings: Compatibility") != 0)
            return 1;
        // The configuration's defaults: the screens' values with preset 0 and
        // the stability map at 100 over them.
        if (ground_detail_slider.value != 70 || roost_density_slider.value != 1000 ||
            texture_compress_choice.index != 0 || render_texture_choice.index != 0)
            return 2;
        if (roll_damping_slider.value != 80 || restricted_lock_slider.value != 1)
            return 3;
        if (strcmp(choice_text(&bike_choice), "yz250f(2017)") != 0)
            return 4;
        if (video_mode_count < 2 || strcmp(choice_text(&video_mode_choice), "Default Fullscreen") != 0)
            return 5;
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

// The history and the server field are left empty, as start-up has them.
struct ServerHistory : ::testing::Test {
    void TearDown() override
    {
        clear_server_history();
        set_text_field(&server_field, "");
    }
};

TEST_F(ServerHistory, NewestFirstOnceEachAndSixteenAtMost)
{
    clear_server_history();
    set_text_field(&server_field, "");
    // An empty field must add no entry.
    remember_server_name();
    EXPECT_EQ(server_name_history[0][0], 0);

    set_text_field(&server_field, "a.example");
    // Set away from -1 so that the check below can see remembering a name reset it.
    server_browse_position = 3;
    remember_server_name();
    remember_server_name();
    EXPECT_STREQ(server_name_history[0], "a.example");
    EXPECT_EQ(server_name_history[1][0], 0);
    EXPECT_EQ(server_browse_position, -1);

    for (int i = 0; i < 16; i++) {
        std::string name = "s" + std::to_string(i);
        set_text_field(&server_field, name.c_str());
        remember_server_name();
    }
    EXPECT_STREQ(server_name_history[0], "s15");
    EXPECT_STREQ(server_name_history[15], "s0"); // a.example was pushed out

    // With its terminator this name takes 128 bytes, and it must come back from the history uncut.
    std::string longest(127, 'z');
    set_text_field(&server_field, longest.c_str());
    remember_server_name();
    EXPECT_EQ(std::string(server_name_history[0]), longest);
}

} // namespace

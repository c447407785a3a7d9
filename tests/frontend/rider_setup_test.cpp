/*
 * Checks the path from the setup menu's sliders and choices to a rider slot, a setup file and the
 * identity text. Most tests set those controls directly or through apply_stability or
 * read_setup_key, call the code that reads them, and compare what comes out. The controls are
 * globals shared by the tests, so a value set in one test can still stand in the next. The file
 * round trip and the moving-bike test run in subprocesses instead, and return a different exit
 * code for each failed step. Bike names must be attached before a bike is chosen by name.
 */
#include "frontend/rider_setup.h"

#include "bike/bike_info.h"
#include "bike/rider_controls.h"
#include "bike/rider_slot.h"
#include "core/console.h"
#include "frontend/menu_items.h"
#include "frontend/variants.h"
#include "race/bike_placement.h"
#include "settings_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct stability_case {
    int stability;
    menu_slider* slider;
    double expected;
};

TEST(Stability, MapValues)
{
    // Roll damping fits two straight pieces: 40 to 65 over stability 0 to 50, then 65 to 80 up to
    // 100, so 10 gives 40 + 5 = 45. A stability of -20 expects 40, the value at 0, not one further
    // down the line.
    const stability_case cases[] = {
        {50, &roll_damping_slider, 65},      {50, &roll_limit_factor_slider, 21},
        {50, &restricted_lock_slider, 7.5},  {0, &roll_limit_angle_slider, 90},
        {0, &direct_steering_slider, 1},     {100, &direct_steering_slider, 0.125},
        {100, &roll_damping_slider, 80},     {10, &roll_damping_slider, 45},
        {90, &restricted_lock_slider, 1.75}, {-20, &roll_damping_slider, 40},
        {250, &steering_damping_slider, 60},
    };
    for (const stability_case& c : cases) {
        apply_stability(c.stability);
        EXPECT_FLOAT_EQ((float)c.slider->value, (float)c.expected) << c.slider->label << " at " << c.stability;
    }
}

TEST(Setup, AliasesAndKeys)
{
    attach_bike_names();
    // A name without a year resolves to a full model name, while a name that is already full comes
    // back unchanged.
    EXPECT_STREQ(current_bike_name("crf250"), "crf250(2008)");
    EXPECT_STREQ(current_bike_name("yz250f(2017)"), "yz250f(2017)");
    ASSERT_EQ(read_setup_key("bike", "crf250"), 1);
    EXPECT_STREQ(choice_text(&bike_choice), "crf250(2008)");
    // An unknown bike must leave the earlier choice in place; only the index is compared, not the
    // return value.
    int before = bike_choice.index;
    read_setup_key("bike", "no such bike");
    EXPECT_EQ(bike_choice.index, before);

    // Text too long for the number field is cut to its first three characters, and the key still
    // counts as read.
    EXPECT_EQ(read_setup_key("number", "12345"), 1);
    EXPECT_STREQ(number_field.text, "123");
    EXPECT_EQ(read_setup_key("stop_wheelies", "Front Only"), 1);
    EXPECT_EQ(stop_wheelies_choice.index, 2);
    // Neither a value that is not a number nor a huge one is reported as an unread key, and the
    // slider stands at 500 after both. The 120 that follows shows an ordinary value is taken as it
    // is.
    EXPECT_EQ(read_setup_key("brake_torque", "nan"), 1);
    EXPECT_DOUBLE_EQ(brake_torque_slider.value, 500);
    EXPECT_EQ(read_setup_key("brake_torque", "1e9"), 1);
    EXPECT_DOUBLE_EQ(brake_torque_slider.value, 500);
    EXPECT_EQ(read_setup_key("brake_torque", "120"), 1);
    EXPECT_DOUBLE_EQ(brake_torque_slider.value, 120);
    // The return value tells whether the key belongs to a setup: 0 here and for xres, 1 for
    // head_texture, whose value is kept as a name in entry 1.
    EXPECT_EQ(read_setup_key("helmet_texture", "x"), 0);
    EXPECT_EQ(read_setup_key("head_texture", "blue"), 1);
    EXPECT_STREQ(pending_texture_names[1], "blue");
    EXPECT_EQ(read_setup_key("xres", "800"), 0);
}

TEST(Setup, FileRoundTripThroughTheHomeFolder)
{
    std::string home = make_temp_folder();
    auto r = run_in_subprocess([&] {
        use_home_folder(home);
        attach_bike_names();
        apply_stability(100);
        set_choice_by_text(&bike_choice, "kx250f(2008)");
        fork_preload_slider.value = 80;
        reverse_steering_choice.index = 0;
        // The spaces around the name are dropped: the file is read back, and found on disk, as
        // "mine".
        if (!write_setup_file("  mine  "))
            return 1;
        // Every control checked below is moved away from its saved value, so a match after reading
        // can only come from the file.
        fork_preload_slider.value = 50;
        reverse_steering_choice.index = 1;
        set_choice_by_text(&bike_choice, "yz250f(2017)");
        if (!read_setup_file("mine"))
            return 2;
        if (fork_preload_slider.value != 80 || reverse_steering_choice.index != 0)
            return 3;
        if (strcmp(choice_text(&bike_choice), "kx250f(2008)") != 0)
            return 4;
        return read_setup_file("missing") ? 5 : 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
    // The child's controls are gone by now, but its file remains in the home folder for the parent
    // to read.
    std::string text = read_whole_file(home + "/Velmoor/setups/mine");
    EXPECT_EQ(text.rfind("bike=kx250f(2008)\nname=", 0), 0u);
    EXPECT_NE(text.find("\nstability=100.000000\nleveling="), std::string::npos);
    EXPECT_NE(text.find("\nrestricted_lock=1.000000\narcade=Yes\n"), std::string::npos);
    EXPECT_NE(text.find("\nfork_preload_adjustment=80.000000\n"), std::string::npos);
    // The last line is 33 characters with its newline, so this holds only when nothing follows it
    // in the file.
    EXPECT_EQ(text.size() - text.rfind("rider_mass_distribution=0.330000\n"), 33u);
}

// Gives each test a zeroed slot on bike 0, with the same bike's table row as the baseline for
// expected values.
class ApplySetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        memset(&slot, 0, sizeof slot);
        slot.bike = 0;
        row = &bike_table[0];
    }
    rider_slot slot;
    const bike_info* row;
};

// The factor multiplies the bike's ordinary damping; the offset, despite its name, multiplies its
// slow damping.
struct damping_case {
    double setting;
    float factor, offset;
};

TEST_F(ApplySetup, ForkAndShockConversions)
{
    // The factors fit 4 to the power (setting - 50) / 50, and the offsets fit (setting - 50) / 50.
    // At 0 that gives a quarter of the ordinary damping and the slow damping negated.
    const damping_case cases[] = {{50, 1, 0}, {100, 4, 1}, {0, 0.25f, -1}};
    for (const damping_case& c : cases) {
        fork_compression_slider.value = fork_rebound_slider.value = c.setting;
        fork_slow_compression_slider.value = fork_slow_rebound_slider.value = c.setting;
        shock_compression_slider.value = shock_rebound_slider.value = c.setting;
        shock_slow_compression_slider.value = shock_slow_rebound_slider.value = c.setting;
        // The same slot is used for all cases, so each result must be computed from the bike's
        // row, not from the slot's previous value.
        apply_rider_setup(&slot);
        EXPECT_FLOAT_EQ(slot.fork_compression, row->fork_compression_damping * c.factor);
        EXPECT_FLOAT_EQ(slot.fork_rebound, row->fork_rebound_damping * c.factor);
        EXPECT_FLOAT_EQ(slot.shock_compression, row->shock_compression_damping * c.factor);
        EXPECT_FLOAT_EQ(slot.shock_rebound, row->shock_rebound_damping * c.factor);
        EXPECT_FLOAT_EQ(slot.fork_slow_compression, row->fork_slow_compression_damping * c.offset);
        EXPECT_FLOAT_EQ(slot.shock_slow_rebound, row->shock_slow_rebound_damping * c.offset);
    }
}

TEST_F(ApplySetup, HandlingAssistsAndUnits)
{
    // This comes first because it also moves the roll limit and restricted lock sliders, and would
    // overwrite the values set below. The roll damping of 80 comes from it.
    apply_stability(100);
    roll_limit_angle_slider.value = 90;
    restricted_lock_slider.value = 45;
    max_dab_speed_slider.value = 30;
    rider_yspring_slider.value = 20;
    rider_zdamping_slider.value = 70;
    stop_wheelies_choice.index = 1;
    front_brake_choice.index = 1;
    rear_brake_choice.index = 0;
    arcade_choice.index = 1;
    server_disables_arcade = 0;
    apply_rider_setup(&slot);
    EXPECT_FLOAT_EQ(slot.roll_damping, 80);
    EXPECT_FLOAT_EQ(slot.roll_limit_angle, (float)(M_PI / 2));
    EXPECT_FLOAT_EQ(slot.restricted_lock, (float)(M_PI / 4));
    // Miles per hour become feet per second: 30 * 5280 / 3600 = 44.
    EXPECT_FLOAT_EQ(slot.max_dab_speed, 44);
    EXPECT_FLOAT_EQ(slot.vertical_spring, 0.2f);
    EXPECT_FLOAT_EQ(slot.fore_aft_damping, 0.7f);
    EXPECT_EQ(slot.arcade, 1);
    // Choice 1 is stored as 3 within the mask, so the field does not hold the menu index.
    EXPECT_EQ((slot.assists & ASSIST_STOP_WHEELIES_MASK) >> ASSIST_STOP_WHEELIES_SHIFT, 3);
    EXPECT_TRUE(slot.assists & ASSIST_FRONT_ANTILOCK);
    EXPECT_FALSE(slot.assists & ASSIST_REAR_ANTILOCK);
    // The server's flag wins over the menu, where arcade is still chosen; it is cleared again
    // afterwards because it is global.
    server_disables_arcade = 1;
    apply_rider_setup(&slot);
    EXPECT_EQ(slot.arcade, 0);
    server_disables_arcade = 0;
}

TEST_F(ApplySetup, MarksChangedSettingsOnly)
{
    // Changes are measured against this snapshot, so settings altered by earlier tests are not
    // marked.
    snapshot_setup_changes();
    rear_sprocket_slider.value = rear_sprocket_slider.value + 1;
    apply_rider_setup(&slot);
    int changed = 0;
    for (const setup_change_entry& e : setup_change_table)
        if (e.changed) {
            changed++;
            EXPECT_EQ(e.setting, &rear_sprocket_slider);
            EXPECT_EQ(e.letter, 'g');
        }
    EXPECT_EQ(changed, 1);
    snapshot_setup_changes();
    for (const setup_change_entry& e : setup_change_table)
        EXPECT_EQ(e.changed, 0);
}

TEST(ApplySetupIfStopped, RefusesAMovingBikeAndReportsOnlyRepeats)
{
    auto r = run_in_subprocess([] {
        dInitODE2(0);
        dWorldID world = dWorldCreate();
        // Being static, the slot starts zeroed, so a leveling of 33 can only come from an applied
        // setup.
        static rider_slot slot;
        slot.bodies[BODY_FRAME] = dBodyCreate(world);
        dBodySetLinearVel(slot.bodies[BODY_FRAME], 0, 0, 1);
        leveling_slider.value = 33;
        const char* message = "Settings not applied.  Mechanic can't keep up error.";
        frame_clock = 0;
        apply_setup_if_stopped(&slot);
        if (slot.leveling == 33 || strcmp(console_line_back(1), message) == 0)
            return 1; // refused, silently
        // A second refusal at a later clock value writes the message; the clock is set by hand, so
        // real time plays no part.
        frame_clock = 5;
        apply_setup_if_stopped(&slot);
        if (strcmp(console_line_back(1), message) != 0)
            return 2;
        // A bike need not be perfectly still: a speed of 0.1 is accepted where 1 was refused.
        dBodySetLinearVel(slot.bodies[BODY_FRAME], 0, 0.1, 0);
        apply_setup_if_stopped(&slot);
        if (slot.leveling != 33)
            return 3;
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

// The identity settings as they were before the test, and no variant list
// left attached to the Riding Gear choice.
struct Identity : ::testing::Test {
    // Copied as the fixture is built, before the test body overwrites the fields.
    std::string name = name_field.text, number = number_field.text;
    void TearDown() override
    {
        free_appearance_variant_lists();
        set_text_field(&name_field, name.c_str());
        set_text_field(&number_field, number.c_str());
    }
};

TEST_F(Identity, LongAndShortForms)
{
    attach_bike_names();
    set_choice_by_text(&bike_choice, "yz250f(2017)");
    set_text_field(&name_field, "Rider");
    set_text_field(&number_field, "7");
    const char* names[] = {"rider_body-red.png", nullptr};
    build_variant_list(&appearance_variants[variant_riding_gear], names, "rider_body-");
    attach_variant_list(&rider_texture_choice, &appearance_variants[variant_riding_gear]);
    // Entry 0 is the default, which has no texture name, so the first real variant is 1.
    rider_texture_choice.index = 1;
    char text[256];
    rider_identity_text(text, sizeof text);
    EXPECT_STREQ(text, "yz250f(2017)|@rider_body-red.png|||\n7\nRider");
    // The long form needs 43 characters and a terminator, too many for 30. The texture part is
    // then left out whole rather than cut, and the remaining 20 characters fit.
    rider_identity_text(text, 30);
    EXPECT_STREQ(text, "yz250f(2017)\n7\nRider");
}

TEST(Variants, ColourTexturesUnderThePrefix)
{
    // Only red and blue qualify: a folder in front and a .scram ending are accepted, while _norm
    // and _spec names, the rider_head prefix and the .jpg are left out. With the default, that
    // makes three labels, in the order of the names.
    const char* names[] = {"textures/rider_body-red.png", "rider_body-red_norm.png", "rider_body-blue.png.scram",
                           "rider_body-x_spec.png.scram", "rider_head-red.png", "x/rider_body-green.jpg",
                           nullptr};
    variant_list list = {};
    build_variant_list(&list, names, "rider_body-");
    ASSERT_EQ(list.labels.count, 3);
    const char** labels = (const char**)list.labels.items;
    EXPECT_STREQ(labels[0], "default");
    EXPECT_STREQ(labels[1], "red");
    EXPECT_STREQ(labels[2], "blue");
    // The default entry and an index past the end both give null; real entries get a leading @,
    // keep their folder and lose .scram.
    EXPECT_EQ(variant_texture_name(&list, 0), nullptr);
    EXPECT_STREQ(variant_texture_name(&list, 1), "@textures/rider_body-red.png");
    EXPECT_STREQ(variant_texture_name(&list, 2), "@rider_body-blue.png");
    EXPECT_EQ(variant_texture_name(&list, 3), nullptr);
    free_variant_list(&list);
}

} // namespace

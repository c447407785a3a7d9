// The four appearance lists built at start-up from the file index, with the
// textures the configuration named selected in their choices.
#include "frontend/menu_items.h"
#include "frontend/rider_setup.h"
#include "frontend/variants.h"

#include "bike/bike_info.h"
#include "core/vfs.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// Creates an empty file. A failed ASSERT_NE leaves only this function: the loop calling it goes
// on, and the failure still counts in HasFailure() at the end of the child.
void touch(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fclose(f);
}

TEST(AppearanceLists, BuiltFromTheIndexWithTheConfiguredTexturesSelected)
{
    // The environment variables and the global choices change in a child process, so the other
    // tests of this program keep theirs.
    subprocess_result r = run_in_subprocess([] {
        std::string root = make_temp_folder();
        setenv("XDG_DATA_HOME", (root + "/home").c_str(), 1);
        setenv("QZ_HOME", (root + "/data").c_str(), 1);
        mkdir((root + "/data").c_str(), 0755);
        mkdir((root + "/data/textures").c_str(), 0755);
        // Three of the eight files must add no entry: the _norm one, yz250f-red.png, which lacks
        // the chosen bike's prefix yz250fv2014-, and the .jpg.
        for (const char* name : {"rider_body-red.png", "textures/rider_body-blue.png", "rider_head-gold.png",
                                 "yz250fv2014-white.png", "yz250fv2014-white_norm.png", "yz250f-red.png",
                                 "wheels-black.png.scram", "wheels-rim.jpg"})
            touch(root + "/data/" + name);

        attach_bike_names();
        // Chosen before the lists are built, because the bike list holds only graphics with the
        // chosen bike's prefix.
        set_choice_by_text(&bike_choice, "yz250f(2017)");
        bike_texture_choice.index = 3; // whatever it was, Bike Graphics starts from "default"
        strcpy(pending_texture_names[0], "red");
        strcpy(pending_texture_names[1], "silver"); // not installed: stays "default"
        strcpy(pending_texture_names[2], "");
        strcpy(pending_texture_names[3], "black");
        build_appearance_variant_lists();

        // Each count includes "default" at index 0: the rider list is default, red and blue, so 3,
        // with the configured red at 1.
        struct expected {
            menu_choice* choice;
            int count, index;
            const char* label;
        } cases[] = {
            {&rider_texture_choice, 3, 1, "red"},
            {&head_texture_choice, 2, 0, "default"},
            {&bike_texture_choice, 2, 0, "default"},
            {&wheel_texture_choice, 2, 1, "black"},
        };
        for (const expected& e : cases) {
            EXPECT_EQ(e.choice->count, e.count) << e.choice->label;
            EXPECT_EQ(e.choice->index, e.index) << e.choice->label;
            EXPECT_STREQ(choice_text(e.choice), e.label) << e.choice->label;
        }
        // The texture name differs from both label and file: it gains a leading @, and
        // wheels-black.png.scram loses its .scram ending.
        EXPECT_STREQ(variant_texture_name(&appearance_variants[variant_wheel_graphics], 1), "@wheels-black.png");
        EXPECT_STREQ(variant_texture_name(&appearance_variants[variant_bike_graphics], 1), "@yz250fv2014-white.png");

        free_appearance_variant_lists();
        for (const expected& e : cases) {
            EXPECT_EQ(e.choice->count, 0) << e.choice->label;
            EXPECT_STREQ(choice_text(e.choice), "") << e.choice->label;
        }
        vfs_shutdown();
        // The parent's test does not see expectations that fail in the child, so they travel back
        // as the exit code.
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST(AppearanceLists, EveryBikeHasTheGraphicsOfItsOwnModel)
{
    // The prefix list runs in its own order: each bike of the table is in
    // it once, and its prefix names the bike's own model (the small 50s
    // wear the graphics of the 125s).
    int found = 0;
    for (int i = 0; i < BIKE_TABLE_ROWS; i++) {
        const char* name = bike_table[i].name;
        const char* prefix = bike_graphics_prefix_of(name);
        ASSERT_NE(prefix, nullptr) << name;
        found++;
        std::string model(name, strcspn(name, "("));
        if (model.rfind("rs50", 0) == 0)
            model = model.substr(4) + "125";
        // Cuts "yz250fv2014-" at the dash and then at "v20", leaving "yz250f". A prefix without a
        // year stays whole.
        std::string prefix_model(prefix, strcspn(prefix, "-"));
        size_t year = prefix_model.find("v20");
        if (year != std::string::npos)
            prefix_model.resize(year);
        EXPECT_EQ(prefix_model, model) << name << " -> " << prefix;
    }
    // A missing prefix has already ended the test above, so this pins the number of table rows and
    // must change with it.
    EXPECT_EQ(found, 80);
    // The loop drops the year, so these two check it: a 2017 bike may wear graphics marked 2014.
    EXPECT_STREQ(bike_graphics_prefix_of("yz250f(2017)"), "yz250fv2014-");
    EXPECT_STREQ(bike_graphics_prefix_of("crf250(2018)"), "crf250v2018-");
    EXPECT_EQ(bike_graphics_prefix_of("no such bike"), nullptr);
}

} // namespace

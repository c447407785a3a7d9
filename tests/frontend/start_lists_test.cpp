/*
 * Feeds small nullptr-ended name arrays to the demo list builder and the suffix counter; the built
 * list sits in globals, freed before the next build.
 */
#include <gtest/gtest.h>

#include "core/intern.h"
#include "frontend/start_lists.h"

namespace {

TEST(DemoList, DemoFilesInIndexOrderWithTheirLabels)
{
    const char* names[] = {"demos/b race.qzdemo", "tracks/stock/desc", "demos/old/a.v2.qzdemo",
                           "other/x.qzdemo",      "demos/notes.txt",   "demos/c.qzdemo",
                           nullptr};
    build_demo_list(names, 0);
    // Three of the six names count: desc, other/x.qzdemo and demos/notes.txt fail on folder or
    // extension.
    ASSERT_EQ(demo_list_count, 3);
    EXPECT_STREQ(demo_list[0].label, "b race");
    EXPECT_STREQ(demo_list[0].name, "@demos/b race.qzdemo");
    EXPECT_STREQ(demo_list[1].label, "a.v2");
    EXPECT_STREQ(demo_list[2].label, "c");
    free_demo_list();
    EXPECT_EQ(demo_list, nullptr);

    const char* none[] = {"tracks/stock/desc", nullptr};
    build_demo_list(none, 0);
    EXPECT_EQ(demo_list_count, 0);
    EXPECT_EQ(demo_list, nullptr);
    free_interned_strings();
}

TEST(DemoList, SeriesFilesAreCounted)
{
    // a.series_standings contains the suffix but does not end in it, hence 2.
    const char* names[] = {"a.series", "a.series_standings", "series/b.series", nullptr};
    EXPECT_EQ(count_names_ending(names, ".series"), 2);
    EXPECT_EQ(count_names_ending(nullptr, ".series"), 0);
}

} // namespace

// The registry's own bookkeeping: lookups by name and case, generations,
// restamping and purges.
#include "core/array.h"
#include "core/console.h"
#include "render/command_queue.h"
#include "render/render_options.h"
#include "render/texture_animation.h"
#include "render/texture_registry.h"
#include "render/texture_upload.h"
#include "tests/render/texture_test_gl.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The texture lists, load_generation and render_options are globals that outlive a test, so each
// test has to start from generation 0 and leave nothing registered behind.
class Registry : public ::testing::Test {
protected:
    gl_recorder rec;
    void SetUp() override
    {
        start_texture_recorder(rec);
        load_generation = 0;
    }
    void TearDown() override
    {
        // With argument 1 the purge empties the lists whatever the generation. The queue is played
        // next, while rec still exists to take the recorded deletes.
        purge_textures(1);
        qzglPlayQueue();
        load_generation = 0;
        render_options.verbose = 0;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < texture_list.count; i++)
            out.push_back(array_items<texture_entry*>(&texture_list)[i]->name);
        return out;
    }
    std::vector<double> deleted() const
    {
        std::vector<double> out;
        for (const gl_call& c : rec.named("DeleteTextures"))
            out.push_back(c.args[0]);
        return out;
    }
};

TEST_F(Registry, FindsByExactNameFirstThenIgnoringCase)
{
    // Order matters: Grass.png (6) goes in before grass.png (7), so a lookup of grass.png stops at
    // 6.
    register_texture("dirt.png", 5, 100, nullptr);
    register_texture("Grass.png", 6, 100, nullptr);
    register_texture("grass.png", 7, 100, nullptr);
    EXPECT_EQ(find_texture("dirt.png"), 5u);
    EXPECT_EQ(find_texture("Dirt.png"), 5u);
    EXPECT_STREQ(console_line_back(1), "Warning: case mismatch on 'Dirt.png'");
    // The first entry that matches either way is taken.
    EXPECT_EQ(find_texture("grass.png"), 6u);
    EXPECT_EQ(find_texture("sand.png"), 0u);
    EXPECT_STREQ(get_texture_name(6), "Grass.png");
    EXPECT_EQ(get_texture_name(99), nullptr);
    EXPECT_EQ(get_texture_info_text(5), nullptr);
}

TEST_F(Registry, FoundAgainAfterATrackLoadCountsItsBytesAgain)
{
    register_texture("kept.png", 1, 0, nullptr);  // generation 0: for the whole run
    load_generation = 1;
    register_texture("track1.png", 2, 300, nullptr);
    register_texture("both.png", 3, 500, nullptr);

    load_generation = 2;
    // Zeroed by hand so that the total shows just what lookups in generation 2 add: the first one
    // restamps both.png from 1 to 2 and adds 500, the second finds it current and adds nothing.
    texture_memory_bytes = 0;
    EXPECT_EQ(find_texture("both.png"), 3u);
    EXPECT_EQ(texture_memory_bytes, 500u);
    EXPECT_EQ(find_texture("both.png"), 3u);
    EXPECT_EQ(texture_memory_bytes, 500u) << "counted once per generation";
    EXPECT_EQ(find_texture("kept.png"), 1u);
    EXPECT_EQ(texture_memory_bytes, 500u);

    render_options.verbose = 1;
    // Argument 0 keeps generation 0 (kept.png) and the current generation (both.png, restamped by
    // its lookup). track1.png is still at 1 and goes.
    purge_textures(0);
    qzglPlayQueue();
    EXPECT_EQ(names(), (std::vector<std::string>{ "kept.png", "both.png" }));
    EXPECT_EQ(rec.count("DeleteTextures"), 1u);
    EXPECT_STREQ(console_line_back(1), "deleting tid 2 (track1.png)");
}

TEST_F(Registry, PurgeFreesAnimationsWhoseTextureIsGoneAndAllEmptiesTheLists)
{
    load_generation = 1;
    register_texture("flag.seq", 8, 0, nullptr);
    register_texture("still.png", 9, 0, nullptr);
    ensure_texture_lists();
    animated_texture* a = allocate_animated_texture(1, 1, 1, 0);
    // The id ties the animation to flag.seq, so purging that entry must drop the animation too.
    a->texture = 8;
    a->images[0] = { 2, 2, 3, allocate_image_pyramid(2, 2, 3) };
    array_append(&animation_list, &a);
    add_texture_alias("old.png", "still.png");

    load_generation = 2;
    // Called for its side effect: restamped to 2, still.png survives the purge while flag.seq,
    // left at 1, does not.
    find_texture("still.png");
    render_options.verbose = 1;
    purge_textures(0);
    EXPECT_EQ(animation_list.count, 0);
    EXPECT_STREQ(console_line_back(1), "deleting anim 0 for tid 8");
    EXPECT_EQ(names(), (std::vector<std::string>{ "still.png" }));

    purge_textures(1);
    qzglPlayQueue();
    EXPECT_EQ(texture_list.count, 0);
    EXPECT_EQ(texture_list.items, nullptr);
    EXPECT_EQ(alias_list.count, 0);
    EXPECT_EQ(find_texture("still.png"), 0u);
    // Id 8 went in the first purge and id 9 in the second, though still.png was current.
    EXPECT_EQ(deleted().size(), 2u);
}

} // namespace

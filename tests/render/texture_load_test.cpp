// load_texture on files: the reader by first token, names with '!' and the
// repeat suffixes, case, LINK files, ".seq" animations, compression, and
// generations with purges.
#include "core/array.h"
#include "core/console.h"
#include "core/search_roots.h"
#include "render/command_queue.h"
#include "render/render_options.h"
#include "render/texture_animation.h"
#include "render/texture_registry.h"
#include "render/texture_upload.h"
#include "tests/render/image_fixtures.h"
#include "tests/render/texture_test_gl.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Fixture that gives each test a fresh folder as game-data root, a GL recorder, and the render
// options at known values. Environment, options, generation and search roots are process-wide, so
// TearDown puts back or drops whatever the test changed.
class TextureLoad : public ::testing::Test {
protected:
    gl_recorder rec;
    std::string folder = make_temp_folder();
    render_options_record saved_options = render_options;

    void SetUp() override
    {
        // Names inside LINK and .seq files are game names: the fixture's
        // folder is the game-data root they are found in.
        set_env("QZ_HOME", folder.c_str(), &saved_qz_home);
        set_env("XDG_DATA_HOME", (folder + "/home").c_str(), &saved_data_home);
        // Roots found under the old environment are dropped, so that the next lookup uses the
        // variables just set.
        free_search_roots();
        start_texture_recorder(rec);
        load_generation = 0;
        render_options.texture_reduction = 0;
        render_options.texture_compression = 0;
    }
    void TearDown() override
    {
        // The argument 1 drops textures of generation 0 as well, which purge_textures(0) keeps.
        // The queue is played next, while the recorder still exists.
        purge_textures(1);
        qzglPlayQueue();
        load_generation = 0;
        render_options = saved_options;
        restore_env("QZ_HOME", saved_qz_home);
        restore_env("XDG_DATA_HOME", saved_data_home);
        // Dropped again after the environment is back, or a later test would search this test's
        // folder.
        free_search_roots();
    }
    std::string path(const std::string& name) const { return folder + "/" + name; }
    // The game name of a file in the folder.
    static std::string at(const std::string& name) { return "@" + name; }

    std::string saved_qz_home, saved_data_home;
    static void set_env(const char* key, const char* value, std::string* saved)
    {
        // The old value is saved with a '=' in front, so that an empty string can mean "was not
        // set": a variable set to nothing is saved as "=". It is copied before setenv, which may
        // invalidate what getenv returned.
        const char* old = getenv(key);
        *saved = old ? std::string(1, '=') + old : "";
        setenv(key, value, 1);
    }
    static void restore_env(const char* key, const std::string& saved)
    {
        // Skips the leading '=' when putting a value back; a variable that was not set before is
        // removed again.
        if (saved.empty())
            unsetenv(key);
        else
            setenv(key, saved.c_str() + 1, 1);
    }

    // A noisy RGB PNG of the given size.
    std::string png(const std::string& name, int w, int h, const std::string& text = "")
    {
        // The length of the name seeds the noise, so a file has the same pixels in every run.
        std::vector<uint8_t> pixels = noise_image(w, h, 3, static_cast<uint32_t>(name.size()));
        std::vector<std::vector<uint8_t>> rows;
        for (int y = 0; y < h; y++)
            rows.emplace_back(pixels.begin() + y * w * 3, pixels.begin() + (y + 1) * w * 3);
        png_fixture f = png_of(w, h, 8, PNG_COLOR_TYPE_RGB, rows);
        // The text goes in as a PNG comment; the tests below see it again as info text and as the
        // "[compress]" tag.
        if (!text.empty())
            f.text_before = { { "Comment", text } };
        EXPECT_TRUE(write_png_fixture(path(name), f));
        return path(name);
    }

    // The first TexImage2D of the last upload: level 0's internal format and size.
    std::vector<double> top_level() const
    {
        auto images = rec.named("TexImage2D");
        // Walks back from the newest call to the last level 0, since one upload sends several
        // levels. With no upload the result is empty, so callers that index it must know that one
        // happened.
        for (size_t i = images.size(); i-- > 0;)
            if (images[i].args[1] == 0)
                return { images[i].args[2], images[i].args[3], images[i].args[4] };
        return {};
    }
    double wrap(GLenum axis) const
    {
        // The last setting of the axis wins; -1 means it was never set.
        double value = -1;
        for (const gl_call& c : rec.named("TexParameterf"))
            if (c.args[1] == axis)
                value = c.args[2];
        return value;
    }
};

TEST_F(TextureLoad, NamesCaseAndTheDetailSetting)
{
    std::string dirt = png("dirt.png", 32, 32);
    texture_id t = load_texture(dirt.c_str());
    ASSERT_NE(t, 0u);
    EXPECT_STREQ(get_texture_name(t), dirt.c_str());
    // No file has this spelling; the texture is found by comparing names without case, and a
    // warning tells about the difference.
    std::string upper = path("Dirt.png");
    EXPECT_EQ(load_texture(upper.c_str()), t);
    EXPECT_EQ(console_line_back(1), "Warning: case mismatch on '" + upper + "'");
    EXPECT_EQ(rec.count("GenTextures"), 1u) << "no second texture";

    // With this setting the 256 x 256 road comes out at 128 x 128, while the sign asked for with
    // '!' keeps its full size.
    render_options.texture_reduction = 10;
    std::string sign = png("sign.png", 256, 256);
    rec.clear();
    texture_id s = load_texture(("!" + sign).c_str());
    EXPECT_STREQ(get_texture_name(s), sign.c_str());
    EXPECT_EQ(top_level(), (std::vector<double>{ GL_RGB, 256, 256 })) << "'!' loads without reduction";
    // Since the '!' is not part of the registered name, both spellings share one texture, and the
    // plain one does not load it again at a reduced size.
    EXPECT_EQ(load_texture(sign.c_str()), s) << "registered without the '!'";
    std::string road = png("road.png", 256, 256);
    rec.clear();
    load_texture(road.c_str());
    EXPECT_EQ(top_level(), (std::vector<double>{ GL_RGB, 128, 128 }));
}

TEST_F(TextureLoad, RepeatSuffixesNeedTheirDot)
{
    // The suffix has to stand right before the dot: "-hrepeat2" is not a suffix, so both axes
    // clamp. The h form repeats S and the v form repeats T.
    struct {
        const char* name;
        double s, t;
    } cases[] = {
        { "fence-hrepeat.png", GL_REPEAT, GL_CLAMP_TO_EDGE },
        { "fence-vrepeat.png", GL_CLAMP_TO_EDGE, GL_REPEAT },
        { "fence-repeat.png", GL_REPEAT, GL_REPEAT },
        { "fence-hrepeat2.png", GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE },
    };
    for (auto c : cases) {
        // Forgets the previous file's wrap settings, which would otherwise pass for this file's.
        rec.clear();
        ASSERT_NE(load_texture(png(c.name, 4, 4).c_str()), 0u) << c.name;
        EXPECT_EQ(wrap(GL_TEXTURE_WRAP_S), c.s) << c.name;
        EXPECT_EQ(wrap(GL_TEXTURE_WRAP_T), c.t) << c.name;
    }
}

TEST_F(TextureLoad, ReaderByFirstToken)
{
    // What a file begins with decides how it is read. Of the last two, one starts with a word that
    // no reader takes and the other holds only blanks; both must be refused.
    ASSERT_TRUE(write_file(path("a.w7"), predictive_file(noise_image(4, 4, 4), 4, 4, 4)));
    ASSERT_TRUE(write_file(path("b.w6"), predictive_file(noise_image(4, 4, 3), 4, 4, 3)));
    ASSERT_TRUE(write_file(path("c.ppm"), "P3 1 1 255 1 2 3"));
    ASSERT_TRUE(write_file(path("d.txt"), "hello"));
    ASSERT_TRUE(write_file(path("e.txt"), "  "));
    struct {
        const char* name;
        double format;
    } cases[] = { { "a.w7", GL_RGBA }, { "b.w6", GL_RGB }, { "c.ppm", GL_RGB }, { "d.txt", 0 }, { "e.txt", 0 } };
    for (auto c : cases) {
        rec.clear();
        texture_id t = load_texture(path(c.name).c_str());
        if (c.format == 0) {
            EXPECT_EQ(t, 0u) << c.name;
            // Refusal comes before a texture name is generated, so a bad file leaves no unused id
            // behind.
            EXPECT_EQ(rec.count("GenTextures"), 0u) << c.name;
        } else {
            EXPECT_NE(t, 0u) << c.name;
            EXPECT_EQ(top_level()[0], c.format) << c.name;
        }
    }
    // The message about a file that can't be opened is checked with verbose on; TearDown restores
    // the option.
    render_options.verbose = 1;
    std::string missing = path("missing.png");
    EXPECT_EQ(load_texture(missing.c_str()), 0u);
    EXPECT_EQ(console_line_back(1), "Can't open texture \"" + missing + "\"");
}

TEST_F(TextureLoad, PowerOfTwoWarningAndInfoText)
{
    std::string odd = png("odd.png", 48, 48, "[numberforeground:3]");
    texture_id t = load_texture(odd.c_str());
    ASSERT_NE(t, 0u);
    EXPECT_EQ(console_line_back(1), "Warning: Non power of 2 texture '" + odd + "'");
    EXPECT_STREQ(get_texture_info_text(t), "[numberforeground:3]");
    // 48 lies between 32 and 64, and the upload goes down to 32 on both sides; the warning doesn't
    // stop the load.
    EXPECT_EQ(top_level(), (std::vector<double>{ GL_RGB, 32, 32 }));
}

TEST_F(TextureLoad, CompressionFollowsTheSettingForPngOnly)
{
    std::string tagged = png("tagged.png", 8, 8, "[compress]"), plain = png("plain.png", 8, 8);
    ASSERT_TRUE(write_file(path("w6.w6"), predictive_file(noise_image(8, 8, 3), 8, 8, 3)));
    // Setting 0 compresses neither file it is tried on, 1 only the picture tagged "[compress]",
    // and 2 the untagged PNG too. The W6 file stays plain RGB even at 2.
    struct {
        int setting;
        std::string name;
        double format;
    } cases[] = {
        { 0, tagged, GL_RGB }, { 1, tagged, GL_COMPRESSED_RGB }, { 1, plain, GL_RGB },
        { 2, plain, GL_COMPRESSED_RGB }, { 2, path("w6.w6"), GL_RGB },
    };
    for (auto& c : cases) {
        // A name that is already loaded would be answered from the list without a new upload, so
        // each case starts with the list purged.
        purge_textures(1);
        rec.clear();
        render_options.texture_compression = c.setting;
        ASSERT_NE(load_texture(c.name.c_str()), 0u);
        EXPECT_EQ(top_level()[0], c.format) << c.setting << " " << c.name;
    }
}

TEST_F(TextureLoad, LinkFilesAliasTheirTarget)
{
    std::string target = png("target.png", 4, 4);
    // Blanks and line breaks around the name must be skipped, or the target would not be found.
    ASSERT_TRUE(write_file(path("sign.link"), "LINK\n  " + at("target.png") + " \n"));
    // Loaded under its '@' name, the same spelling the link file uses, so following the link finds
    // this texture again.
    texture_id t = load_texture(at("target.png").c_str());
    EXPECT_EQ(load_texture(path("sign.link").c_str()), t);
    // The link file is not read again: the alias answers.
    ASSERT_EQ(remove(path("sign.link").c_str()), 0);
    EXPECT_EQ(load_texture(path("sign.link").c_str()), t);
    // The alias is kept in a list of its own, and find_texture does not look there.
    EXPECT_EQ(find_texture(path("sign.link").c_str()), 0u) << "no entry under the link's own name";

    // A link loaded first registers its target under the target's name.
    std::string other = png("other.png", 4, 4);
    // This link ends right after the name, so the end of the file has to end the name as well.
    ASSERT_TRUE(write_file(path("first.link"), "LINK " + at("other.png")));
    texture_id o = load_texture(path("first.link").c_str());
    ASSERT_NE(o, 0u);
    EXPECT_EQ(find_texture(at("other.png").c_str()), o);
}

// A link or a .seq frame is a name from a file: one that leads outside the
// game folders opens nothing, even where the file is there to be read.
TEST_F(TextureLoad, LinksAndSeqFramesStayInsideTheGameFolders)
{
    std::string outside = png("outside.png", 4, 4);
    // The folder exists so that a path through "sub/.." would really lead to the picture; a
    // refusal then comes from the name, not from a missing file.
    std::filesystem::create_directories(path("sub"));
    // An absolute path, two ways up through "..", and a drive letter.
    const std::string names[] = { outside, "@sub/../outside.png", "sub/../../outside.png", "C:/outside.png" };
    for (int i = 0; i < 4; i++) {
        const std::string link = path("sign" + std::to_string(i) + ".link");
        const std::string animation = path("flag" + std::to_string(i) + ".seq");
        ASSERT_TRUE(write_file(link, "LINK " + names[i]));
        EXPECT_EQ(load_texture(link.c_str()), 0u) << names[i];
        // One step, one image, period 4, looping; then the sequence "0" and a single PNG frame
        // with the name under test.
        ASSERT_TRUE(write_file(animation, "ANIM1 1 1 4 1\n0\nPNG " + names[i] + "\n"));
        EXPECT_EQ(load_texture(animation.c_str()), 0u) << names[i];
        // The refused animation must not stay registered.
        EXPECT_EQ(animation_list.count, 0);
    }
}

TEST_F(TextureLoad, MutualLinksEndAtTheWhiteTexture)
{
    // Each link names the other, so following them has no natural end and load_texture has to stop
    // by itself.
    ASSERT_TRUE(write_file(path("a.link"), "LINK " + at("b.link")));
    ASSERT_TRUE(write_file(path("b.link"), "LINK " + at("a.link")));
    texture_id a = load_texture(at("a.link").c_str());
    texture_id b = load_texture(at("b.link").c_str());
    EXPECT_EQ(a, b);
    // Both link names are now aliases, which point at the same target.
    ASSERT_EQ(alias_list.count, 2);
    // The fixture's folder has no white picture, so loading it may fail and give 0. The alias then
    // still carries the white texture's name.
    for (int i = 0; i < 2; i++)
        EXPECT_STREQ(array_items<texture_alias>(&alias_list)[i].target,
                     a ? get_texture_name(a) : "@colors/white.png");
}

TEST_F(TextureLoad, GenerationsAndPurges)
{
    // The HUD picture is loaded while the generation is still 0, which exempts it from recounting
    // and from purge_textures(0).
    std::string hud = png("hud.png", 4, 4), one = png("one.png", 8, 8), both = png("both.png", 8, 8);
    texture_id h = load_texture(hud.c_str());
    load_generation = 1;
    texture_memory_bytes = 0;
    texture_id first = load_texture(one.c_str());
    texture_id kept = load_texture(both.c_str());
    // 64 + 16 + 4 + 1 = 85 pixels of 3 bytes, so 255 for each of the two pictures.
    const uint64_t bytes_of_both = image_pyramid_size(8, 8, 3);
    EXPECT_EQ(texture_memory_bytes, 2 * bytes_of_both);

    load_generation = 2;
    texture_memory_bytes = 0;
    // Finding the texture again moves it to generation 2, and this is what saves it from the purge
    // below.
    EXPECT_EQ(load_texture(both.c_str()), kept);
    EXPECT_EQ(texture_memory_bytes, bytes_of_both) << "found again, counted again";
    EXPECT_EQ(load_texture(hud.c_str()), h);
    EXPECT_EQ(texture_memory_bytes, bytes_of_both) << "generation 0 is not counted again";
    // Only `one` goes: it was last used in generation 1, while `both` belongs to the current
    // generation and the HUD picture to generation 0.
    purge_textures(0);
    qzglPlayQueue();
    EXPECT_EQ(get_texture_name(first), nullptr);
    EXPECT_STREQ(get_texture_name(kept), both.c_str());
    EXPECT_STREQ(get_texture_name(h), hud.c_str());
    ASSERT_EQ(rec.count("DeleteTextures"), 1u);
}

// A ".seq" file: header, sequence, then the images.
std::string seq(const std::string& header, const std::vector<std::string>& images)
{
    // The header string holds the sequence length, image count, period and loop flag, and usually
    // the line with the sequence too, so a test can cut the file short at any of them.
    std::string text = "ANIM1 " + header + "\n";
    for (const std::string& image : images)
        text += image;
    return text;
}

std::string inline_w7(int w, int h, uint8_t value)
{
    // One value for all four channels, so a single byte tells which frame is shown. The line break
    // appended to the frame sets it apart from the next frame's first word.
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4, value);
    return predictive_file(pixels, w, h, 4) + "\n";
}

TEST_F(TextureLoad, AnimatedTexturesFromSeqFiles)
{
    // A PNG frame beside inline W7 frames, all 4 channels.
    png_fixture f = png_of(4, 2, 8, PNG_COLOR_TYPE_RGB_ALPHA, { std::vector<uint8_t>(16, 30), std::vector<uint8_t>(16, 30) });
    ASSERT_TRUE(write_png_fixture(path("frame.png"), f));
    // The sequence 0 2 1 differs from the order of the images, so mixing up a step with an image
    // number would show. Extra blanks around the PNG's name must be ignored.
    ASSERT_TRUE(write_file(path("flag.seq"),
                           seq("3 3 8 1\n0 2 1\n", { inline_w7(4, 2, 10), inline_w7(4, 2, 20),
                                                     "PNG  " + at("frame.png") + "  \n" })));
    texture_id t = load_texture(path("flag.seq").c_str());
    ASSERT_NE(t, 0u);
    animated_texture* a = find_animation(t);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->sequence_length, 3);
    EXPECT_EQ(a->period, 8);
    EXPECT_EQ(a->images[1].pixels[0], 20);
    EXPECT_EQ(a->images[2].pixels[0], 30);
    EXPECT_EQ(std::vector<int>(a->sequence, a->sequence + 3), (std::vector<int>{ 0, 2, 1 }));
    EXPECT_STREQ(get_texture_name(t), path("flag.seq").c_str());
    EXPECT_EQ(top_level(), (std::vector<double>{ GL_RGBA, 4, 2 }));
    // The animation is registered under the file's name like any texture, so a second load finds
    // it.
    EXPECT_EQ(load_texture(path("flag.seq").c_str()), t);

    rec.clear();
    // Tic 9 at period 8 is step 1, and the sequence maps that to image 2, the PNG filled with 30.
    update_animated_textures(9);
    qzglPlayQueue();
    auto subs = rec.named("TexSubImage2D");
    ASSERT_FALSE(subs.empty());
    EXPECT_EQ(*reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(subs[0].args[8])), 30);
}

TEST_F(TextureLoad, BadSeqFilesAreRefusedWithTheirMessage)
{
    // Same size as the inline frames but with 3 channels instead of 4, so the depth is the only
    // mismatch.
    png_fixture rgb = png_of(4, 2, 8, PNG_COLOR_TYPE_RGB, { std::vector<uint8_t>(12, 1), std::vector<uint8_t>(12, 1) });
    ASSERT_TRUE(write_png_fixture(path("rgb.png"), rgb));
    // Messages name the first thing that goes wrong. Period 0 is refused as a bad count, and index
    // 1 is out of range when there is a single image. No images, a sequence that is too short, or
    // a cut header are refused without a message.
    struct {
        std::string file;
        std::string message;  // "" when nothing is printed
    } cases[] = {
        { seq("2 2 4 1\n0 1\n", { inline_w7(4, 2, 1), inline_w7(2, 2, 1) }), "Width/height mismatch reading .seq" },
        { seq("2 2 4 1\n0 1\n", { inline_w7(4, 2, 1), "PNG " + at("rgb.png") + "\n" }), "Depth mismatch reading .seq" },
        { seq("2 2 4 1\n0 1\n", { inline_w7(4, 2, 1) }), "EOF while reading .seq" },
        { seq("2 2 4 1\n0 1\n", { inline_w7(4, 2, 1), "GIF x\n" }), "Error reading .seq frame 1" },
        { seq("1 1 4 1\n0\n", { "PNG " + at("none.png") + "\n" }), "Can't read " + at("none.png") },
        { seq("1 1 4 1\n0\n", { "W7\n4 2\n\1\1" }), "Error reading .seq frame 0" },
        { seq("2 1 0 1\n0 0\n", { inline_w7(4, 2, 1) }), "Bad counts in .seq file " + path("bad.seq") },
        { seq("2 1 4 1\n0 1\n", { inline_w7(4, 2, 1) }), "Bad image index in .seq file " + path("bad.seq") },
        { seq("2 0 4 1\n", {}), "" },
        { seq("3 1 4 1\n0 0", {}), "" },
        { "ANIM1 1 1\n", "" },
    };
    for (auto& c : cases) {
        ASSERT_TRUE(write_file(path("bad.seq"), c.file));
        // The marker line stands for "nothing printed": if the refusal is silent, it is still the
        // last line on the console.
        console_print("-");
        EXPECT_EQ(load_texture(path("bad.seq").c_str()), 0u) << c.message;
        EXPECT_EQ(console_line_back(1), c.message.empty() ? std::string("-") : c.message);
        // Frames read before the error must not leave a half-made animation or a texture behind,
        // whichever frame failed.
        EXPECT_EQ(animation_list.count, 0);
        EXPECT_EQ(texture_list.count, 0);
    }
}

} // namespace

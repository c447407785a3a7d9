// Texture upload through the recording GL table: levels, offsets, wrapping,
// the filter fallback, compression, border colours; and the level reduction
// of texture files.
#include "core/alloc.h"
#include "core/console.h"
#include "render/command_queue.h"
#include "render/image_pyramid.h"
#include "render/texture_upload.h"
#include "tests/render/image_fixtures.h"
#include "tests/render/texture_test_gl.h"

#include <gtest/gtest.h>

#include <cstring>

#ifndef GL_CLAMP
#define GL_CLAMP 0x2900
#endif

namespace {

class TextureUpload : public ::testing::Test {
protected:
    gl_recorder rec;
    void SetUp() override { start_texture_recorder(rec); }
    void TearDown() override
    {
        qzglPlayQueue();
        gl_info.es = 0;
        gl_info.major = 4;
    }

    struct level {
        int level, internal_format, width, height;
        uintptr_t data;
    };
    std::vector<level> levels() const
    {
        std::vector<level> out;
        // Positions follow glTexImage2D: 0 is the target, and 5 to 7 (border, format, type) are
        // skipped. The recorder holds arguments as doubles, which are exact for whole numbers up
        // to 2^53.
        for (const gl_call& c : rec.named("TexImage2D"))
            out.push_back({ int(c.args[1]), int(c.args[2]), int(c.args[3]), int(c.args[4]), uintptr_t(c.args[8]) });
        return out;
    }
    // Value of the last TexParameterf call for `name`.
    double parameter(GLenum name) const
    {
        // -1 means the parameter was not set. The last call has to win because a clamped axis is
        // set twice, first to GL_CLAMP and then to GL_CLAMP_TO_EDGE.
        double value = -1;
        for (const gl_call& c : rec.named("TexParameterf"))
            if (c.args[1] == name)
                value = c.args[2];
        return value;
    }
    // The uploaded top level's size, as the registry's path chose it.
    std::pair<int, int> top_size() const
    {
        std::vector<level> l = levels();
        return l.empty() ? std::pair{ -1, -1 } : std::pair{ l[0].width, l[0].height };
    }
};

TEST_F(TextureUpload, EveryLevelIsReadFromItsOwnPlace)
{
    std::vector<uint8_t> p = pyramid_of(noise_image(256, 64, 3), 256, 64, 3);
    texture_memory_bytes = 0;
    texture_id t = upload_texture(p.data(), 256, 64, 3, 0);
    EXPECT_NE(t, 0u);
    std::vector<level> l = levels();
    // Halving goes on until both sides are 1, and a side that reaches 1 stays there: 256 x 64 is 4
    // x 1 at level 6 and needs two more levels, 2 x 1 and 1 x 1.
    ASSERT_EQ(l.size(), 9u);
    const int sizes[9][2] = { { 256, 64 }, { 128, 32 }, { 64, 16 }, { 32, 8 }, { 16, 4 },
                              { 8, 2 },    { 4, 1 },    { 2, 1 },   { 1, 1 } };
    uintptr_t offset = 0;
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(l[i].level, i);
        EXPECT_EQ(l[i].width, sizes[i][0]);
        EXPECT_EQ(l[i].height, sizes[i][1]);
        EXPECT_EQ(l[i].internal_format, GL_RGB);
        EXPECT_EQ(l[i].data, reinterpret_cast<uintptr_t>(p.data()) + offset) << "level " << i;
        // Levels lie back to back without padding: level 1 starts at 3 x 256 x 64 = 49152 and
        // level 2 at 49152 + 3 x 128 x 32 = 61440.
        offset += 3u * sizes[i][0] * sizes[i][1];
    }
    EXPECT_EQ(texture_memory_bytes, p.size());
    qzglPlayQueue();
    auto binds = rec.named("BindTexture");
    ASSERT_EQ(binds.size(), 2u);
    EXPECT_EQ(binds[0].args[1], t);
    EXPECT_EQ(binds[1].args[1], 0) << "the texture is unbound at the end";
}

TEST_F(TextureUpload, WrappingAndFilters)
{
    // 16 x 8 has five levels (16, 8, 4, 2, 1 on the long side). With upload_top_level just one is
    // sent, and the filter must then be one without mipmaps, since GL treats a texture with
    // missing levels as incomplete under a mipmap filter.
    struct {
        int flags;
        double wrap_s, wrap_t, min_filter;
        size_t levels;
    } cases[] = {
        { 0, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_LINEAR_MIPMAP_LINEAR, 5 },
        { upload_repeat_s, GL_REPEAT, GL_CLAMP_TO_EDGE, GL_LINEAR_MIPMAP_LINEAR, 5 },
        { upload_repeat_t, GL_CLAMP_TO_EDGE, GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, 5 },
        { upload_repeat_s | upload_repeat_t | upload_top_level, GL_REPEAT, GL_REPEAT, GL_LINEAR, 1 },
        { upload_top_level, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_LINEAR, 1 },
    };
    std::vector<uint8_t> p = pyramid_of(noise_image(16, 8, 4), 16, 8, 4);
    for (auto c : cases) {
        rec.clear();
        upload_texture(p.data(), 16, 8, 4, c.flags);
        EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), c.wrap_s) << c.flags;
        EXPECT_EQ(parameter(GL_TEXTURE_WRAP_T), c.wrap_t) << c.flags;
        EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), c.min_filter) << c.flags;
        EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR) << c.flags;
        EXPECT_EQ(levels().size(), c.levels) << c.flags;
        // The fixed-function clamp is asked for first on every clamped axis.
        auto wraps = rec.named("TexParameterf");
        EXPECT_EQ(wraps[0].args[2], c.flags & upload_repeat_s ? GL_REPEAT : GL_CLAMP);
        EXPECT_EQ(wraps[1].args[2], c.flags & upload_repeat_t ? GL_REPEAT : GL_CLAMP);
    }
}

TEST_F(TextureUpload, RefusedEdgeClampFallsBackToNearestFilters)
{
    std::vector<uint8_t> p = pyramid_of(noise_image(4, 4, 3), 4, 4, 3);
    // Two errors left by the fixed-function clamps are drained; the edge
    // clamp's own error then decides the filter.
    texture_script.errors = { GL_INVALID_ENUM, GL_INVALID_ENUM, GL_NO_ERROR, GL_INVALID_ENUM };
    upload_texture(p.data(), 4, 4, 3, 0);
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
    // The script is used up exactly: two errors and the GL_NO_ERROR that ends the draining, then
    // the error of the edge clamp. Another number of calls would mean the answers were matched to
    // the wrong step.
    EXPECT_EQ(rec.count("GetError"), 4u);
    rec.clear();
    texture_script.errors = { GL_NO_ERROR, GL_INVALID_ENUM };
    upload_texture(p.data(), 4, 4, 3, upload_top_level);
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
}

TEST_F(TextureUpload, CompressedSizesOnlyForLevelsTheDriverCompressed)
{
    std::vector<uint8_t> p = pyramid_of(noise_image(8, 8, 4), 8, 8, 4);
    texture_memory_bytes = 0;
    texture_script.compressed = 1;
    texture_script.compressed_size = 16;
    upload_texture(p.data(), 8, 8, 4, upload_compressed);
    EXPECT_EQ(levels()[0].internal_format, GL_COMPRESSED_RGBA);
    // 8 x 8 has four levels (8, 4, 2, 1), each reported as 16 bytes, which makes 64.
    EXPECT_EQ(texture_memory_bytes, 4u * 16);

    rec.clear();
    texture_memory_bytes = 0;
    texture_script.compressed = 0;
    // compressed_size is still 16, so using it by mistake would give 64 in place of the 340 bytes
    // of p.
    upload_texture(p.data(), 8, 8, 4, upload_compressed);
    EXPECT_EQ(texture_memory_bytes, p.size()) << "a level left uncompressed counts its own bytes";
    // GL answers the compressed size query with an error for a level that is not compressed, so it
    // must not be sent.
    for (const gl_call& c : rec.named("GetTexLevelParameteriv"))
        EXPECT_NE(c.args[2], GL_TEXTURE_COMPRESSED_IMAGE_SIZE);

    // No compression is asked for on ES or on GL 1.x.
    for (auto [es, major] : { std::pair{ 1, 3 }, std::pair{ 0, 1 } }) {
        rec.clear();
        gl_info.es = es;
        gl_info.major = major;
        // The four-channel pyramid serves as three-channel data: 3 x 85 = 255 bytes are needed and
        // p has 340. Pixel values are not checked here.
        upload_texture(p.data(), 8, 8, 3, upload_compressed);
        EXPECT_EQ(levels()[0].internal_format, GL_RGB);
        EXPECT_EQ(rec.count("GetTexLevelParameteriv"), 0u);
    }
}

TEST_F(TextureUpload, BorderColourIsTheCommonestEdgeClass)
{
    auto border = [&](const std::vector<uint8_t>& image, int w, int h, int channels) {
        rec.clear();
        std::vector<uint8_t> p = pyramid_of(image, w, h, channels);
        upload_texture(p.data(), w, h, channels, 0);
        auto calls = rec.named("TexParameterfv");
        EXPECT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args[1], GL_TEXTURE_BORDER_COLOR);
        return calls[0].values;
    };
    // Alpha is 0 in both cases. Three channels take the colour of the edges, while with four
    // channels even opaque white gives 0, 0, 0, 0.
    EXPECT_EQ(border(std::vector<uint8_t>(4 * 4 * 3, 255), 4, 4, 3), (std::vector<float>{ 1, 1, 1, 0 }));
    EXPECT_EQ(border(std::vector<uint8_t>(4 * 4 * 4, 255), 4, 4, 4), (std::vector<float>{ 0, 0, 0, 0 }));

    // 3 x 3: a grey frame around a red centre; the centre is not an edge.
    std::vector<uint8_t> framed(27, 128);
    framed[12] = 255;
    framed[13] = framed[14] = 0;
    // Colours come out in sevenths and are cut down, not rounded: 128 x 7 / 255 is about 3.51 and
    // gives 3 / 7.
    EXPECT_EQ(border(framed, 3, 3, 3), (std::vector<float>{ 3 / 7.0f, 3 / 7.0f, 3 / 7.0f, 0 }));

    // Red left column, blue right column: 4 counts each; blue is the outer
    // scan, so the class with blue index 0 (red) is met first.
    const std::vector<uint8_t> split = { 255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 255 };
    EXPECT_EQ(border(split, 2, 2, 3), (std::vector<float>{ 1, 0, 0, 0 }));
    // A one-pixel-high image counts its row twice and each end column once:
    // green 2 + 2 + 1 beats red 2 + 1.
    const std::vector<uint8_t> row = { 0, 255, 0, 0, 255, 0, 255, 0, 0 };
    EXPECT_EQ(border(row, 3, 1, 3), (std::vector<float>{ 0, 1, 0, 0 }));
}

TEST_F(TextureUpload, ReductionBySettingStopsAt128)
{
    // Each step halves both sides, and reduction ends once either side is 128: 256 x 512 by 2
    // stops after one step at 128 x 256, and 512 x 128 is not reduced at all.
    struct {
        int w, h, reduction, want_w, want_h;
    } cases[] = {
        { 512, 512, 1, 256, 256 }, { 512, 512, 10, 128, 128 }, { 512, 128, 3, 512, 128 },
        { 256, 512, 2, 128, 256 }, { 512, 512, 0, 512, 512 },  { 16, 16, 0, 16, 16 },
    };
    for (auto c : cases) {
        rec.clear();
        // This noise is not predicted by its next level, so the dropping of levels tested below
        // does not change these sizes.
        std::vector<uint8_t> p = pyramid_of(noise_image(c.w, c.h, 3), c.w, c.h, 3);
        reduce_and_upload_texture(p.data(), c.w, c.h, 3, c.reduction, 0, nullptr);
        EXPECT_EQ(top_size(), (std::pair{ c.want_w, c.want_h })) << c.w << "x" << c.h << " by " << c.reduction;
    }
}

TEST_F(TextureUpload, LevelsThatTheNextLevelPredictsAreDropped)
{
    // One colour: every level down to 32 x 32 is predicted exactly.
    std::vector<uint8_t> uniform(256 * 256 * 3, 90);
    std::vector<uint8_t> p = pyramid_of(uniform, 256, 256, 3);
    reduce_and_upload_texture(p.data(), 256, 256, 3, 0, 0, "flat.png");
    EXPECT_EQ(top_size(), (std::pair{ 16, 16 }));
    EXPECT_STREQ(console_line_back(1), "flat.png reduced to 16x16 (originally 256x256)");
    // The sum is the pixels of the four dropped levels, 256, 128, 64 and 32 squared: 87040 pixels,
    // or 261120 bytes.
    EXPECT_EQ(levels()[0].data, reinterpret_cast<uintptr_t>(p.data()) + 3 * (65536 + 16384 + 4096 + 1024))
        << "the upload starts at the 16 x 16 level inside the caller's pyramid";

    // A 16 x 16 texture is never reduced.
    rec.clear();
    std::vector<uint8_t> small = pyramid_of(std::vector<uint8_t>(16 * 16 * 4, 7), 16, 16, 4);
    reduce_and_upload_texture(small.data(), 16, 16, 4, 5, 0, "small.png");
    EXPECT_EQ(top_size(), (std::pair{ 16, 16 }));
}

TEST_F(TextureUpload, BilinearUpsamplingOfTheNextLevelIsDropped)
{
    // Level 1 is a smooth 16 x 16 picture; level 0 is its bilinear upsampling
    // with the weights of the prediction.
    const int n = 16;
    std::vector<uint8_t> next = noise_image(n, n, 3, 3);
    std::vector<uint8_t> p(image_pyramid_size(32, 32, 3));
    memcpy(p.data() + 32 * 32 * 3, next.data(), next.size());
    // Levels below 16 x 16 are built from next itself. Deriving level 1 from level 0 by averaging
    // could alter it, and level 0 would no longer be its upsampling.
    build_mips(p.data() + 32 * 32 * 3, n, n, 3);
    auto at = [&](int r, int c, int ch) { return int(next[(r * n + c) * 3 + ch]); };
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            int u = (x + 1) >> 1, v = (y + 1) >> 1;
            int c0 = std::max(u - 1, 0), c1 = std::min(u, n - 1), r0 = std::max(v - 1, 0), r1 = std::min(v, n - 1);
            // nc and nr are the near texel, x >> 1 and y >> 1; fc and fr are the neighbour on the
            // other side. x = 5 gives near 2 and far 3, x = 4 gives near 2 and far 1. At the
            // borders the clamps make both the same: x = 0 gives 0 and 0, x = 31 gives 15 and 15.
            int nc = x & 1 ? c0 : c1, fc = x & 1 ? c1 : c0, nr = y & 1 ? r0 : r1, fr = y & 1 ? r1 : r0;
            for (int ch = 0; ch < 3; ch++) {
                // Each pass weighs near 3 and far 1 and truncates: 100 and 50 give 350 >> 2 = 87.
                int a = (3 * at(nr, nc, ch) + at(nr, fc, ch)) >> 2, b = (3 * at(fr, nc, ch) + at(fr, fc, ch)) >> 2;
                p[(y * 32 + x) * 3 + ch] = static_cast<uint8_t>((3 * a + b) >> 2);
            }
        }
    EXPECT_EQ(level_predicted_by_next(p.data(), 32, 32, 3), 1);
    reduce_and_upload_texture(p.data(), 32, 32, 3, 0, 0, "smooth.png");
    EXPECT_EQ(top_size(), (std::pair{ 16, 16 }));
    EXPECT_STREQ(console_line_back(1), "smooth.png reduced to 16x16 (originally 32x32)");

    // Off by 5 in one channel of one pixel: the level carries detail.
    p[(7 * 32 + 9) * 3 + 1] = static_cast<uint8_t>(p[(7 * 32 + 9) * 3 + 1] < 128 ? p[(7 * 32 + 9) * 3 + 1] + 5
                                                                                 : p[(7 * 32 + 9) * 3 + 1] - 5);
    // The change goes up below 128 and down otherwise, so the byte cannot wrap. Level 1 is
    // untouched, so its prediction is the same and this one byte, at offset 700, decides the
    // answer.
    EXPECT_EQ(level_predicted_by_next(p.data(), 32, 32, 3), 0);
    rec.clear();
    reduce_and_upload_texture(p.data(), 32, 32, 3, 0, 0, "smooth.png");
    EXPECT_EQ(top_size(), (std::pair{ 32, 32 }));
}

TEST_F(TextureUpload, NonPowerOfTwoSidesAreResampledDown)
{
    std::vector<uint8_t> p = pyramid_of(noise_image(64, 48, 3), 64, 48, 3);
    std::vector<uint8_t> before = p;
    reduce_and_upload_texture(p.data(), 64, 48, 3, 0, 0, nullptr);
    // The width drops to 32 as well, although 64 is a power of two; fit_image_to_budget keeps it
    // at 64 below.
    EXPECT_EQ(top_size(), (std::pair{ 32, 32 }));
    EXPECT_EQ(p, before) << "the caller's pyramid is left alone";

    // fit_image_to_budget keeps the largest power of two not above a side.
    uint8_t* q = static_cast<uint8_t*>(xmalloc(static_cast<uint32_t>(p.size())));
    memcpy(q, p.data(), p.size());
    int32_t w = 64, h = 48;
    // The function may put another block in q, which is why it takes the pointer's address and why
    // q comes from xmalloc rather than from a vector.
    fit_image_to_budget(&q, &w, &h, 3, 262144, 0);
    EXPECT_EQ(w, 64);
    // With the width unchanged whole rows can be compared: 5 x 48 / 32 is 7.5, cut down to old row
    // 7.
    EXPECT_EQ(h, 32);
    // Nearest sampling: new row j comes from old row j x 48 / 32.
    EXPECT_EQ(0, memcmp(q + 5 * 64 * 3, p.data() + (5 * 48 / 32) * 64 * 3, 64 * 3));
    checked_free(q);
}

TEST_F(TextureUpload, BudgetTrimsLargeAnimationImagesOnly)
{
    // 512 x 512 is 262144 pixels, just the budget of the first row. A drop of 1 takes a level even
    // when the budget is ample.
    struct {
        int w, h;
        int64_t budget;
        int drop, want_w, want_h;
    } cases[] = {
        { 1024, 1024, 262144, 0, 512, 512 },
        { 256, 32, 1, 0, 256, 32 },  // 8192 pixels is never trimmed
        { 256, 256, 1 << 30, 1, 128, 128 },
        { 256, 256, 1 << 30, 0, 256, 256 },
    };
    for (auto c : cases) {
        std::vector<uint8_t> p = pyramid_of(noise_image(c.w, c.h, 4), c.w, c.h, 4);
        uint8_t* q = static_cast<uint8_t*>(xmalloc(static_cast<uint32_t>(p.size())));
        memcpy(q, p.data(), p.size());
        uint8_t* original = q;
        int32_t w = c.w, h = c.h;
        fit_image_to_budget(&q, &w, &h, 4, c.budget, c.drop);
        EXPECT_EQ(w, c.want_w);
        EXPECT_EQ(h, c.want_h);
        if (w == c.w) {
            EXPECT_EQ(q, original) << "nothing changed, nothing replaced";
        } else {
            // One level was removed in each trimmed case, so the kept data begins right after
            // level 0, 262144 bytes in for 256 x 256 x 4.
            EXPECT_EQ(0, memcmp(q, p.data() + size_t(c.w) * c.h * 4, image_pyramid_size(w, h, 4)))
                << "the kept levels are the lower levels as they were";
        }
        checked_free(q);
    }
}

} // namespace

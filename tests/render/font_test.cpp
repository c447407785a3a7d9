// Bitmap fonts: cutting cells from marker dots, escapes and colours, the
// text layout with tabs and lines, widths, and what the drawing routines put
// into the vertex batch.
#include "render/font.h"
#include "render/font_text.h"

#include "render/command_queue.h"
#include "render/shader_programs.h"
#include "tests/render/gl_recorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct rgba_image {
    int32_t width, height;
    std::vector<uint8_t> pixels;
    rgba_image(int32_t w, int32_t h) : width(w), height(h), pixels(4 * w * h, 0) {}
    uint8_t* at(int32_t x, int32_t y) { return pixels.data() + 4 * (y * width + x); }
    void set(int32_t x, int32_t y, uint32_t rgba)
    {
        const uint8_t v[4] = { uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba) };
        memcpy(at(x, y), v, 4);
    }
    uint32_t get(int32_t x, int32_t y)
    {
        uint8_t* p = at(x, y);
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
};

const uint32_t marker = 0xff0000ff, clear_white = 0xffffff00, ink = 0x102030ff;

// Band 0 (rows 0..19): boundaries at x = 10 and 25; band 1 (rows 20..29): a
// boundary at 15.
rgba_image two_band_image()
{
    rgba_image image(40, 30);
    for (int32_t x : { 0, 10, 25 })
        image.set(x, 0, marker);
    for (int32_t x : { 0, 15 })
        image.set(x, 20, marker);
    image.set(5, 5, marker); // marker colour inside a cell is glyph colour
    image.set(3, 0, ink);
    return image;
}

TEST(FontCutting, CellsFromMarkerDotsInBandOrderThenRestart)
{
    rgba_image image = two_band_image();
    font f;
    ASSERT_EQ(cut_font_cells(&f, image.pixels.data(), image.width, image.height, "abcd"), 1);
    struct expected_cell {
        unsigned char c;
        float rect[4];
        float advance;
    } cells[] = {
        { 'a', { 0, 0, 10 / 40.0f, 20 / 30.0f }, 0.5f },
        { 'b', { 10 / 40.0f, 0, 25 / 40.0f, 20 / 30.0f }, 0.75f },
        { 'c', { 0, 20 / 30.0f, 15 / 40.0f, 1 }, 1.5f },
        { 'd', { 0, 0, 10 / 40.0f, 20 / 30.0f }, 0.5f }, // the hand-out started again
    };
    for (const expected_cell& e : cells) {
        for (int k = 0; k < 4; k++)
            EXPECT_FLOAT_EQ(f.rectangles[e.c][k], e.rect[k]) << e.c << " " << k;
        EXPECT_FLOAT_EQ(f.advances[e.c], e.advance) << e.c;
    }
    EXPECT_FLOAT_EQ(f.advances['e'], 2.0f / 3.0f) << "no cell: the default advance";
    EXPECT_FLOAT_EQ(f.rectangles['e'][2], 0);
    EXPECT_FLOAT_EQ(f.advances[' '], 2.0f / 3.0f) << "the advance of '-', which has no cell";
    EXPECT_EQ(f.width, 40);
    EXPECT_EQ(f.height, 30);
    // Markers on the bands' top rows are gone; everything else is kept.
    for (auto [x, y] : { std::pair{ 0, 0 }, { 10, 0 }, { 25, 0 }, { 0, 20 }, { 15, 20 } })
        EXPECT_EQ(image.get(x, y), clear_white) << x << "," << y;
    EXPECT_EQ(image.get(5, 5), marker);
    EXPECT_EQ(image.get(3, 0), ink);
}

TEST(FontCutting, SpaceTakesTheAdvanceOfTheDash)
{
    rgba_image image = two_band_image();
    font f;
    ASSERT_EQ(cut_font_cells(&f, image.pixels.data(), image.width, image.height, " a-"), 1);
    EXPECT_FLOAT_EQ(f.advances['-'], 1.5f);
    EXPECT_FLOAT_EQ(f.advances[' '], 1.5f) << "whatever the image holds for the space";
}

TEST(FontCutting, AnImageWithoutCellsIsRefused)
{
    rgba_image image(16, 8); // one band, no boundary
    image.set(0, 0, marker);
    font f;
    EXPECT_EQ(cut_font_cells(&f, image.pixels.data(), image.width, image.height, main_font_characters), 0);
    EXPECT_FLOAT_EQ(f.advances['A'], 2.0f / 3.0f);
    EXPECT_EQ(f.pixels, nullptr);
    EXPECT_EQ(strlen(main_font_characters), 94u);
    for (int i = 0; i < 94; i++)
        ASSERT_EQ(main_font_characters[i], 33 + i);
}

TEST(TextEscapes, ColoursFromParameters)
{
    const float caller[4] = { 0.9f, 0.5f, 0.2f, 1 };
    struct escape_case {
        const char* sequence;
        int32_t start_flags;
        float rgb[3];
    } cases[] = {
        { "\x1b[31m", 16, { 0.75f, 0, 0 } },
        { "\x1b[31m", 48, { 0.9f, 0.5f, 0.2f } },       // ignored in the shadow pass
        { "\x1b[41m", 48, { 0.75f, 0, 0 } },
        { "\x1b[41m", 16, { 0.9f, 0.5f, 0.2f } },       // ignored in the text pass
        { "\x1b[1;31m", 16, { 1, 0, 0 } },
        { "\x1b[31;1m", 16, { 1, 0, 0 } },
        { "\x1b[1m", 16, { 1, 0.75f, 0.45f } },
        { "\x1b[1;22m", 16, { 0.9f, 0.5f, 0.2f } },
        { "\x1b[m", 16 | 8 | 1, { 0.9f, 0.5f, 0.2f } },  // restores the caller's colour
        { "\x1b[0m", 8 | 1, { 0.9f, 0.5f, 0.2f } },
        { "\x1b[5m", 1, { 0.75f, 0, 0 } },              // changes nothing
        { "\x1b[31x", 16, { 0.9f, 0.5f, 0.2f } },       // not an 'm' sequence
        { "\x1b(31m", 16, { 0.9f, 0.5f, 0.2f } },       // no '['
        { "\x1b[32;?;31m", 16, { 0, 0.75f, 0 } },        // reading stops at ?
        { "\x1b[1;37m", 16, { 1, 1, 1 } },
    };
    for (const escape_case& c : cases) {
        int32_t flags = c.start_flags;
        const char* end = skip_escape_sequence(c.sequence);
        EXPECT_EQ(end, c.sequence + strlen(c.sequence)) << c.sequence + 1;
        parse_colour_escape(c.sequence, end, &flags);
        float out[4];
        glyph_colour(flags, caller, out);
        for (int k = 0; k < 3; k++)
            EXPECT_FLOAT_EQ(out[k], c.rgb[k]) << c.sequence + 1 << " from " << c.start_flags << " channel " << k;
        EXPECT_FLOAT_EQ(out[3], 1);
    }
    // A sequence ends at the first byte in '@'..'~', or at the end.
    const char* text = "\x1b[12;3Hrest";
    EXPECT_STREQ(skip_escape_sequence(text), "rest");
    EXPECT_STREQ(skip_escape_sequence("\x1b[12"), "");
    EXPECT_STREQ(skip_escape_sequence("\x1b" "Ax"), "x");
}

// A main font with a texture: 'a' advance 0.5, 'b' 0.75, 'c' 1, space 0.5.
class Text : public ::testing::Test {
protected:
    gl_recorder rec;
    void SetUp() override
    {
        start_recorded_layer(rec);
        clear_font(&main_font);
        main_font.texture = 77;
        main_font.advances['a'] = 0.5f;
        main_font.advances['b'] = 0.75f;
        main_font.advances['c'] = 1;
        main_font.advances[' '] = 0.5f;
        const float rect_b[4] = { 0.25f, 0.5f, 0.75f, 1 };
        memcpy(main_font.rectangles['b'], rect_b, sizeof rect_b);
    }
    void TearDown() override
    {
        qzglPlayQueue();
        clear_font(&main_font);
    }

    // The quads drawn, as their first corners (x, y + 1) and colours.
    struct quad {
        float x, y_top, width;
        float colour[4];
        float s0, t0, s1, t1;
    };
    std::vector<quad> quads()
    {
        qzglPlayQueue();
        std::vector<quad> out;
        for (const recorded_draw& d : rec.draws)
            for (size_t i = 0; i + 6 <= d.vertices.size(); i += 6) {
                // Quads become the triangles (0, 1, 3) and (3, 1, 2).
                const batch_vertex& top_left = d.vertices[i];
                const batch_vertex& bottom_left = d.vertices[i + 1];
                const batch_vertex& top_right = d.vertices[i + 2];
                const batch_vertex& bottom_right = d.vertices[i + 5];
                quad q{ top_left.position[0], top_left.position[1], top_right.position[0] - top_left.position[0],
                        {}, top_left.texcoord[0], top_left.texcoord[1], bottom_right.texcoord[0],
                        bottom_right.texcoord[1] };
                EXPECT_FLOAT_EQ(bottom_left.position[1], top_left.position[1] - 1);
                memcpy(q.colour, top_left.color, sizeof q.colour);
                out.push_back(q);
            }
        return out;
    }

    // Matrix pushes and pops waiting in the queue.
    std::pair<int, int> queued_push_pop()
    {
        const uint32_t* words = command_queue_contents();
        int pushes = 0, pops = 0;
        for (uint32_t i = 0; i < command_queue_used(); i += command_length(words[i])) {
            pushes += words[i] == op_push_matrix;
            pops += words[i] == op_pop_matrix;
        }
        return { pushes, pops };
    }
};

TEST_F(Text, WidthsOfLinesTabsAndEscapes)
{
    struct width_case {
        const char* text;
        float width;
    } cases[] = {
        { "", 0 },
        { "ab", 1.25f },
        { "ab\ncab", 2.25f },       // the wider second line
        { "cab\nab", 2.25f },
        { "a\tb", 4.75f },          // b at 8 spaces
        { "aaaaaaaa\tb", 8.75f },   // a tab at exactly 8 spaces goes on to 16 x 0.5
        { "a\t", 4 },               // a text ending in a tab counts it
        { "ab\rc", 1.25f },
        { "\x1b[31ma\x1b[1m\x1b[0mb", 1.25f },
        { " ", 0.5f },
        { "\x01", 2.0f / 3.0f },     // control bytes have the default advance
        { "\xe9", 2.0f / 3.0f },
    };
    for (const width_case& c : cases)
        EXPECT_FLOAT_EQ(text_width(c.text), c.width) << c.text;
}

TEST_F(Text, GlyphQuadsWithTheirTextureCornersAndPenMoves)
{
    qzglMatrixMode(GL_MODELVIEW);
    rec.clear();
    draw_text(0.1f, 0.2f, 0.3f, 0.4f, "b\tb\nab");
    std::vector<quad> q = quads();
    ASSERT_EQ(q.size(), 4u);
    EXPECT_FLOAT_EQ(q[0].x, 0);
    EXPECT_FLOAT_EQ(q[0].y_top, 1);
    EXPECT_FLOAT_EQ(q[0].width, 0.75f);
    EXPECT_FLOAT_EQ(q[0].s0, 0.25f);
    EXPECT_FLOAT_EQ(q[0].t0, 0.5f);
    EXPECT_FLOAT_EQ(q[0].s1, 0.75f);
    EXPECT_FLOAT_EQ(q[0].t1, 1);
    EXPECT_FLOAT_EQ(q[1].x, 4);
    EXPECT_FLOAT_EQ(q[2].x, 0);
    EXPECT_FLOAT_EQ(q[2].y_top, 0) << "the second line lies one unit lower";
    EXPECT_FLOAT_EQ(q[3].x, 0.5f);
    EXPECT_FLOAT_EQ(q[0].colour[3], 0.4f);
    EXPECT_EQ(rec.named("BindTexture").back().args[1], 77);
    EXPECT_EQ(current_program_slot(), slot_unlit);
}

TEST_F(Text, ShadowedTextColoursEachPassByItsOwnEscapes)
{
    rec.clear();
    draw_text_shadowed(0.9f, 0.5f, 0.2f, 1, "a\x1b[31m" "a\x1b[41m" "a");
    std::vector<quad> q = quads();
    ASSERT_EQ(q.size(), 6u);
    // The shadow pass: half alpha, black, red after 41.
    EXPECT_FLOAT_EQ(q[0].colour[3], 0.5f);
    EXPECT_FLOAT_EQ(q[1].colour[0], 0);
    EXPECT_FLOAT_EQ(q[2].colour[0], 0.75f);
    // The text pass: the caller's colour, red after 31, still red after 41.
    EXPECT_FLOAT_EQ(q[3].colour[0], 0.9f);
    EXPECT_FLOAT_EQ(q[4].colour[0], 0.75f);
    EXPECT_FLOAT_EQ(q[4].colour[1], 0);
    EXPECT_FLOAT_EQ(q[5].colour[0], 0.75f);
}

TEST_F(Text, WhiteSpaceDrawsNothingButShadowedTextStillMovesTheMatrix)
{
    qzglPlayQueue();
    rec.clear();
    for (const char* text : { "", " ", "\t\n \r" })
        draw_text(1, 1, 1, 1, text);
    EXPECT_EQ(queued_push_pop(), (std::pair<int, int>{ 0, 0 }));
    draw_text_shadowed(1, 1, 1, 1, " \t");
    EXPECT_EQ(queued_push_pop(), (std::pair<int, int>{ 1, 1 }));
    EXPECT_TRUE(quads().empty());

    // No texture: nothing is drawn, whatever the text.
    main_font.texture = 0;
    draw_text(1, 1, 1, 1, "ab");
    EXPECT_TRUE(quads().empty());
}

TEST_F(Text, CentredAndRightAlignedTextIsMovedByItsWidth)
{
    // The x translation of the modelview matrix each draw was made with.
    auto draw_offsets = [&] {
        qzglPlayQueue();
        std::vector<float> offsets;
        float x = 0;
        for (const gl_call& c : rec.calls) {
            if (c.name == "UniformMatrix4fv") {
                for (const auto& [key, location] : rec.locations_given)
                    if (location == c.args[0] && key.second == "u_modelview")
                        x = c.values[12];
            } else if (c.name == "DrawRangeElements") {
                offsets.push_back(x);
            }
        }
        rec.clear();
        return offsets;
    };
    draw_text_centred(1, 1, 1, 1, 1, 5, "ab"); // width 1.25: moved by 1 + 2.75 / 2
    std::vector<float> centred = draw_offsets();
    ASSERT_EQ(centred.size(), 1u);
    EXPECT_FLOAT_EQ(centred[0], 1 + 2.75f / 2);
    draw_text_right_shadowed(1, 1, 1, 1, 3, "ab"); // ends at 3
    std::vector<float> right = draw_offsets();
    ASSERT_EQ(right.size(), 2u);
    EXPECT_FLOAT_EQ(right[0], 3 - 1.25f + 1.0f / 16) << "the shadow";
    EXPECT_FLOAT_EQ(right[1], 3 - 1.25f);
}

} // namespace

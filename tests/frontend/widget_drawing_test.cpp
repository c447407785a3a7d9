// The kit's boxes and items on a real GL context (Mesa through SDL's
// offscreen driver), read back pixel by pixel.
#include "tests/render/real_context.h"
#include "frontend/widgets.h"

#include "platform/display.h"
#include "render/command_queue.h"
#include "render/font.h"
#include "render/font_text.h"
#include "render/gl_direct.h"
#include "render/gl_init.h"
#include "render/image_pyramid.h"
#include "render/image_readers.h"
#include "render/shader_programs.h"
#include "render/texture_upload.h"
#include "render/vertex_batch.h"
#include "core/alloc.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int size = 64;

class BoxDrawing : public ::testing::Test {
protected:
    display* d = nullptr;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(open_real_context(&d, "Velmoor widget test", size, gl_profile_core));
        ASSERT_NO_FATAL_FAILURE(start_flat_drawing(size));
    }

    void TearDown() override
    {
        if (!d)
            return;
        qzglPlayQueue();
        delete_programs();
        end_frame(d);
        close_gl_display(d);
    }

    int red_at(int x, int y)
    {
        std::vector<uint8_t> pixels(size * size * 4);
        qzglReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels[(y * size + x) * 4];
    }
};

TEST_F(BoxDrawing, FramedBoxBorderShowsAtTwiceTheCoverage)
{
    // 8 pixels per unit: the border is one pixel wide.
    qzglScalef(8, 8, 1);
    rgba white_half = {1, 1, 1, 0.5f};
    draw_framed_box(&white_half, 2, 6, 6, 2);
    EXPECT_NEAR(red_at(32, 32), 128, 3);  // inside: one blended quad
    EXPECT_NEAR(red_at(15, 32), 191, 3);  // left border: two
    EXPECT_NEAR(red_at(48, 32), 191, 3);  // right border
    EXPECT_NEAR(red_at(32, 48), 191, 3);  // top border
    EXPECT_NEAR(red_at(32, 15), 191, 3);  // bottom border
    EXPECT_EQ(red_at(10, 32), 0);         // outside
    EXPECT_EQ(red_at(32, 52), 0);
}

TEST_F(BoxDrawing, FilledRectBlendsOverWhatIsThere)
{
    draw_filled_rect(1, 1, 1, 1, 0, 0, 32, 64);
    draw_filled_rect(0, 0, 0, 0.25f, 16, 0, 48, 64);
    EXPECT_EQ(red_at(8, 8), 255);
    EXPECT_NEAR(red_at(24, 8), 191, 3);
    EXPECT_EQ(red_at(40, 8), 0);
    EXPECT_EQ(red_at(56, 8), 0);
}

// ---- Items ----

// A main font whose every glyph is a solid block half a unit wide, so where
// each character lands can be read off the pixels exactly.
void use_block_font()
{
    clear_font(&main_font);
    main_font.texture = white_texture;
    for (int c = 32; c < 127; c++) {
        const float whole[4] = {0, 0, 1, 1};
        memcpy(main_font.rectangles[c], whole, sizeof whole);
        main_font.advances[c] = 0.5f;
    }
}

// Levels over the white background, as 0..255 in any one channel.
const int white = 255;
const int label_inside = 102, label_border = 41;           // 0, 0, 0, 0.6
const int item_inside = 98, item_border_level = 51;        // 0.12, 0.12, 0.12, 0.7
const int selected_inside = 235, selected_border = 231;    // 0.9, 0.9, 0.9, 0.8
const int label_text = 230;                                 // 0.9 opaque
const int item_text_on_box = 204;                           // 0.9 at 0.8 over the item box
const int selected_text = 0;                                // black

// One unit is 16 pixels and the items' origin is at pixel (16, 256), so every
// edge of a box (in eighths of a unit) falls on a pixel edge.
const int item_size = 512, unit = 16, origin_x = 16, origin_y = 256;
const float middle = 0.5f, top_border = 1.0625f;

class ItemDrawing : public ::testing::Test {
protected:
    display* d = nullptr;
    std::vector<uint8_t> pixels;
    menu_pen pen = {0, 0};
    menu_scale scale = {1, -1};

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(open_real_context(&d, "Velmoor item test", item_size, gl_profile_core));
        ASSERT_NO_FATAL_FAILURE(start_flat_drawing(item_size));
        qzglClearColor(1, 1, 1, 1);
        qzglClear(GL_COLOR_BUFFER_BIT);
        use_block_font();
        typeahead_choice = nullptr;
        typeahead_text[0] = 0;
        qzglTranslatef(origin_x, origin_y, 0);
        qzglScalef(unit, unit, 1);
    }

    void TearDown() override
    {
        clear_font(&main_font);
        if (!d)
            return;
        qzglPlayQueue();
        delete_programs();
        end_frame(d);
        close_gl_display(d);
    }

    void read_back()
    {
        pixels.assign(item_size * item_size * 4, 0);
        qzglReadPixels(0, 0, item_size, item_size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        EXPECT_EQ(qzglGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    int level(int channel, int px, int py) { return pixels[(py * item_size + px) * 4 + channel]; }

    // Every pixel whose centre lies between x0 and x1 (units) on the row at
    // height y has the level in the channel.
    void expect_span(int channel, float x0, float x1, float y, int expected, const char* what)
    {
        const int py = origin_y + (int)(y * unit);
        const int first = origin_x + (int)std::lround(x0 * unit), last = origin_x + (int)std::lround(x1 * unit);
        ASSERT_LT(first, last) << what;
        for (int px = first; px < last; px++)
            ASSERT_NEAR(level(channel, px, py), expected, 2)
                << what << ": pixel " << px << " (x = " << (px - origin_x) / (float)unit << " units) from "
                << x0 << " to " << x1;
    }
};

TEST_F(ItemDrawing, LabelBoxGrowsToItsTextAndPlacesTheTextByAlign)
{
    // Text in red, box in half blue: the green channel tells text (0), box
    // (128), border (64) and background (255) apart.
    struct label_case {
        const char* text;
        float min_width, align;
        float box_right, text_left;
    } cases[] = {
        {"abcd", 6, 0, 6, 0},
        {"abcd", 6, 0.5f, 6, 2},
        {"abcd", 6, 1, 6, 4},
        {"abcdefgh", 2, 0.5f, 4, 0}, // wider than asked: the box follows the text
        {"", 3, 0.5f, 3, 1.5f},
    };
    const rgba red = {1, 0, 0, 1}, half_blue = {0, 0, 1, 0.5f};
    for (const label_case& c : cases) {
        qzglClear(GL_COLOR_BUFFER_BIT);
        draw_menu_label(c.text, &red, &half_blue, c.min_width, c.align);
        read_back();
        const float text_right = c.text_left + 0.5f * strlen(c.text);
        SCOPED_TRACE(std::string(c.text) + " align " + std::to_string(c.align));
        expect_span(1, -2, -0.125f, middle, white, "left of the box");
        expect_span(1, -0.125f, 0, middle, 64, "left border");
        if (c.text_left > 0)
            expect_span(1, 0, c.text_left, middle, 128, "box before the text");
        if (text_right > c.text_left)
            expect_span(1, c.text_left, text_right, middle, 0, "text");
        if (c.box_right > text_right)
            expect_span(1, text_right, c.box_right, middle, 128, "box after the text");
        expect_span(1, c.box_right, c.box_right + 0.125f, middle, 64, "right border");
        expect_span(1, c.box_right + 0.125f, c.box_right + 2, middle, white, "right of the box");
        expect_span(1, -0.125f, c.box_right + 0.125f, top_border, 64, "top border");
    }
}

TEST_F(ItemDrawing, ButtonsAndListRowsTakeTheirColoursAndKeepTheirWidthForHits)
{
    struct button_case {
        int kind; // 0 item, 1 list row, 2 caller's colours
        int selected, row;
        int inside, border;
    } cases[] = {
        {0, 0, 0, item_inside, item_border_level},
        {0, 1, 0, selected_inside, selected_border},
        {1, 0, 1, 91, 41},         // odd rows: 0.08, alpha 0.7
        {1, 0, 2, 102, 56},        // even rows: 0.14, alpha 0.7
        {1, 1, 3, selected_inside, selected_border},
        {2, 1, 0, 38, 6},          // the start colours: 0, 0.3, 0, 0.85 in the red channel
    };
    for (const button_case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " selected " + std::to_string(c.selected) + " row " +
                     std::to_string(c.row));
        qzglClear(GL_COLOR_BUFFER_BIT);
        menu_button button = {"        ", {}}; // 4 units of spaces: a box with nothing drawn in it
        menu_pen at = {2, -3};
        menu_scale s = {10, -10};
        if (c.kind == 0)
            draw_menu_item(&button, c.selected, &at, &s, 2, 0);
        else if (c.kind == 1)
            draw_list_row(&button, c.selected, &at, &s, 2, 0, c.row);
        else
            draw_menu_item_coloured(&button, c.selected, &at, &s, 2, 0, &colours_start.text, &colours_start.box);
        read_back();
        expect_span(0, 0, 4, middle, c.inside, "inside");
        expect_span(0, 4, 4.125f, middle, c.border, "right border");
        expect_span(0, 4.125f, 6, middle, white, "beyond");
        // The rectangle is the width asked for, not the widened box.
        EXPECT_EQ(button.rect.x0, 20);
        EXPECT_EQ(button.rect.x1, 40);
        EXPECT_EQ(button.rect.y0, 20);
        EXPECT_EQ(button.rect.y1, 30);
    }
}

TEST_F(ItemDrawing, ChoiceBoxesMeetAtTheSplit)
{
    // Width 20, split 0.4: the label box ends at 7.875 and the value box
    // starts at 8.125, their borders meeting at 8; the value box's border
    // ends at 20.125.
    const char* const options[] = {"  ", "      "};
    menu_choice choice = {"  ", options, 2, 1, {}};
    for (int selected = 0; selected < 2; selected++) {
        SCOPED_TRACE(selected ? "selected" : "not selected");
        qzglClear(GL_COLOR_BUFFER_BIT);
        draw_menu_choice(&choice, selected, &pen, &scale, 20, 0, 0.4f);
        read_back();
        const int inside = selected ? selected_inside : item_inside;
        const int border = selected ? selected_border : item_border_level;
        expect_span(1, -0.125f, 0, middle, label_border, "label's left border");
        expect_span(1, 0, 7.875f, middle, label_inside, "label box");
        expect_span(1, 7.875f, 8, middle, label_border, "label's right border");
        expect_span(1, 8, 8.125f, middle, border, "value's left border");
        expect_span(1, 8.125f, 20, middle, inside, "value box");
        expect_span(1, 20, 20.125f, middle, border, "value's right border");
        expect_span(1, 20.125f, 22, middle, white, "beyond");
        expect_span(1, -0.125f, 8, top_border, label_border, "label's top border");
        expect_span(1, 8, 20.125f, top_border, border, "value's top border");
    }
}

TEST_F(ItemDrawing, TypedTextShowsInRedInsideTheChoiceValue)
{
    const char* const options[] = {"Alpha", "Bravo"};
    menu_choice choice = {"Pick", options, 2, 1, {}};
    typeahead_choice = &choice;
    strcpy(typeahead_text, "RA");
    draw_menu_choice(&choice, 1, &pen, &scale, 20, 0, 0.4f);
    read_back();
    // Selected: black text on the light box; the typed part in red 0.75.
    expect_span(0, 8.125f, 8.625f, middle, selected_text, "B");
    expect_span(0, 8.625f, 9.625f, middle, 191, "RA in red");
    expect_span(1, 8.625f, 9.625f, middle, 0, "RA in red");
    expect_span(0, 9.625f, 10.625f, middle, selected_text, "vo, back in the item's colour");
    expect_span(0, 10.625f, 20, middle, selected_inside, "rest of the box");
    // The label in its own colour.
    expect_span(1, 0, 2, middle, label_text, "Pick");
    expect_span(1, 2, 7.875f, middle, label_inside, "label box");
}

TEST_F(ItemDrawing, SliderLabelNumberAndBarMeetWithoutGaps)
{
    // Width 24, split 0.5. The number field is as wide as "1000.00" (3.5)
    // even for a slider whose max is 50; the label box ends at 8.125, the
    // number box runs from 8.375 to 11.875 with the number right-aligned,
    // and the bar from 12.125 to 24.
    struct slider_case {
        double value, min, max;
        float number_left, fill_right;
    } cases[] = {
        {50, 0, 100, 9.375f, 18.0625f}, // "50.00", half full
        {25, 0, 50, 9.375f, 18.0625f},  // "25.00"
        {7, 7, 7, 9.875f, 12.125f},     // "7.00": an empty range fills nothing
        {0, 0, 64, 9.875f, 12.125f},    // "0.00" at min
        {200, 0, 64, 8.875f, 24},       // "200.00" beyond max is drawn full
    };
    for (const slider_case& c : cases) {
        SCOPED_TRACE("value " + std::to_string(c.value) + " of " + std::to_string(c.min) + ".." +
                     std::to_string(c.max));
        qzglClear(GL_COLOR_BUFFER_BIT);
        menu_slider slider = {"  ", c.value, 1, c.min, c.max, {}, 0, 0};
        draw_menu_slider(&slider, 0, &pen, &scale, 24, 0, 0.5f);
        read_back();
        expect_span(1, -0.125f, 0, middle, label_border, "label's left border");
        expect_span(1, 0, 8.125f, middle, label_inside, "label box");
        expect_span(1, 8.125f, 8.375f, middle, label_border, "label and number borders");
        expect_span(1, 8.375f, c.number_left, middle, label_inside, "number box before the number");
        expect_span(1, c.number_left, 11.875f, middle, label_text, "number");
        expect_span(1, 11.875f, 12, middle, label_border, "number's right border");
        expect_span(1, 12, 12.125f, middle, item_border_level, "bar's left border");
        if (c.fill_right > 12.125f)
            expect_span(1, 12.125f, c.fill_right, middle, item_text_on_box, "fill");
        if (c.fill_right < 24)
            expect_span(1, c.fill_right, 24, middle, item_inside, "empty bar");
        expect_span(1, 24, 24.125f, middle, item_border_level, "bar's right border");
        expect_span(1, 24.125f, 26, middle, white, "beyond");
        expect_span(1, 8.25f, 12, top_border, label_border, "number's top border");
    }
}

TEST_F(ItemDrawing, SliderDrawingWritesTheBarRange)
{
    menu_slider s = {"Laps", 5, 1, 0, 50, {}, 0, 0};
    menu_pen at = {2, -4};
    menu_scale s_scale = {10, -10};
    draw_menu_slider(&s, 0, &at, &s_scale, 40, 0, 0.5f);
    EXPECT_EQ(s.rect.x0, 20);
    EXPECT_EQ(s.rect.x1, 420);
    EXPECT_EQ(s.bar_left, 221); // (2 + 20 + 0.125) x 10
    EXPECT_EQ(s.bar_right, 420);
}

TEST_F(ItemDrawing, TextFieldBoxKeepsItsWidthAndShowsTheCursorWhenSelected)
{
    char text[41] = "abc";
    menu_text_field field = {"  ", 40, text, 3, 1, {}};
    // Selected, cursor at the end: a space-wide grey block after the text.
    draw_menu_text_field(&field, 1, &pen, &scale, 20, 0.5f, 0.4f);
    read_back();
    expect_span(1, 8.125f, 9.625f, middle, selected_text, "text, left-aligned");
    expect_span(1, 9.625f, 10.125f, middle, 128, "cursor block");
    expect_span(1, 10.125f, 20, middle, selected_inside, "value box");
    expect_span(1, 20, 20.125f, middle, selected_border, "value's right border");

    // Not selected: no cursor.
    qzglClear(GL_COLOR_BUFFER_BIT);
    draw_menu_text_field(&field, 0, &pen, &scale, 20, 0.5f, 0.4f);
    read_back();
    expect_span(1, 8.125f, 9.625f, middle, item_text_on_box, "text");
    expect_span(1, 9.625f, 20, middle, item_inside, "value box without a cursor");

    // A text longer than the box runs past it; the box does not grow.
    memset(text, 'x', 40);
    qzglClear(GL_COLOR_BUFFER_BIT);
    draw_menu_text_field(&field, 0, &pen, &scale, 20, 0.5f, 0.4f);
    read_back();
    expect_span(1, 8, 20.125f, top_border, item_border_level, "value's top border");
    expect_span(1, 20.125f, 24, top_border, white, "no box beyond the width");
}

TEST_F(ItemDrawing, TextCursorCoversTheCharacterAtItsPosition)
{
    main_font.advances[(unsigned char)' '] = 0.25f;
    char text[8] = "abc";
    menu_text_field field = {"", 7, text, 0, 1, {}};
    struct cursor_case {
        int position;
        float x0, x1; // x1 == x0: nothing drawn
    } cases[] = {
        {0, 0, 0.5f}, {2, 1, 1.5f}, {3, 1.5f, 1.75f}, {4, 0, 0}, {-1, 0, 0},
    };
    for (const cursor_case& c : cases) {
        SCOPED_TRACE("position " + std::to_string(c.position));
        qzglClear(GL_COLOR_BUFFER_BIT);
        // Blending on beforehand changes nothing: the block is opaque.
        qzglEnable(GL_BLEND);
        draw_text_cursor(&field, 0.25f, 0.5f, 0.75f, c.position);
        read_back();
        if (c.x1 > c.x0) {
            expect_span(1, c.x0, c.x1, middle, 128, "block");
            expect_span(0, c.x0, c.x1, middle, 64, "block");
            expect_span(1, c.x1, c.x1 + 1, middle, white, "after the block");
            if (c.x0 > 0)
                expect_span(1, 0, c.x0, middle, white, "before the block");
            expect_span(1, c.x0, c.x1, 1.0625f, white, "above the line");
        } else {
            expect_span(1, -1, 4, middle, white, "nothing");
        }
    }
}

// ---- A whole menu in its layout ----

// A main font whose glyphs are blocks with a gap on their right, so that the
// characters of a text show one by one in the picture.
texture_id gapped_glyph_texture()
{
    const int side = 8;
    uint8_t* pyramid = allocate_image_pyramid(side, side, 4);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            uint8_t* p = pyramid + 4 * (y * side + x);
            p[0] = p[1] = p[2] = 255;
            p[3] = x >= 1 && x <= 5 && y >= 1 && y <= 6 ? 255 : 0;
        }
    build_rgba_mips(pyramid, side, side);
    texture_id t = upload_texture_plain(pyramid, side, side, 4);
    checked_free(pyramid);
    return t;
}

TEST(MenuPicture, ItemsInAWideLayoutLandOnTheirHitRectangles)
{
    // A 16:9 window: the 4:3 area in the middle, hit rectangles in window
    // pixels including the left margin. The overlay plane z = -1 shows
    // [-16/9, 16/9] x [-1, 1].
    const int w = 640, h = 360;
    display* d = nullptr;
    request_gl_version(3, 1, gl_profile_core);
    d = open_gl_display("Velmoor menu test", w, h, 32, 0, 16, 0, 0);
    ASSERT_NE(d, nullptr);
    immediate_batch.buffers_created = 0;
    ASSERT_EQ(qzglInit(d), 1);
    while (qzglGetError() != GL_NO_ERROR) {
    }
    ASSERT_NE(begin_frame(d), nullptr);
    ASSERT_EQ(qzglCreatePrograms(), 1);
    qzglViewport(0, 0, w, h);
    qzglClearColor(0.15f, 0.25f, 0.4f, 1);
    qzglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    qzglUseProgram(slot_unlit);
    const float no_fog[3] = {0, 0, 0};
    qzglSetFogColor(no_fog);
    qzglSetFogDensity(0);
    // The frame loop's view of the window, put back at the end.
    const float saved_half_width = overlay_half_width, saved_half_height = overlay_half_height;
    const int32_t saved_width = client_width, saved_height = client_height;
    overlay_half_width = 16.0f / 9.0f;
    overlay_half_height = 1;
    client_width = w;
    client_height = h;
    qzglMatrixMode(GL_PROJECTION);
    qzglLoadIdentity();
    qzglOrtho(-overlay_half_width, overlay_half_width, -1, 1, 0.5f, 2);
    qzglMatrixMode(GL_MODELVIEW);
    qzglLoadIdentity();
    qzglActiveTexture(GL_TEXTURE0);

    use_block_font();
    texture_id glyphs = gapped_glyph_texture();
    main_font.texture = glyphs;
    typeahead_choice = nullptr;
    typeahead_text[0] = 0;

    menu_button title = {"Graphics", {}};
    menu_button back = {"Back", {}};
    const char* const modes[] = {"Windowed", "1280x720"};
    menu_choice mode = {"Video Mode", modes, 2, 0, {}};
    menu_slider detail = {"Model Detail", 62.5, 1, 0, 100, {}, 0, 0};
    char name_text[16] = "Rider";
    menu_text_field name = {"Name", 15, name_text, 5, 1, {}};
    const float row = 1 + 3 * item_border;

    menu_pen pen;
    menu_scale scale;
    begin_menu_layout(25, 1, -2, &pen, &scale);
    draw_menu_label(title.label, &colours_label.text, &colours_label.box, item_width, 0.5f);
    menu_move_pen(&pen, &scale, 0, -row);
    draw_menu_item(&back, 0, &pen, &scale, item_width, 0.5f);
    menu_move_pen(&pen, &scale, 0, -2 * row);
    draw_menu_choice(&mode, 1, &pen, &scale, 24, 0, 0.4f);
    menu_move_pen(&pen, &scale, 0, -row);
    draw_menu_slider(&detail, 0, &pen, &scale, 24, 0, 0.5f);
    menu_move_pen(&pen, &scale, 0, -row);
    draw_menu_text_field(&name, 1, &pen, &scale, 24, 0, 0.4f);
    end_layout();

    std::vector<uint8_t> pixels(w * h * 3);
    qzglReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(qzglGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::string path = test_output_path("menu_items.png");
    EXPECT_EQ(write_png_rgb(path.c_str(), pixels.data(), w, h), 1);
    printf("drew %s\n", path.c_str());

    // The window has margins of 80 pixels on either side (the 4:3 area is
    // 480 wide); one unit is 360 / 25 = 14.4 pixels, and the Back button
    // lies 1 unit in and 3.375 down: (1 + 80 / 14.4) x 14.4 = 94.4.
    EXPECT_EQ(back.rect.x0, 94);
    EXPECT_EQ(back.rect.x1, 310);
    EXPECT_EQ(back.rect.y0, 34);
    EXPECT_EQ(back.rect.y1, 48);
    // Each item's box fills its rectangle: a pixel just inside each corner
    // is covered by the box's colour, and the background shows a border's
    // width outside.
    auto at = [&](int x, int y_down) { return &pixels[3 * ((h - 1 - y_down) * w + x)]; };
    auto is_background = [&](const uint8_t* p) {
        return std::abs(p[0] - 38) <= 2 && std::abs(p[1] - 64) <= 2 && std::abs(p[2] - 102) <= 2;
    };
    const int border = 2; // 0.125 x 14.4 pixels, less one for rounding
    for (const hit_rect* r : {&back.rect, &mode.rect, &detail.rect, &name.rect}) {
        SCOPED_TRACE("rectangle " + std::to_string(r->x0) + "," + std::to_string(r->y0) + " " +
                     std::to_string(r->x1) + "," + std::to_string(r->y1));
        EXPECT_GT(r->x1 - r->x0, 100);
        EXPECT_NEAR(r->y1 - r->y0, 14, 1);
        for (int y : {r->y0 + border, (r->y0 + r->y1) / 2, r->y1 - border}) {
            EXPECT_FALSE(is_background(at(r->x0 + border, y))) << "left, y " << y;
            EXPECT_FALSE(is_background(at(r->x1 - border, y))) << "right, y " << y;
            EXPECT_TRUE(is_background(at(r->x0 - 2 * border - 1, y))) << "outside left, y " << y;
            EXPECT_TRUE(is_background(at(r->x1 + 2 * border + 1, y))) << "outside right, y " << y;
        }
    }
    // The slider's bar starts a border right of the split and is filled to
    // 62.5 %: bright just left of that point, box colour just right of it.
    const int fill_x = detail.bar_left + (int)((detail.bar_right - detail.bar_left) * 0.625f);
    const int bar_y = (detail.rect.y0 + detail.rect.y1) / 2;
    EXPECT_GT(at(fill_x - 3, bar_y)[0], 170);
    EXPECT_LT(at(fill_x + 3, bar_y)[0], 100);

    clear_font(&main_font);
    qzglDeleteTextures(1, &glyphs);
    overlay_half_width = saved_half_width;
    overlay_half_height = saved_half_height;
    client_width = saved_width;
    client_height = saved_height;
    qzglPlayQueue();
    delete_programs();
    end_frame(d);
    close_gl_display(d);
}

} // namespace

/*
 * Checks the menu widgets from geometry up to editing: where an item lands on screen, whether the
 * mouse hits it, and what each key does to a slider, choice or text field. Layout tests feed the
 * pen and scale of compute_menu_layout into item_hit_rect, giving the kind of pixel rectangle that
 * the mouse tests then probe. Key tests build a widget on the stack, pass it key codes and read
 * back its value, index or buffer. Mouse position, menu keys and typed search text are globals
 * shared by the widgets, so tests touching them use a fixture that resets them first.
 */
#include "frontend/widgets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// All four codes lie above 255, so none can be mistaken for a typed character such as 'a' or the
// space bar's 32.
const uint32_t key_left = 0x1000 + 0x14b;
const uint32_t key_right = 0x1000 + 0x14d;
const uint32_t key_enter = 0x1000 + 0x1c;
const uint32_t key_mouse = 0x2000;

// Puts the widgets' shared globals into a known state before each test. Without it, text typed in
// one choice test would still be the search text of the next.
class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        menu_keys = {};
        menu_keys.left = key_left;
        menu_keys.right = key_right;
        menu_keys.enter = key_enter;
        menu_keys.cursor_left = key_mouse;
        typeahead_choice = nullptr;
        typeahead_text[0] = 0;
        // Left of and above every rectangle used here, so a mouse key hits nothing until a test
        // moves the mouse.
        mouse_x = mouse_y = -100;
    }
};

// ---- Layouts and hit rectangles ----

TEST(MenuLayout, FourByThreeWindowTakesTheNotWiderBranch)
{
    // hx / hy exactly 4/3: the window is not wider than 4:3.
    menu_layout_geometry g = compute_menu_layout(32, 1, -3, 4.0f, 3.0f, 640, 480);
    EXPECT_FLOAT_EQ(g.translate[0], -4.0f);
    EXPECT_FLOAT_EQ(g.translate[1], 3.0f);
    // The scale is 480 / 32 = 15 pixels per unit. It is negative vertically because pen y grows
    // upwards while pixel rows grow downwards.
    EXPECT_FLOAT_EQ(g.unit, 1.5f * 4.0f / 32.0f);
    EXPECT_FLOAT_EQ(g.scale.sx, 15.0f);
    EXPECT_FLOAT_EQ(g.scale.sy, -15.0f);
    EXPECT_FLOAT_EQ(g.pen.x, 1.0f);
    EXPECT_FLOAT_EQ(g.pen.y, -3.0f);

    // The rectangle stands on the pen's line and reaches one unit up: y1 = 3 x 15 = 45 and y0 = 45
    // - 15 = 30. Across, it runs from 1 x 15 = 15 to (1 + 15) x 15 = 240.
    hit_rect r = item_hit_rect(&g.pen, &g.scale, 15.0f);
    EXPECT_EQ(r.x0, 15);
    EXPECT_EQ(r.y0, 30);
    EXPECT_EQ(r.x1, 240);
    EXPECT_EQ(r.y1, 45);
}

TEST(MenuLayout, WideWindowHasEqualMarginsIncludedInTheRectangles)
{
    // 1280 x 720: the 4:3 area is 960 pixels wide, 160 pixels in from each side.
    const float a = 32;
    // Height decides the scale here: 720 / 32 = 22.5. The left edge is -0.9 x 4 / 3 = -1.2, not
    // the window's own -1.6. item_hit_rect is given only the pen and scale, so the 160 pixel
    // margin has to reach it through them.
    menu_layout_geometry g = compute_menu_layout(a, 0, 0, 1.6f, 0.9f, 1280, 720);
    EXPECT_FLOAT_EQ(g.scale.sx, 22.5f);
    EXPECT_FLOAT_EQ(g.translate[0], -1.2f);
    EXPECT_FLOAT_EQ(g.translate[1], 0.9f);
    hit_rect whole = item_hit_rect(&g.pen, &g.scale, a * 4 / 3);
    EXPECT_NEAR(whole.x0, 160, 1);
    EXPECT_NEAR(1280 - whole.x1, 160, 1);

    menu_layout_geometry item = compute_menu_layout(a, 0.5f, -2.25f, 1.6f, 0.9f, 1280, 720);
    // Fractions are cut off, not rounded: 160 + 0.5 x 22.5 = 171.25 gives 171, 2.25 x 22.5 =
    // 50.625 gives 50, and 171.25 + 15 x 22.5 = 508.75 gives 508.
    hit_rect r = item_hit_rect(&item.pen, &item.scale, 15.0f);
    EXPECT_EQ(r.x0, 171);
    EXPECT_EQ(r.y0, 28);
    EXPECT_EQ(r.x1, 508);
    EXPECT_EQ(r.y1, 50);
}

TEST(MenuLayout, TallWindowPutsTheMarginAbove)
{
    // 480 x 640: the 4:3 area is 360 pixels tall, 140 pixels below the top.
    const float a = 30;
    menu_layout_geometry g = compute_menu_layout(a, 0, 0, 0.75f, 1.0f, 480, 640);
    EXPECT_FLOAT_EQ(g.scale.sx, 12.0f);
    // Width decides the scale now, 360 / 30 = 12, so a line at pen y 0 ends at row 140 and starts
    // 12 rows higher. The tolerance of 1 allows for the fraction being cut.
    hit_rect r = item_hit_rect(&g.pen, &g.scale, 1.0f);
    EXPECT_NEAR(r.y1, 140, 1);
    EXPECT_NEAR(r.y0, 128, 1);
    EXPECT_EQ(r.x0, 0);
}

TEST_F(WidgetTest, RectangleEdgesAndClearedRectanglesNeverHit)
{
    hit_rect r = {10, 20, 30, 40};
    // The edges themselves are outside: x must lie strictly between 10 and 30, and y strictly
    // between 20 and 40.
    struct {
        int x, y, inside;
    } cases[] = {{11, 21, 1}, {29, 39, 1}, {10, 30, 0}, {30, 30, 0}, {20, 20, 0}, {20, 40, 0}};
    for (auto& c : cases) {
        mouse_x = c.x;
        mouse_y = c.y;
        EXPECT_EQ(mouse_in_rect(&r), c.inside) << c.x << "," << c.y;
    }
    hit_rect cleared;
    clear_hit_rect(&cleared);
    // Nine points up to (0, 0), the corner where edges left at 0 or -1 would show up as a hit.
    for (mouse_x = -2; mouse_x <= 0; mouse_x++)
        for (mouse_y = -2; mouse_y <= 0; mouse_y++)
            EXPECT_FALSE(mouse_in_rect(&cleared));
}

TEST_F(WidgetTest, FindRectUnderMouseTakesTheFirstHit)
{
    hit_rect a = {0, 0, 10, 10}, b = {0, 0, 100, 100}, c = {50, 50, 60, 60};
    // The list ends at the null pointer. The point (55, 55) lies in both b and c, and (5, 5) in
    // both a and b, so the result shows that list order decides.
    hit_rect* list[] = {&a, &b, &c, nullptr};
    mouse_x = 55;
    mouse_y = 55;
    EXPECT_EQ(find_rect_under_mouse(list), 1);
    mouse_x = 5;
    mouse_y = 5;
    EXPECT_EQ(find_rect_under_mouse(list), 0);
    mouse_x = 500;
    EXPECT_EQ(find_rect_under_mouse(list), -1);
    hit_rect* empty[] = {nullptr};
    EXPECT_EQ(find_rect_under_mouse(empty), -1);
}

TEST_F(WidgetTest, ActivationKeys)
{
    menu_button button = {"Start", {0, 0, 100, 20}};
    // Enter and space work with the mouse far away; the mouse key counts only while the pointer is
    // over the button.
    EXPECT_TRUE(menu_key_activates(&button, key_enter));
    EXPECT_TRUE(menu_key_activates(&button, 32));
    EXPECT_FALSE(menu_key_activates(&button, key_mouse));
    mouse_x = 50;
    mouse_y = 10;
    EXPECT_TRUE(menu_key_activates(&button, key_mouse));
    EXPECT_FALSE(menu_key_activates(&button, 'a'));
    // Unresolved menu keys are 0, and no event matches them.
    EXPECT_FALSE(menu_key_activates(&button, 0));
}

// ---- Sliders ----

TEST_F(WidgetTest, SliderClicksSnapToStepsAndDragsFollow)
{
    // The value runs from 0 to 50 in steps of 1 along a bar from x 100 to x 300, so one pixel is
    // worth 0.25.
    menu_slider s = {"Laps", 5, 1, 0, 50, {0, 0, 400, 20}, 100, 300};
    struct {
        uint32_t key;
        int x;
        double expected;
    } cases[] = {
        {key_mouse, 200, 25},  // half way
        {key_mouse, 104, 1},   // 0.02 x 50 = 1
        {key_mouse, 103, 1},   // 0.75 rounds up
        {key_mouse, 101, 0},   // 0.25 rounds down
        {key_mouse, 90, 0},    // within the grab margin left of the bar: min
        {key_mouse, 84, 0},    // past the margin: unchanged
        {16, 310, 50},         // drag past the right end: max
        {16, 260, 40},
        {'a', 200, 40},        // other keys change nothing
    };
    // One slider goes through all rows, so their order matters. The last row expects the 40 left
    // by the drag before it, where a reaction at x 200 would have given 25.
    s.value = 0;
    for (auto& c : cases) {
        mouse_x = c.x;
        mouse_y = 10;
        handle_slider_key(&s, c.key);
        EXPECT_DOUBLE_EQ(s.value, c.expected) << "key " << c.key << " x " << c.x;
    }
    // A click at x 200 would set 25, but y 30 is below the bottom edge at 20, so the 40 stays.
    mouse_y = 30; // outside the rectangle
    mouse_x = 200;
    handle_slider_key(&s, key_mouse);
    EXPECT_DOUBLE_EQ(s.value, 40);
}

TEST_F(WidgetTest, SliderArrowKeysClampInSinglePrecision)
{
    menu_slider s = {"Direct Steering", 0.875, 0.125, 0, 1, {}, 0, 0};
    handle_slider_key(&s, key_right);
    EXPECT_DOUBLE_EQ(s.value, 1.0);
    handle_slider_key(&s, key_right);
    EXPECT_DOUBLE_EQ(s.value, 1.0);
    menu_slider mass = {"Rider Mass Distribution", 0.34, 0.01, 0.33, 0.5, {}, 0, 0};
    handle_slider_key(&mass, key_left);
    // The limit is applied as a float: 0.33f widened to double is about 0.330000013, so comparing
    // with plain 0.33 would fail. The second press shows that the value rests there.
    EXPECT_EQ(mass.value, (double)0.33f);
    handle_slider_key(&mass, key_left);
    EXPECT_EQ(mass.value, (double)0.33f);
}

// ---- Choices ----

static const char* const colours[] = {"Red", "Green", "Blue", "Dark Red", "Yellow"};

TEST_F(WidgetTest, ChoiceTypeAheadSearchesFromTheCurrentOption)
{
    menu_choice c = {"Colour", colours, 5, 0, {}};
    handle_choice_key(&c, 'r');
    EXPECT_EQ(c.index, 0); // "Red" itself contains r
    EXPECT_STREQ(typeahead_text, "r");
    handle_choice_key(&c, 'E');
    EXPECT_EQ(c.index, 0); // case-insensitive: "Re"
    handle_choice_key(&c, 'e');
    EXPECT_EQ(c.index, 1); // "ree" is first in "Green"
    // A letter that would leave no match is not added, so the text stays "rEe", in the case it was
    // typed. Backspace then empties all of it, not just the last letter.
    handle_choice_key(&c, 'x');
    EXPECT_EQ(c.index, 1); // no option has "reex": nothing changes
    EXPECT_STREQ(typeahead_text, "rEe");
    handle_choice_key(&c, 8);
    EXPECT_STREQ(typeahead_text, "");
}

TEST_F(WidgetTest, ChoiceTabFindsTheNextMatchAndWraps)
{
    menu_choice c = {"Colour", colours, 5, 0, {}};
    handle_choice_key(&c, 9); // empty text: the next option
    EXPECT_EQ(c.index, 1);
    // The text is planted directly, with its owning choice, to start Tab from a known search. Tab
    // looks past the current option first: from 0 it reaches 3, and from 3 it passes "Yellow" and
    // wraps to 0.
    strcpy(typeahead_text, "red");
    typeahead_choice = &c;
    c.index = 0;
    handle_choice_key(&c, 9);
    EXPECT_EQ(c.index, 3); // "Dark Red"
    handle_choice_key(&c, 9);
    EXPECT_EQ(c.index, 0); // wrapped to "Red"
    strcpy(typeahead_text, "zzz");
    c.index = 2;
    handle_choice_key(&c, 9);
    EXPECT_EQ(c.index, 3); // no match anywhere: one past where it was
}

TEST_F(WidgetTest, ChoiceArrowsWrapAndEmptyTheTypedText)
{
    menu_choice c = {"Colour", colours, 5, 0, {}};
    // Typing g moves to "Green" at 1, so the left arrow lands on 0 and drops the text. Enter steps
    // forwards like the right arrow, and an unknown code changes nothing.
    handle_choice_key(&c, 'g');
    handle_choice_key(&c, key_left);
    EXPECT_EQ(c.index, 0);
    EXPECT_STREQ(typeahead_text, "");
    handle_choice_key(&c, key_left);
    EXPECT_EQ(c.index, 4);
    handle_choice_key(&c, key_right);
    EXPECT_EQ(c.index, 0);
    handle_choice_key(&c, key_enter);
    EXPECT_EQ(c.index, 1);
    handle_choice_key(&c, 0x1234);
    EXPECT_EQ(c.index, 1);
}

TEST_F(WidgetTest, TypedTextIsCappedAt255Characters)
{
    // The option is longer than the cap, so the 256th letter would still match; only the length
    // limit can refuse it.
    std::string text(300, 'a');
    const char* options[] = {text.c_str()};
    menu_choice c = {"Long", options, 1, 0, {}};
    for (int i = 0; i < 256; i++)
        handle_choice_key(&c, 'a');
    EXPECT_EQ(strlen(typeahead_text), 255u);
}

TEST_F(WidgetTest, ChoiceWithNoOptionsStaysAtZero)
{
    menu_choice c = {"Track", nullptr, 0, 0, {}};
    // Previous, next, Tab and typing each have to cope with a null option array and a count of 0,
    // where wrapping has nothing to wrap over.
    for (uint32_t key : {key_left, key_right, (uint32_t)9, (uint32_t)'a'}) {
        handle_choice_key(&c, key);
        EXPECT_EQ(c.index, 0);
    }
}

TEST_F(WidgetTest, TypeAheadMatchShowsInRedAsTyped)
{
    menu_choice c = {"Colour", colours, 5, 3, {}};
    typeahead_choice = &c;
    strcpy(typeahead_text, "RED");
    char text[1024];
    // The match ignores case, but the highlighted part shows the typed letters: "Red" appears as
    // "RED" between the escape sequences for red and reset.
    choice_value_text(&c, text, sizeof text);
    EXPECT_STREQ(text, "Dark \x1b[31mRED\x1b[0m");
    typeahead_text[0] = 0;
    choice_value_text(&c, text, sizeof text);
    EXPECT_STREQ(text, "Dark Red");
}

TEST_F(WidgetTest, FindTypedTextTakesTheRightmostMatch)
{
    strcpy(typeahead_text, "ab");
    const char* option = "abxAB";
    // "ab" matches at 0 and, ignoring case, at 3; the later one wins. An option shorter than the
    // text gives null, and an empty text matches at the very end, offset 5.
    EXPECT_EQ(find_typed_text(option), option + 3);
    EXPECT_EQ(find_typed_text("a"), nullptr);
    typeahead_text[0] = 0;
    EXPECT_EQ(find_typed_text(option), option + 5);
}

// ---- Text fields ----

struct field_case {
    const char* before;
    int cursor;
    // 1 inserts at the cursor, 0 overwrites the character there.
    int insert;
    uint32_t key;
    const char* after;
    int cursor_after;
};

TEST_F(WidgetTest, TextFieldKeys)
{
    const field_case cases[] = {
        {"abcde", 2, 1, 'x', "abxcd", 3},  // insert into a full field pushes the last out
        {"abcde", 5, 1, 'x', "abcde", 5},  // at the capacity typing is ignored
        {"ab", 1, 1, 'x', "axb", 2},
        {"999", 0, 0, '4', "499", 1},      // overwrite
        {"ab", 2, 0, 'c', "abc", 3},       // overwrite at the end extends
        {"abc", 0, 1, 8, "abc", 0},        // Backspace at 0
        {"abc", 2, 1, 8, "ac", 1},
        {"abc", 3, 1, 127, "abc", 3},      // Delete at the end
        {"abc", 1, 1, 127, "ac", 1},
        {"abc", 1, 1, key_left, "abc", 0},
        {"abc", 0, 1, key_left, "abc", 0},
        {"abc", 3, 1, key_right, "abc", 3},
        {"abc", 1, 1, 0x1005, "abc", 1},   // codes above 255 are ignored
    };
    for (const field_case& c : cases) {
        // Capacity 5 plus the terminator. A row filling all five characters therefore leaves
        // exactly one zero byte.
        char buffer[6] = {};
        strcpy(buffer, c.before);
        menu_text_field field = {"Name", 5, buffer, c.cursor, c.insert, {}};
        handle_text_field_key(&field, c.key);
        EXPECT_STREQ(buffer, c.after) << c.before << " key " << c.key;
        EXPECT_EQ(field.cursor, c.cursor_after) << c.before << " key " << c.key;
        // The whole tail must be zero, not just the first byte after the text: once "abc" becomes
        // "ac", bytes 2 to 5 are checked.
        for (int i = (int)strlen(buffer); i <= 5; i++)
            EXPECT_EQ(buffer[i], 0) << "byte " << i << " after " << c.after;
    }
}

TEST_F(WidgetTest, OverwriteFieldIgnoresAFourthDigit)
{
    char buffer[4] = "999";
    menu_text_field field = {"Number", 3, buffer, 0, 0, {}};
    // Three digits move the cursor from 0 to 3, the capacity, where the fourth has no place to go.
    for (char digit : {'1', '2', '3', '4'})
        handle_text_field_key(&field, (uint32_t)digit);
    EXPECT_STREQ(buffer, "123");
}

// ---- Setters ----

TEST(WidgetSetters, ChoiceByTextIsExact)
{
    menu_choice c = {"Colour", colours, 5, 2, {}};
    EXPECT_EQ(set_choice_by_text(&c, "Yellow"), 1);
    EXPECT_EQ(c.index, 4);
    // Case counts here, unlike in the typed search, and a failed lookup leaves the index where it
    // was.
    EXPECT_EQ(set_choice_by_text(&c, "red"), 0);
    EXPECT_EQ(c.index, 4);
}

TEST(WidgetSetters, SliderFromTextClampsAndRejectsNonNumbers)
{
    menu_slider s = {"Laps", 5, 1, 0, 50, {}, 0, 0};
    struct {
        const char* text;
        int ok;
        double value;
    } cases[] = {
        {"12", 1, 12}, {" 7.5xyz", 1, 7.5}, {"99", 1, 50}, {"-3", 1, 0}, {"abc", 0, 0},
        {"nan", 0, 0}, {"inf", 0, 0}, {"-infinity", 0, 0}, {"1e60", 0, 0}, {"", 0, 0},
    };
    for (auto& c : cases) {
        s.value = 0;
        EXPECT_EQ(set_slider_from_text(&s, c.text), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(s.value, c.value) << c.text;
    }
}

TEST(WidgetSetters, TextFieldCutsZeroFillsAndClampsTheCursor)
{
    char buffer[6];
    // Non-zero filling proves that the setter itself writes the terminator and the zero tail.
    memset(buffer, 'z', sizeof buffer);
    menu_text_field field = {"Name", 5, buffer, 5, 1, {}};
    set_text_field(&field, "abcdefgh");
    EXPECT_STREQ(buffer, "abcde");
    set_text_field(&field, "ab");
    EXPECT_STREQ(buffer, "ab");
    // The cursor stood at 5, past the new two-character text, and is pulled back to its end.
    EXPECT_EQ(field.cursor, 2);
    for (int i = 2; i <= 5; i++)
        EXPECT_EQ(buffer[i], 0);
}

} // namespace

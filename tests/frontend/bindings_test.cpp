/*
 * Checks control bindings as configuration text, as defaults and as codes on a real display.
 * read_binding turns text into a key name or an axis name with its range, and write_binding
 * produces text in the same syntax. Names come first and codes later: reading leaves key_code at
 * 0, and resolve_binding looks the name up on main_display, which therefore has to be open by
 * then. The defaults live in the global control_bindings, so tests that use them reset them first.
 */
#include "frontend/bindings.h"
#include "settings_fixtures.h"

#include "platform/display.h"
#include "platform/main_handles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One line of text and what read_binding must make of it; low and high are checked for keys too,
// which get the range 0 to 1.
struct binding_case {
    const char* text;
    const char* key_name;  // NULL for none
    const char* axis_name; // NULL for none
    float low, high;
};

TEST(Bindings, BothSyntaxes)
{
    const binding_case cases[] = {
        {"x", "x", nullptr, 0, 1},
        {"(k)x", "x", nullptr, 0, 1},
        {"  (k)right ctrl", "right ctrl", nullptr, 0, 1},
        {"(-1,1)Pad 0 axis 1", nullptr, "Pad 0 axis 1", -1, 1},
        {"(0.0625,0.9375)Trigger", nullptr, "Trigger", 0.0625f, 0.9375f},
        {"(1)x", "(1)x", nullptr, 0, 1},            // one number: a key name
        {"(nan,1)axis", "(nan,1)axis", nullptr, 0, 1}, // no NaN ends
        {"(0,1", "(0,1", nullptr, 0, 1},
    };
    for (const binding_case& c : cases) {
        // The 77, 5 and 6 are leftovers that reading must replace: the code with 0, the range with
        // the one in the text or 0 to 1.
        control_binding b = {"Test", nullptr, 77, nullptr, nullptr, 5, 6, {}};
        read_binding(&b, c.text);
        if (c.key_name)
            EXPECT_STREQ(b.key_name, c.key_name) << c.text;
        else
            EXPECT_EQ(b.key_name, nullptr) << c.text;
        if (c.axis_name)
            EXPECT_STREQ(b.axis_name, c.axis_name) << c.text;
        else
            EXPECT_EQ(b.axis_name, nullptr) << c.text;
        EXPECT_EQ(b.key_code, 0u);
        EXPECT_FLOAT_EQ(b.axis_low, c.low) << c.text;
        EXPECT_FLOAT_EQ(b.axis_high, c.high) << c.text;
    }
    // A bare name and the same name after (k) are the same interned name.
    control_binding a = {}, b = {};
    // Compares pointers, not characters, so equal names have to share one string.
    read_binding(&a, "m");
    read_binding(&b, "(k)m");
    EXPECT_EQ(a.key_name, b.key_name);
}

TEST(Bindings, WriteLinesForKeysAndAxesAndNothingWhenUnbound)
{
    std::string path = make_temp_folder() + "/bindings";
    auto stream = std::make_unique<vfs_file>();
    ASSERT_TRUE(open_physical(stream.get(), path.c_str(), "wb"));
    // A key's range is not written, while an axis gets both ends with six decimals. The binding
    // with neither name leaves no line at all.
    control_binding key = {"Throttle", "x", 0, nullptr, nullptr, 0, 1, {}};
    control_binding axis = {"Left", nullptr, 0, "Stick", nullptr, -1, 0.5f, {}};
    control_binding none = {"Step", nullptr, 0, nullptr, nullptr, 0, 1, {}};
    write_binding(stream.get(), "throttle_key", &key);
    write_binding(stream.get(), "left_key", &axis);
    write_binding(stream.get(), "step_key", &none);
    // Closed before the file is read back, so that everything written has reached it.
    close_physical(stream.get());
    EXPECT_EQ(read_whole_file(path), "throttle_key=(k)x\nleft_key=(-1.000000,0.500000)Stick\n");
}

TEST(Bindings, DefaultsInFileOrder)
{
    reset_bindings_to_defaults();
    EXPECT_STREQ(binding_config_keys[0], "throttle_key");
    EXPECT_STREQ(control_bindings[binding_dab].label, "Sit/Dab");
    EXPECT_STREQ(control_bindings[binding_dab].key_name, "right ctrl");
    EXPECT_STREQ(control_bindings[binding_rewind].key_name, "\\");
    EXPECT_STREQ(binding_config_keys[binding_screenshot], "screenshot_key");
    EXPECT_STREQ(control_bindings[binding_screenshot].key_name, "s");
}

TEST(Bindings, ResolveOnTheWindowsControls)
{
    // Opened into the global because the resolve calls take no display argument. Without a display
    // the test skips here, with nothing left to close.
    main_display = open_gl_display("bindings", 64, 64, 16, 0, 16, 0, 0);
    if (!main_display)
        GTEST_SKIP() << "no display";
    reset_bindings_to_defaults();
    for (int i = 0; i < binding_count; i++) {
        resolve_binding(&control_bindings[i]);
        EXPECT_NE(control_bindings[i].key_code, 0u) << control_bindings[i].key_name;
    }
    // Codes that are merely nonzero could still all be the same; two different keys must differ.
    EXPECT_NE(control_bindings[binding_left].key_code, control_bindings[binding_right].key_code);
    // Starts with a stale code of 5: a name the display does not know must reset it to 0, not
    // leave it.
    control_binding unknown = {"X", "no such key at all", 5, nullptr, nullptr, 0, 1, {}};
    resolve_binding(&unknown);
    EXPECT_EQ(unknown.key_code, 0u);
    control_binding axis = {"X", nullptr, 0, "no such axis", nullptr, 0, 1, {}};
    resolve_binding(&axis);
    EXPECT_EQ(axis.axis, nullptr);
    // The menus' own keys resolve on the same display.
    resolve_menu_keys();
    EXPECT_NE(menu_keys.up, 0u);
    EXPECT_NE(menu_keys.enter, 0u);
    EXPECT_NE(menu_keys.esc, 0u);
    EXPECT_NE(menu_keys.page_down, 0u);
    EXPECT_NE(menu_keys.left, menu_keys.right);
    EXPECT_EQ(menu_keys.cursor_left, 0x2000u);
    EXPECT_EQ(menu_keys.close, 0xDEADu);
    close_gl_display(main_display);
    // Cleared so that no later test in this program picks up the closed display.
    main_display = nullptr;
}

} // namespace

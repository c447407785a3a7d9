/*
 * Checks how names of keys, mouse buttons, device buttons and axes turn into codes or handles, and
 * how codes turn back into names. Most tests register fake devices with a display_input: the
 * device gets its id from its name, is added, and is then found through texts such as
 * "XInputGamepad1 button 3". The fakes count enable, open, close and destroy calls, which shows
 * when a lookup or a handle touches the device. Aliases and interned names belong to the process,
 * not to one display_input, so the alias test runs in a subprocess.
 */
#include "platform/axis_handle.h"
#include "platform/control_names.h"
#include "platform/display_input.h"
#include "platform/log.h"
#include "platform/scancodes.h"
#include "tests/platform/fake_device.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Two devices with different limits: the pad has 16 buttons and 6 axes, while the wheel's 300
// buttons go beyond the index a button name can carry.
struct named_controls : ::testing::Test {
    scoped_display_input scoped;
    display_input& input = scoped.input;
    fake_device pad;
    fake_device wheel;

    void SetUp() override
    {
        make_fake_device(&pad, "XInputGamepad1", 16, 6);
        make_fake_device(&wheel, "RacingWheel#2", 300, 3);
        // The id is made before the device is added, because make_device_id steps past ids that
        // added devices already hold.
        pad.device.device_id = make_device_id(&input, pad.device.name);
        add_device(&input, &pad.device);
        wheel.device.device_id = make_device_id(&input, wheel.device.name);
        add_device(&input, &wheel.device);
    }
};

TEST_F(named_controls, NamesResolveToCodes)
{
    uint32_t pad_id = pad.device.device_id;
    // A keyboard code is 0x1000 plus the scancode, so "0x54" gives 0x1054 and 0x1ff is the last
    // one accepted. Mouse buttons start at 0x2000, and a device button is the device id with the
    // index in its low bits.
    struct {
        const char* name;
        uint32_t want; // 0: does not resolve
    } cases[] = {
        { "Close", 0xDEAD },
        { "Mouse Left", 0x2000 },
        { "mouse_right", 0x2002 },      // loose match of a special
        { "Left Shift", 0x102a },       // the system's name
        { "left shift", 0x102a },
        { "LEFT_SHIFT", 0x102a },
        { "Left  Shift", 0 },           // runs of blanks are not merged
        { "Esc", 0x1001 },              // the table's name
        { "Escape", 0x1001 },           // the system's name for the same key
        { "Keypad Enter", 0x111c },
        { "Right Ctrl", 0x111d },
        { "Num Lock", 0x1145 },
        { "Pause", 0x1045 },
        { " ", 0x1039 },
        { "Space", 0x1039 },
        { "A", 0x101e },
        { "0x54", 0x1054 },
        { "0x1ff", 0x11ff },
        { "0x200", 0 },
        { "", 0 },                      // a control left blank binds nothing
        { "No Such Key", 0 },
        { "XInputGamepad1 button 3", pad_id | 3 },
        { "XInputGamepad1.key[3]", pad_id | 3 },
        { "XInputGamepad1 button 15", pad_id | 15 },
        { "XInputGamepad1 button 16", 0 }, // the pad has 16 buttons
        { "RacingWheel#2 button 255", wheel.device.device_id | 255 },
        { "RacingWheel#2 button 256", 0 }, // beyond the 8-bit index of a name
        { "XInputGamepad1 button -1", 0 },
        { "XInputGamepad2 button 0", 0 },  // no such device
    };
    for (const auto& c : cases) {
        // Reset for each row so that a code from the row before can't pass for this one's.
        uint32_t code = 0;
        int found = key_code_from_name(&input, &code, c.name);
        EXPECT_EQ(found, c.want ? 1 : 0) << "'" << c.name << "'";
        if (c.want) {
            EXPECT_EQ(code, c.want) << "'" << c.name << "'";
        }
    }
}

// Resolving a button name has a side effect: it switches on the key events of the device that owns
// the button, and of no other.
TEST_F(named_controls, BindingAButtonSwitchesTheDevicesEventsOn)
{
    uint32_t code;
    EXPECT_EQ(pad.device.key_events, 0);
    ASSERT_TRUE(key_code_from_name(&input, &code, "XInputGamepad1.key[0]"));
    EXPECT_EQ(pad.enable_calls, 1);
    EXPECT_EQ(pad.device.key_events, 1);
    EXPECT_EQ(wheel.device.key_events, 0);
}

TEST_F(named_controls, CodesGetNamesThatReadBack)
{
    EXPECT_STREQ(key_name_from_code(&input, 0xDEAD), "Close");
    EXPECT_STREQ(key_name_from_code(&input, 0x2001), "Mouse Middle");
    EXPECT_STREQ(key_name_from_code(&input, 0x102a), "Left Shift");
    EXPECT_STREQ(key_name_from_code(&input, 0x1055), "0x55"); // no key there
    EXPECT_STREQ(key_name_from_code(&input, pad.device.device_id | 7), "XInputGamepad1 button 7");
    // Naming a code has no 8-bit limit, so button 300 gets a name, although names from 256 up
    // don't resolve. The round trip below therefore uses the pad's buttons.
    EXPECT_STREQ(key_name_from_code(&input, wheel.device.device_id | 300), "RacingWheel#2 button 300");
    // No added device has this id, so there is no name, unlike a keyboard code without a key,
    // which gets its hex text.
    EXPECT_EQ(key_name_from_code(&input, 0x00420007), nullptr);
    // Compares the pointers, not the texts: asking twice must give the same stored string.
    EXPECT_EQ(key_name_from_code(&input, pad.device.device_id | 7),
              key_name_from_code(&input, pad.device.device_id | 7)) << "interned";

    // Every keyboard code and every bindable button comes back from its name.
    for (uint32_t s = 0; s < 512; s++) {
        // Scancodes without a key take part as well: 0x1055 becomes "0x55" and has to read back as
        // 0x1055.
        uint32_t code = 0x1000 + s;
        const char* name = key_name_from_code(&input, code);
        ASSERT_NE(name, nullptr);
        uint32_t back = 0;
        EXPECT_TRUE(key_code_from_name(&input, &back, name)) << name;
        EXPECT_EQ(back, code) << "'" << name << "'";
    }
    for (uint32_t b = 0; b < 16; b++) {
        uint32_t back = 0;
        EXPECT_TRUE(key_code_from_name(&input, &back, key_name_from_code(&input, pad.device.device_id | b)));
        EXPECT_EQ(back, pad.device.device_id | b);
    }
}

TEST(ControlNames, EveryTableNameStillResolvesToItsKey)
{
    scoped_display_input scoped;
    display_input& input = scoped.input;
    for (int32_t i = 0; i < named_key_count; i++) {
        uint32_t code = 0;
        ASSERT_TRUE(key_code_from_name(&input, &code, named_keys[i].name)) << named_keys[i].name;
        // A system name may claim a table name for another key only when it
        // names that same key.
        EXPECT_EQ(code, 0x1000u + (uint32_t)named_keys[i].scancode) << "'" << named_keys[i].name << "'";
    }
}

TEST(ControlNames, LooseComparison)
{
    // Case is ignored, and blank, tab and underscore count as the same character. The comparison
    // still goes character by character, so two blanks don't match one.
    struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        { "Left Shift", "left_shift", true }, { "Left Shift", "LEFT\tSHIFT", true },
        { "Left Shift", "Left  Shift", false }, { "Left", "Left Shift", false },
        { "", "", true }, { "a_b", "A B", true }, { "Keypad 1", "Keypad 2", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(compare_names_loosely(c.a, c.b) == 0, c.equal) << c.a << " / " << c.b;
    // The sign matters as well: a prefix sorts before the longer name, and "b" after "A" once case
    // is ignored.
    EXPECT_LT(compare_names_loosely("Left", "Left Shift"), 0);
    EXPECT_GT(compare_names_loosely("b", "A"), 0);
}

TEST(ControlNames, InternedNamesAreSharedCopies)
{
    std::string text = "Some Axis Name";
    const char* first = intern_name(text.c_str());
    // Changing the source afterwards shows that the interned name is a copy of its own.
    text[0] = 'X';
    EXPECT_STREQ(first, "Some Axis Name");
    EXPECT_EQ(intern_name("Some Axis Name"), first);
    EXPECT_NE(intern_name("Xome Axis Name"), first);
}

TEST(ControlNames, AliasesStandForTheirTargetOnce)
{
    std::string folder = make_temp_folder();
    std::string path = folder + "/log.txt";
    // The log path in the environment and the alias list are process-wide, so the child changes
    // them without affecting other tests. Each failing step returns its own number, which becomes
    // the exit code.
    auto result = run_in_subprocess([&] {
        setenv("KAVO_LOGFILE", path.c_str(), 1);
        free_aliases(); // a display opened earlier in this process added its own
        scoped_display_input scoped;
        display_input& input = scoped.input;
        fake_device pad;
        make_fake_device(&pad, "XInputGamepad0", 16, 6);
        pad.device.device_id = make_device_id(&input, pad.device.name);
        add_device(&input, &pad.device);
        // The second alias of the same name must be refused, and the next step shows that the
        // first target still holds.
        if (!add_alias("cursor-left", "Mouse Left") || add_alias("cursor-left", "Mouse Right"))
            return 1;
        uint32_t code = 0;
        if (!key_code_from_name(&input, &code, "cursor-left") || code != 0x2000)
            return 2;
        // Aliases are not chained.
        add_alias("chained", "cursor-left");
        // The target of an alias is looked up as a real name, so an alias that points to another
        // alias doesn't resolve.
        if (key_code_from_name(&input, &code, "chained"))
            return 3;
        add_alias("pad-a", "XInputGamepad0.key[12]");
        if (!key_code_from_name(&input, &code, "pad-a") || code != (pad.device.device_id | 12))
            return 4;
        add_alias("pad-x", "XInputGamepad0.axis[2]");
        axis_handle* axis = open_axis(&input, "pad-x");
        // The fake's axes read ten times their index, so 20 proves that the alias led to axis 2.
        if (!axis || read_axis(axis) != 20)
            return 5;
        close_axis(axis);
        return 0;
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;
    // Read after the child has ended; the refused alias must have left its message there.
    std::string log = read_whole_file(path);
    EXPECT_NE(log.find("Second alias for 'cursor-left' ('Mouse Right') ignored\n"), std::string::npos) << log;
}

TEST(DeviceIds, ComeFromTheNameAndStayFree)
{
    scoped_display_input scoped;
    display_input& input = scoped.input;
    // "AB": even positions 'A' = 65, odd 'B' = 66: ((66 x 256 + 65) << 16) & 0x7fff0000.
    EXPECT_EQ(make_device_id(&input, "AB"), ((66u * 256 + 65) << 16) & 0x7fff0000u);
    // An empty name sums to 0, and the id moves on to the first step, 0x10000.
    EXPECT_EQ(make_device_id(&input, ""), 0x10000u) << "0 is never an id";
    // Bytes above 127 count as negative: computed unsigned, still in bits 16-30.
    uint32_t high = make_device_id(&input, "\xe9\xe9");
    // Nothing may be set outside bits 16 to 30: the low bits carry the button index, and the top
    // bit is the release bit.
    EXPECT_EQ(high & ~0x7fff0000u, 0u);
    EXPECT_NE(high, 0u);

    fake_device a, b;
    make_fake_device(&a, "Same", 1, 0);
    make_fake_device(&b, "Same", 1, 0);
    a.device.device_id = make_device_id(&input, "Same");
    add_device(&input, &a.device);
    // Must come after the first device is added: the same name gives the same id, which is now
    // taken, so the result is one step higher.
    b.device.device_id = make_device_id(&input, "Same");
    EXPECT_EQ(b.device.device_id, a.device.device_id + 0x10000u);

    // Stepping past the top wraps within bits 16-30, never into the release bit.
    fake_device top;
    make_fake_device(&top, "top", 1, 0);
    top.device.device_id = 0x7fff0000u;
    add_device(&input, &top.device);
    // A name whose id is 0x7fff0000: odd sum x 256 + even sum = 0x7fff (mod 0x8000).
    char name[3] = { (char)0xff, (char)0x80, 0 }; // even -1, odd -128: -32769 -> 0x7fff
    // The id of this name is held by the device above. One step further would reach bit 31, so it
    // wraps to 0, which is never an id, and ends at 0x10000.
    EXPECT_EQ(make_device_id(&input, name), 0x10000u);
}

TEST_F(named_controls, AxesOpenOncePerDeviceWhileHandlesUseThem)
{
    axis_handle* first = open_axis(&input, "XInputGamepad1 axis 4");
    axis_handle* second = open_axis(&input, "XInputGamepad1.axis[5]");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Two handles share one opening of the device; the device is closed when the last handle goes.
    EXPECT_EQ(pad.open_calls, 1);
    EXPECT_EQ(read_axis(first), 40);
    EXPECT_EQ(read_axis(second), 50);
    close_axis(first);
    EXPECT_EQ(pad.close_calls, 0);
    close_axis(second);
    EXPECT_EQ(pad.close_calls, 1);
    EXPECT_EQ(pad.device.axis_users, 0);

    // With 6 axes, 5 is the highest index.
    EXPECT_EQ(open_axis(&input, "XInputGamepad1 axis 6"), nullptr);
    EXPECT_EQ(open_axis(&input, "XInputGamepad1 axis -1"), nullptr);
    EXPECT_EQ(open_axis(&input, "Nothing.axis[0]"), nullptr);
    // Makes the device refuse to open. The failed attempt must not leave a user counted, or a
    // later last close would never reach the device.
    pad.open_result = 0;
    EXPECT_EQ(open_axis(&input, "XInputGamepad1 axis 0"), nullptr);
    EXPECT_EQ(pad.device.axis_users, 0);
}

TEST_F(named_controls, ClosingDevicesClosesOpenAxesThenDestroysAll)
{
    axis_handle* axis = open_axis(&input, "RacingWheel#2 axis 1");
    ASSERT_NE(axis, nullptr);
    // The handle is still open on purpose: close_devices has to close the wheel's axes itself
    // before destroying it, and must skip that close for the pad, which has none open.
    close_devices(&input);
    EXPECT_EQ(wheel.close_calls, 1);
    EXPECT_EQ(pad.close_calls, 0) << "no axes were open";
    EXPECT_EQ(wheel.destroy_calls, 1);
    EXPECT_EQ(pad.destroy_calls, 1);
    EXPECT_EQ(input.devices, nullptr);
    free(axis); // its device is gone; only the handle's memory is left
}

} // namespace

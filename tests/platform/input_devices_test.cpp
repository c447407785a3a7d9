/*
 * Tests finding, naming and reading input devices by moving virtual SDL joysticks and checking
 * what the display's input half reports. The fixture starts controller input before a test and
 * detaches the sticks after it. A test attaches its sticks, lets found_devices find them, then
 * opens axes or resolves button names, and collects the button changes with take_all. Tests that
 * depend on environment options run in a child process.
 */
#include "platform/axis_handle.h"
#include "platform/clock.h"
#include "platform/control_names.h"
#include "platform/display_input.h"
#include "platform/input_device_cursor.h"
#include "platform/input_device_joystick.h"
#include "platform/input_device_pad.h"
#include "platform/sdl_controllers.h"
#include "tests/platform/fake_device.h"
#include "tests/platform/virtual_joysticks.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct taken_event {
    uint32_t code;
    int32_t pressed;
    int64_t ms;
};

// Empties the queue in order, so a second call returns only what has come since. Seconds and
// microseconds are joined into whole milliseconds to compare with platform_timer_ms: 12 s and
// 345678 us give 12345.
std::vector<taken_event> take_all(display_input* input)
{
    std::vector<taken_event> events;
    uint32_t code;
    int32_t pressed, s, us;
    while (take_input_event(input, &code, &pressed, &s, &us))
        events.push_back({ code, pressed, (int64_t)s * 1000 + us / 1000 });
    return events;
}

// The input half of a display with its devices found, as opening does.
struct found_devices {
    // This member cannot be copied, so neither can the struct; a copied input reference would
    // still point into the original.
    scoped_display_input scoped;
    display_input& input = scoped.input;

    // Axis names are gathered between the begin and finish calls, so the devices have to be added
    // between them. The tests attach their sticks before calling this.
    void find()
    {
        begin_axis_names(&input);
        discover_directinput(&input);
        discover_xinput(&input);
        add_cursor_device(&input);
        finish_axis_names(&input);
    }
    bool has_axis_name(const std::string& name) const
    {
        // The list ends at a null entry, and a null list counts as not having the name.
        for (const char* const* n = scoped.input.axis_names; n && *n; n++)
            if (name == *n)
                return true;
        return false;
    }
    // The body of a destructor runs before its members are destroyed, so the devices are closed
    // while the input half still exists.
    ~found_devices() { close_devices(&input); }
};

struct input_devices : ::testing::Test {
    // If controller input does not start, the fatal assertion keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(start_controller_input()); }
    // Runs after the test body has returned, so its found_devices has closed the devices before
    // the sticks are detached.
    void TearDown() override { detach_virtual_joysticks(); }
};

TEST_F(input_devices, AGameControllerIsAPadWithThePadsMapping)
{
    SDL_Joystick* pad = attach_virtual_pad("Virtual Pad");
    ASSERT_NE(pad, nullptr);
    found_devices found;
    found.find();
    input_device* device = find_device(&found.input, "XInputGamepad0");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->button_count, 16);
    EXPECT_EQ(device->axis_count, 6);
    EXPECT_EQ(find_device(&found.input, "VirtualPad"), nullptr) << "a pad counts once";
    for (int axis = 0; axis < 6; axis++)
        EXPECT_TRUE(found.has_axis_name("XInputGamepad0 axis " + std::to_string(axis)));
    uint32_t id = device->device_id;

    // Both spellings of an axis name take the pad's own axis index, where 4 is the left trigger
    // and 1 the left stick's Y.
    axis_handle* left_trigger = open_axis(&found.input, "XInputGamepad0 axis 4");
    axis_handle* left_y = open_axis(&found.input, "XInputGamepad0.axis[1]");
    ASSERT_NE(left_trigger, nullptr);
    ASSERT_NE(left_y, nullptr);
    EXPECT_EQ(read_axis(left_trigger), 0);
    set_virtual_axis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    set_virtual_axis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768); // pushed fully up
    set_virtual_button(pad, SDL_CONTROLLER_BUTTON_A, 1);
    // Reading an axis looks at the whole pad, and so delivers the press.
    EXPECT_EQ(read_axis(left_trigger), 32767);
    // SDL counts down as positive and the pad counts up, so the sign turns. Negating -32768 would
    // give 32768, one more than 16 bits hold, so 32767 is expected.
    EXPECT_EQ(read_axis(left_y), 32767);
    auto events = take_all(&found.input);
    ASSERT_EQ(events.size(), 1u);
    // A button's code is the device's id combined with the button's index; A has index 12 in the
    // pad's order.
    EXPECT_EQ(events[0].code, id | 12);
    EXPECT_EQ(events[0].pressed, 1);
    close_axis(left_trigger);
    close_axis(left_y);

    // Polls run once a button is bound; changes go out lowest bit first.
    uint32_t code;
    ASSERT_TRUE(key_code_from_name(&found.input, &code, "XInputGamepad0 button 0"));
    EXPECT_EQ(code, id | 0);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_Y, 1);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1);
    events = take_all(&found.input);
    ASSERT_EQ(events.size(), 4u);
    // The buttons were changed in the order A, Y, up, right shoulder, but come out by index: up 0,
    // right shoulder 9, the release of A 12, Y 15.
    EXPECT_EQ(events[0].code, id | 0);
    EXPECT_EQ(events[1].code, id | 9);
    EXPECT_EQ(events[2].code, id | 12);
    EXPECT_EQ(events[2].pressed, 0);
    EXPECT_EQ(events[3].code, id | 15);
}

TEST_F(input_devices, JoysticksGetUniqueNamesIdsAndAxisNames)
{
    attach_virtual_pad("Virtual Pad");
    attach_virtual_joystick("Dual Pad 2.1", 2, 4);
    attach_virtual_joystick("Dual Pad 2.1", 2, 4);
    // With neither axes nor buttons there is nothing to bind, and no device is expected for it
    // below.
    attach_virtual_joystick("Nothing At All", 0, 0);
    found_devices found;
    found.find();
    // Spaces and the dot drop out of the name. The second stick with the same name gets #2, which
    // its axis names carry as well.
    input_device* first = find_device(&found.input, "DualPad21");
    input_device* second = find_device(&found.input, "DualPad21#2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->device_id, second->device_id);
    EXPECT_EQ(first->button_count, 4);
    EXPECT_TRUE(found.has_axis_name("DualPad21 axis 1"));
    EXPECT_TRUE(found.has_axis_name("DualPad21#2 axis 0"));
    EXPECT_EQ(find_device(&found.input, "NothingAtAll"), nullptr);
    EXPECT_NE(find_device(&found.input, "XInputGamepad0"), nullptr);
    EXPECT_NE(find_device(&found.input, "cursor"), nullptr);
    // The cursor is found as a device, but its axes are not in the list of axis names.
    EXPECT_FALSE(found.has_axis_name("cursor axis 0"));
    // Names that are shown read back to the same button.
    uint32_t code;
    ASSERT_TRUE(key_code_from_name(&found.input, &code, key_name_from_code(&found.input, second->device_id | 3)));
    EXPECT_EQ(code, second->device_id | 3);
}

TEST_F(input_devices, JoystickButtonsAreBufferedWithTheirTimes)
{
    SDL_Joystick* stick = attach_virtual_joystick("Stick", 2, 3);
    found_devices found;
    found.find();
    input_device* device = find_device(&found.input, "Stick");
    ASSERT_NE(device, nullptr);

    set_virtual_button(stick, 1, 1); // before anything was bound: not collected
    EXPECT_TRUE(take_all(&found.input).empty());
    // Released again, so that the press after binding is a real change of state.
    set_virtual_button(stick, 1, 0);

    uint32_t code;
    // Resolving one button's name starts collection for the whole device: the press of button 2 is
    // expected below although only button 1 was named.
    ASSERT_TRUE(key_code_from_name(&found.input, &code, "Stick.key[1]"));
    int64_t before = platform_timer_ms();
    set_virtual_button(stick, 1, 1);
    set_virtual_button(stick, 2, 1);
    set_virtual_button(stick, 1, 0);
    int64_t after = platform_timer_ms();
    auto events = take_all(&found.input);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].code, device->device_id | 1);
    EXPECT_EQ(events[0].pressed, 1);
    EXPECT_EQ(events[1].code, device->device_id | 2);
    EXPECT_EQ(events[2].code, device->device_id | 1);
    EXPECT_EQ(events[2].pressed, 0);
    for (const auto& e : events) {
        // A stamp may fall a millisecond short of the first reading, but it may not lie after the
        // second.
        EXPECT_GE(e.ms, before - 1);
        EXPECT_LE(e.ms, after);
    }
}

TEST_F(input_devices, ALostReleaseIsMadeGoodFromTheButtonsState)
{
    SDL_Joystick* stick = attach_virtual_joystick("Stick", 0, 1);
    found_devices found;
    found.find();
    input_device* device = find_device(&found.input, "Stick");
    ASSERT_NE(device, nullptr);
    uint32_t code;
    ASSERT_TRUE(key_code_from_name(&found.input, &code, "Stick button 0"));
    // 26 changes between two polls: the buffer keeps 25, ending on a press;
    // the release behind them is lost from the buffer.
    for (int i = 0; i < 26; i++)
        set_virtual_button(stick, 0, i % 2 == 0);
    auto events = take_all(&found.input);
    // Even i presses and odd i releases, so the 25th change is the press at i = 24 and the 26th,
    // at i = 25, is the release that does not fit. The 25 buffered changes and one release made
    // from the button's current state give 26 events.
    ASSERT_EQ(events.size(), 26u);
    EXPECT_EQ(events.back().code, code);
    EXPECT_EQ(events.back().pressed, 0);
}

TEST_F(input_devices, AbsoluteAxesReadWhereTheyStand)
{
    SDL_Joystick* stick = attach_virtual_joystick("Throttle", 2, 0);
    set_virtual_axis(stick, 1, 20000); // before the axes were opened
    found_devices found;
    found.find();
    axis_handle* x = open_axis(&found.input, "Throttle axis 0");
    axis_handle* y = open_axis(&found.input, "Throttle.axis[1]");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    // The stick has not moved since the axis was opened, so the value must come from its present
    // position, not from a change.
    EXPECT_EQ(read_axis(y), 20000);
    set_virtual_axis(stick, 0, -32768);
    // The range is symmetric, -32767 to 32767, so SDL's lowest value comes back one higher.
    EXPECT_EQ(read_axis(x), -32767);
    EXPECT_EQ(read_axis(x), -32767) << "absolute: reading does not reset it";
    set_virtual_axis(stick, 0, 1234);
    EXPECT_EQ(read_axis(x), 1234);
    // The stick has axes 0 and 1, so index 2 is the first that does not exist, and opening it
    // gives null.
    EXPECT_EQ(open_axis(&found.input, "Throttle axis 2"), nullptr);
    close_axis(x);
    close_axis(y);
}

// The arguments are the adjustment kept between calls, the device's stamp and the timer's present
// time. The adjustment is taken off the stamp; if the result is still ahead of the timer, the
// excess is added to the adjustment and the timer's time is returned.
TEST(DeviceStamps, AStampAheadOfTheTimerSetsTheAdjustment)
{
    int32_t adjustment = 0;
    EXPECT_EQ(adjust_device_stamp(&adjustment, 10000, 10000), 10000);
    EXPECT_EQ(adjustment, 0);
    EXPECT_EQ(adjust_device_stamp(&adjustment, 10040, 10000), 10000); // 40 ms ahead
    EXPECT_EQ(adjustment, 40);
    EXPECT_EQ(adjust_device_stamp(&adjustment, 10100, 10200), 10060); // moved back by 40
    EXPECT_EQ(adjustment, 40);
    // 10300 less 40 is 10260, which is 10 ahead of 10250, so the adjustment grows from 40 to 50.
    EXPECT_EQ(adjust_device_stamp(&adjustment, 10300, 10250), 10250); // further ahead still
    EXPECT_EQ(adjustment, 50);
}

TEST_F(input_devices, BufferedStampsAreNeverInTheFuture)
{
    attach_virtual_joystick("Stick", 0, 2);
    std::string folder = make_temp_folder();
    std::string path = folder + "/log.txt";
    // Each check returns its own exit code, because a failed expectation inside the child would
    // not count against the test in this process.
    auto result = run_in_subprocess([&] {
        setenv("KAVO_LOGFILE", path.c_str(), 1);
        found_devices found;
        found.find();
        input_device* device = find_device(&found.input, "Stick");
        uint32_t code;
        if (!device || !key_code_from_name(&found.input, &code, "Stick button 1"))
            return 1;
        // Far enough ahead that no scheduling delay can bring it into the past.
        int64_t now = platform_timer_ms();
        buffer_device_button(device, 1, 1, now + 60000);
        auto first = take_all(&found.input);
        int64_t after = platform_timer_ms();
        if (first.size() != 1 || first[0].pressed != 1)
            return 2;
        // Queued at the time it was taken, not a minute from now.
        if (first[0].ms < now || first[0].ms > after)
            return 3;
        // The adjustment is worked out from the first event, since the moment it was taken is
        // known only to lie between now and after. Taken 3 ms after now, it gives 59997, and the
        // second stamp must move back by just that much.
        int64_t adjustment = now + 60000 - first[0].ms;
        int64_t stamp = platform_timer_ms();
        buffer_device_button(device, 1, 0, stamp);
        auto second = take_all(&found.input);
        // A later stamp is moved back as far as the first was ahead.
        if (second.size() != 1 || second[0].pressed != 0 || second[0].ms != stamp - adjustment)
            return 4;
        return 0;
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;
    std::string log = read_whole_file(path);
    EXPECT_NE(log.find("Killing Stick\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Timestamp adjustment was "), std::string::npos) << log;
}

TEST_F(input_devices, WithPadsOffAControllerIsAJoystick)
{
    attach_virtual_pad("Virtual Pad");
    auto result = run_in_subprocess([&] {
        setenv("KAVO_OPTIONS", "[xinput:off]", 1);
        found_devices found;
        found.find();
        if (find_device(&found.input, "XInputGamepad0"))
            return 1;
        input_device* device = find_device(&found.input, "VirtualPad");
        // SDL_CONTROLLER_AXIS_MAX is 6, the same count a pad has, so it is the name that tells the
        // joystick from the pad.
        if (!device || device->axis_count != SDL_CONTROLLER_AXIS_MAX)
            return 2;
        return 0;
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

TEST_F(input_devices, TheMouseWithAllDevicesHasRelativeAxes)
{
    auto result = run_in_subprocess([&] {
        setenv("KAVO_OPTIONS", "[dinputsticksonly:off]", 1);
        found_devices found;
        found.find();
        input_device* mouse = find_device(&found.input, "Mouse");
        if (!mouse || mouse->axis_count != 3 || mouse->button_count != 5)
            return 1;
        // The mouse's axes are left out of the list of names, yet they can be opened by name, as
        // the next lines do.
        if (found.has_axis_name("Mouse axis 0"))
            return 2;
        axis_handle* x = open_axis(&found.input, "mouse-x");
        axis_handle* wheel = open_axis(&found.input, "Mouse axis 2");
        if (!x || !wheel)
            return 3;
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_MOUSEMOTION;
        event.motion.xrel = 5;
        SDL_PushEvent(&event);
        // SDL_PushEvent copies the event into the queue, so the same variable can be altered and
        // pushed again.
        event.motion.xrel = 7;
        SDL_PushEvent(&event);
        SDL_zero(event);
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = -1;
        SDL_PushEvent(&event);
        // The operands of || run from left to right: the first read takes the sum 5 + 7 = 12 and
        // resets it, so the second finds 0.
        if (read_axis(x) != 12 || read_axis(x) != 0)
            return 4;
        // One wheel step counts 120, and it is negative when the wheel turns towards the user.
        if (read_axis(wheel) != -120)
            return 5;
        uint32_t right;
        // right is compared only after the name has been resolved, as it has no value before that.
        if (!key_code_from_name(&found.input, &right, "mouse-right") || right != (mouse->device_id | 1))
            return 6;
        SDL_zero(event);
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = SDL_BUTTON_RIGHT;
        event.button.state = SDL_PRESSED;
        SDL_PushEvent(&event);
        auto events = take_all(&found.input);
        if (events.size() != 1 || events[0].code != right || events[0].pressed != 1)
            return 7;
        close_axis(x);
        close_axis(wheel);
        return 0;
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

TEST(CursorDevice, ReadsClientAreaPixels)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("cursor", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        // The inner block closes the devices and frees the input half before the window they read
        // from is destroyed.
        scoped_display_input scoped;
        scoped.input.window = window;
        ASSERT_TRUE(add_cursor_device(&scoped.input));
        axis_handle* x = open_axis(&scoped.input, "cursor-x");
        axis_handle* y = open_axis(&scoped.input, "cursor.axis[1]");
        ASSERT_NE(x, nullptr);
        ASSERT_NE(y, nullptr);
        // The two coordinates differ, so swapped axes would be noticed.
        SDL_WarpMouseInWindow(window, 37, 21);
        SDL_PumpEvents();
        EXPECT_EQ(read_axis(x), 37);
        EXPECT_EQ(read_axis(y), 21);
        close_axis(x);
        close_axis(y);
        close_devices(&scoped.input);
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(DeviceNames, SystemNamesBecomeUniqueControlNames)
{
    scoped_display_input scoped;
    display_input* input = &scoped.input;
    // The extra byte holds the terminator; the name itself may take 63 bytes.
    char name[device_name_max + 1];
    make_device_name(input, "Dual Pad 2.1", name);
    EXPECT_STREQ(name, "DualPad21");
    make_device_name(input, "  ..\t", name);
    // Blanks and dots are dropped, and with nothing left the name falls back to Joystick, as it
    // does for a null name.
    EXPECT_STREQ(name, "Joystick");
    make_device_name(input, nullptr, name);
    EXPECT_STREQ(name, "Joystick");

    std::string long_name(70, 'x');
    make_device_name(input, long_name.c_str(), name);
    EXPECT_EQ(std::string(name), std::string(63, 'x'));
    fake_device first;
    make_fake_device(&first, name, 1, 0);
    add_device(input, &first.device);
    // A separate buffer is needed because the first device still points at name; writing there
    // would rename it.
    char second_name[device_name_max + 1];
    make_device_name(input, long_name.c_str(), second_name);
    // The suffix has to fit within the 63 bytes, so the stem is cut to 61 to make room for #2.
    EXPECT_EQ(std::string(second_name), std::string(61, 'x') + "#2");

    // 62 ASCII bytes and a two-byte character: the character is not split.
    std::string accented = std::string(62, 'y') + "\xc3\xa9";
    char third_name[device_name_max + 1];
    make_device_name(input, accented.c_str(), third_name);
    // The text is 64 bytes long. Cutting it at 63 would leave half of the last character, so the
    // whole character goes and 62 bytes remain.
    EXPECT_EQ(std::string(third_name), std::string(62, 'y'));
}

} // namespace

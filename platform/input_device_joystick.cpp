/*
 * Turns SDL's joystick and mouse events into queued button events and readable axis values.
 * Discovery allocates a record per controller and puts it on the registered list, where an SDL
 * event watch finds it and, while it is acquired, stores axis values and buffers button changes.
 * Polling or reading a device empties that buffer under the lock and queues the events once the
 * lock is released. The button states remembered in each record drop changes that bring nothing
 * new.
 */
#include "platform/input_device_joystick.h"

#include "platform/clock.h"
#include "platform/control_names.h"
#include "platform/display_input.h"
#include "platform/log.h"
#include "platform/options.h"
#include "platform/sdl_controllers.h"

#include <SDL2/SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

const int32_t axis_limit = 100;
const int32_t button_limit = 500;
const int32_t axis_range = 32767;
// The mouse as a device: x, y and the wheel (in the usual 120 units a notch);
// left, right, middle and the two side buttons.
const int32_t mouse_axes = 3;
const int32_t mouse_buttons = 5;
const int32_t wheel_notch = 120;

enum source_kind { source_joystick, source_mouse };

// A button change waiting to be queued; its stamp is on the platform timer so that it can be
// compared with platform_timer_ms when it is taken out.
struct buffered_button {
    int32_t button;
    int32_t down;
    int64_t stamp_ms;
};

// `device` must stay the first member, because the operations receive an input_device pointer and
// cast it to this type. The list link, the axis values, the buffer and the acquired flag are
// shared with the event watch and need registry_mutex once the device is registered; button_states
// and adjustment are not touched by the watch.
struct generic_device {
    input_device device;
    generic_device* next_registered;
    source_kind source;
    SDL_Joystick* joystick;
    SDL_JoystickID instance;
    int32_t* axis_values;
    uint8_t* button_states;
    buffered_button buffer[device_buffer_size];
    int32_t buffered;
    bool overflowed;
    int32_t adjustment;
    bool polled;   // SDL must be asked for the joystick's news first
    bool relative; // axes sum motion since the last read
    bool acquired; // changes are collected only while acquired
    char name[device_name_max + 1];
};

// The devices that SDL's events feed. The events arrive on whichever thread
// pumps them (the window's, or this one while polling), so the intake and the
// readers share a lock. SDL is never called with it held: SDL holds its own
// locks while it hands out events.
std::mutex registry_mutex;
generic_device* registered;

// The caller holds registry_mutex. The mouse is matched by its kind alone, so the instance given
// for it does not matter.
generic_device* find_source(source_kind source, SDL_JoystickID instance)
{
    for (generic_device* d = registered; d; d = d->next_registered)
        if (d->source == source && (source == source_mouse || d->instance == instance))
            return d;
    return nullptr;
}

// Carries an event's age over to the platform timer, as the two clocks need not start together:
// stamp 5000 at tick 5012 is 12 ms old, so a timer at 90000 gives 89988. The unsigned subtraction
// keeps the age right when the 32-bit ticks wrap.
int64_t platform_stamp(Uint32 sdl_timestamp)
{
    Uint32 age = SDL_GetTicks() - sdl_timestamp;
    return platform_timer_ms() - (int64_t)age;
}

// The caller holds registry_mutex. The range check also drops the -1 that mouse_button_index gives
// for an unknown button, and joystick buttons beyond the limit.
void buffer_locked(generic_device* d, int32_t button, int32_t down, int64_t stamp_ms)
{
    if (!d->acquired || button < 0 || button >= d->device.button_count)
        return;
    // The 26th change since the last update is dropped and only flagged; update_device then finds
    // the lost result by asking for the present states.
    if (d->buffered == device_buffer_size) {
        d->overflowed = true;
        return;
    }
    d->buffer[d->buffered++] = { button, down ? 1 : 0, stamp_ms };
}

// The caller holds registry_mutex. For a relative device `value` is a motion to add, for an
// absolute one it is the new position.
void move_axis_locked(generic_device* d, int32_t axis, int32_t value)
{
    if (!d->acquired || axis < 0 || axis >= d->device.axis_count)
        return;
    if (d->relative) {
        d->axis_values[axis] += value;
    } else {
        // SDL's axes reach -32768; cutting that to -32767 makes both directions equally long.
        if (value < -axis_range)
            value = -axis_range;
        d->axis_values[axis] = value;
    }
}

// These indices are the button numbers in the control names, and the table in current_button must
// list the buttons in the same order, or the comparison after an overflow would mix them up.
int32_t mouse_button_index(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
    }
}

// The lock is held for the whole call, so a device that was found cannot be unregistered and freed
// while it is being updated. SDL ignores what an event watch returns.
int device_event_watch(void*, SDL_Event* event)
{
    std::lock_guard<std::mutex> lock(registry_mutex);
    generic_device* d;
    switch (event->type) {
    case SDL_JOYAXISMOTION:
        if ((d = find_source(source_joystick, event->jaxis.which)))
            move_axis_locked(d, event->jaxis.axis, event->jaxis.value);
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if ((d = find_source(source_joystick, event->jbutton.which)))
            buffer_locked(d, event->jbutton.button, event->jbutton.state == SDL_PRESSED,
                          platform_stamp(event->jbutton.timestamp));
        break;
    case SDL_MOUSEMOTION:
        // SDL also makes mouse events out of touches; those are left out here, as they are for the
        // wheel and the buttons.
        if (event->motion.which != SDL_TOUCH_MOUSEID && (d = find_source(source_mouse, 0))) {
            move_axis_locked(d, 0, event->motion.xrel);
            move_axis_locked(d, 1, event->motion.yrel);
        }
        break;
    case SDL_MOUSEWHEEL:
        if (event->wheel.which != SDL_TOUCH_MOUSEID && (d = find_source(source_mouse, 0))) {
            // A flipped wheel reports its direction reversed, so the sign is turned back: y of -2
            // when flipped counts as 2 notches, or 240 units.
            int32_t notches = event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event->wheel.y : event->wheel.y;
            move_axis_locked(d, 2, notches * wheel_notch);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event->button.which != SDL_TOUCH_MOUSEID && (d = find_source(source_mouse, 0)))
            buffer_locked(d, mouse_button_index(event->button.button), event->button.state == SDL_PRESSED,
                          platform_stamp(event->button.timestamp));
        break;
    default:
        break;
    }
    return 0;
}

// Only the first device installs the watch, so each event is taken in once however many devices
// there are. SDL is called after the inner block has released the lock.
void register_device(generic_device* d)
{
    bool first;
    {
        std::lock_guard<std::mutex> lock(registry_mutex);
        first = registered == nullptr;
        d->next_registered = registered;
        registered = d;
    }
    if (first)
        SDL_AddEventWatch(device_event_watch, nullptr);
}

// Once this returns the watch can no longer reach the device, which makes it the step that must
// come before freeing. The watch goes with the last device, so a later first one installs it
// again.
void unregister_device(generic_device* d)
{
    bool last;
    {
        std::lock_guard<std::mutex> lock(registry_mutex);
        for (generic_device** link = &registered; *link; link = &(*link)->next_registered) {
            if (*link == d) {
                *link = d->next_registered;
                break;
            }
        }
        last = registered == nullptr;
    }
    if (last)
        SDL_DelEventWatch(device_event_watch, nullptr);
}

// Asks SDL for a button's state now, which is why it must be called without registry_mutex.
// `button` must be below the device's button_count, as it indexes the table for the mouse.
int32_t current_button(generic_device* d, int32_t button)
{
    if (d->source == source_mouse) {
        static const int32_t sdl_buttons[mouse_buttons] = {
            SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1, SDL_BUTTON_X2,
        };
        return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON(sdl_buttons[button])) ? 1 : 0;
    }
    return SDL_JoystickGetButton(d->joystick, button) ? 1 : 0;
}

// Starts collecting changes; serves both enable_keys and open_axes, so it may be called on a
// device that is already acquired.
void acquire(generic_device* d)
{
    // An absolute axis reads where it stands from the start, not 0 until it
    // first moves.
    int32_t seeds[axis_limit] = {};
    // Read before the lock is taken, because SDL may hold its own locks while the watch waits for
    // ours.
    if (!d->relative)
        for (int32_t axis = 0; axis < d->device.axis_count; axis++)
            seeds[axis] = SDL_JoystickGetAxis(d->joystick, axis);
    std::lock_guard<std::mutex> lock(registry_mutex);
    // A second user must not reset the axes: motion summed since the last read would be lost.
    if (d->acquired)
        return;
    d->acquired = true;
    for (int32_t axis = 0; axis < d->device.axis_count; axis++)
        d->axis_values[axis] = seeds[axis] < -axis_range ? -axis_range : seeds[axis];
}

// Drops what is still buffered, so that old changes do not turn up as events after the device is
// acquired again.
void unacquire(generic_device* d)
{
    std::lock_guard<std::mutex> lock(registry_mutex);
    d->acquired = false;
    d->buffered = 0;
    d->overflowed = false;
}

void queue_button_change(generic_device* d, int32_t button, int32_t down, int64_t stamp_ms,
                         int64_t now_ms, bool own_stamp)
{
    // An overflow check may meet buttons that the buffered changes already brought up to date;
    // without this test they would be reported twice.
    if (d->button_states[button] == down)
        return;
    d->button_states[button] = (uint8_t)down;
    uint32_t code = d->device.device_id | (uint32_t)button;
    // A change found by comparison has no time of its own, so it is queued as happening now and
    // leaves the adjustment alone.
    if (!own_stamp) {
        queue_input_event_now(d->device.owner, code, down);
        return;
    }
    int64_t t = adjust_device_stamp(&d->adjustment, stamp_ms, now_ms);
    // Splits milliseconds into seconds and microseconds: 12345 becomes 12 and 345000.
    queue_input_event(d->device.owner, code, down, (int32_t)(t / 1000), (int32_t)(t % 1000) * 1000);
}

// Takes the buffered changes into events. When the buffer overflowed, what
// it lost is made good by comparing every button with its state now.
void update_device(generic_device* d)
{
    // The update can call the watch on this very thread, and the watch takes registry_mutex, so
    // this must happen before the lock below.
    if (d->polled)
        SDL_JoystickUpdate();
    // Copied out so that the events are queued without the lock, and the watch can refill the
    // buffer meanwhile.
    buffered_button taken[device_buffer_size];
    int32_t count;
    bool overflowed;
    {
        std::lock_guard<std::mutex> lock(registry_mutex);
        count = d->buffered;
        memcpy(taken, d->buffer, sizeof(buffered_button) * (size_t)count);
        d->buffered = 0;
        overflowed = d->overflowed;
        d->overflowed = false;
    }
    // Read after the buffer was taken, so that a change buffered just before does not seem to lie
    // in the future.
    int64_t now = platform_timer_ms();
    for (int32_t i = 0; i < count; i++)
        queue_button_change(d, taken[i].button, taken[i].down, taken[i].stamp_ms, now, true);
    // Runs after the buffered changes, so those keep their order and stamps and only the remaining
    // differences are added.
    if (overflowed)
        for (int32_t button = 0; button < d->device.button_count; button++)
            queue_button_change(d, button, current_button(d, button), 0, now, false);
}

int32_t generic_enable(input_device* device)
{
    acquire((generic_device*)device);
    return 1;
}

// The last axis user is gone, but a device with a bound button must go on collecting changes for
// its polls.
void generic_close_axes(input_device* device)
{
    if (!device->key_events)
        unacquire((generic_device*)device);
}

int32_t generic_read(input_device* device, int32_t axis)
{
    generic_device* d = (generic_device*)device;
    // Comes before the range check, so even a read of an unknown axis, which yields 0, brings the
    // button events up to date.
    update_device(d);
    if (axis < 0 || axis >= device->axis_count)
        return 0;
    std::lock_guard<std::mutex> lock(registry_mutex);
    int32_t value = d->axis_values[axis];
    // Reading uses the motion up: moves of 5 and 3 read as 8, and the next read gives 0 unless the
    // mouse moved again.
    if (d->relative)
        d->axis_values[axis] = 0;
    return value;
}

void generic_poll(input_device* device)
{
    update_device((generic_device*)device);
}

void generic_destroy(input_device* device)
{
    generic_device* d = (generic_device*)device;
    log_printf("Killing %s\n", d->name);
    if (d->adjustment > 0)
        log_printf("Timestamp adjustment was %d\n", d->adjustment);
    // Unregistered before the joystick is closed and the record freed, so no event can reach it
    // halfway. The single free also releases the axis values and button states.
    unregister_device(d);
    if (d->joystick)
        SDL_JoystickClose(d->joystick);
    free(d);
}

const input_device_ops generic_ops = {
    generic_enable, generic_enable, generic_close_axes, generic_read, generic_poll, generic_destroy,
};

// The record with its axis values and button states behind it.
generic_device* allocate_device(display_input* input, const char* system_name, int32_t axes,
                                int32_t buttons)
{
    // One zeroed block holds the record, then the axis values, then the button states; the 4-byte
    // values come first because the single bytes need no alignment.
    size_t size = sizeof(generic_device) + sizeof(int32_t) * (size_t)axes + (size_t)buttons;
    generic_device* d = (generic_device*)calloc(1, size);
    if (!d)
        return nullptr;
    d->axis_values = (int32_t*)(d + 1);
    d->button_states = (uint8_t*)(d->axis_values + axes);
    // The name must be made first, since the device id is derived from it.
    make_device_name(input, system_name, d->name);
    d->device.name = d->name;
    d->device.axis_count = axes;
    d->device.button_count = buttons;
    d->device.ops = &generic_ops;
    d->device.device_id = make_device_id(input, d->name);
    return d;
}

void log_axis_kinds(int32_t axes, const char* kind)
{
    for (int32_t axis = 0; axis < axes; axis++)
        log_printf("axis %d is %s\n", axis, kind);
}

// Returns 0 only when memory ran out, which also keeps the joysticks from being added.
int add_mouse_device(display_input* input)
{
    log_printf("%s (%s)\n", "Mouse", "Mouse");
    generic_device* d = allocate_device(input, "Mouse", mouse_axes, mouse_buttons);
    if (!d) {
        log_printf("Out of memory\n");
        return 0;
    }
    log_printf("%d axes, %d keys\n", mouse_axes, mouse_buttons);
    log_axis_kinds(mouse_axes, "relative");
    d->source = source_mouse;
    d->relative = true;
    register_device(d);
    add_device(input, &d->device);
    return 1;
}

// Sets up the joystick at SDL's index. 0 only when memory ran out, which ends
// the roll call.
int add_joystick_device(display_input* input, int32_t index, int skip_pads)
{
    const char* system_name = SDL_JoystickNameForIndex(index);
    if (!system_name)
        system_name = "";
    const char* path = SDL_JoystickPathForIndex(index);
    log_printf("%s (%s)\n", system_name, path ? path : system_name);
    // A skipped, unopenable or empty device returns 1, so the roll call goes on to the next one.
    if (skip_pads && SDL_IsGameController(index)) {
        log_printf("Ignoring XInput device\n");
        return 1;
    }
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (!joystick) {
        log_printf("Can't create \"%s\"\n", system_name);
        return 1;
    }
    int32_t axes = SDL_JoystickNumAxes(joystick);
    int32_t buttons = SDL_JoystickNumButtons(joystick);
    if (axes < 0)
        axes = 0;
    if (buttons < 0)
        buttons = 0;
    if (axes == 0 && buttons == 0) {
        log_printf("Ignoring Dunsel device\n");
        SDL_JoystickClose(joystick);
        return 1;
    }
    log_printf("%d axes, %d keys\n", axes, buttons);
    if (axes > axis_limit) {
        log_printf("Wow! This thing has a lot of axes!\nThe first ignored axis is called \"%s\"\n",
                   "Axis 100");
        // More than a matter of taste: acquire keeps its starting values in an array of axis_limit
        // entries.
        axes = axis_limit;
    }
    if (buttons > button_limit) {
        log_printf("Wow! This thing has a lot of buttons!\nThe first ignored button is called \"%s\"\n",
                   "Button 500");
        buttons = button_limit;
    }
    log_axis_kinds(axes, "absolute");

    generic_device* d = allocate_device(input, system_name, axes, buttons);
    if (!d) {
        log_printf("Out of memory\n");
        // No record owns the joystick yet, so it has to be closed here.
        SDL_JoystickClose(joystick);
        return 0;
    }
    d->source = source_joystick;
    d->joystick = joystick;
    // Events name a joystick by its instance id, not by the index used to open it, so this must be
    // set before the device is registered.
    d->instance = SDL_JoystickInstanceID(joystick);
    d->polled = true;
    for (int32_t axis = 0; axis < axes; axis++) {
        char axis_name[256];
        snprintf(axis_name, sizeof axis_name, "%.200s axis %d", d->name, axis);
        log_printf("Adding axis \"%s\"\n", axis_name);
        add_axis_name(input, axis_name);
    }
    register_device(d);
    add_device(input, &d->device);
    return 1;
}

void add_old_control_aliases()
{
    static const char* const pairs[][2] = {
        { "mouse-x", "Mouse.axis[0]" },       { "mouse-y", "Mouse.axis[1]" },
        { "mouse-left", "Mouse.key[0]" },     { "mouse-right", "Mouse.key[1]" },
        { "mouse-middle", "Mouse.key[2]" },   { "joystick-a-x", "Joystick1.axis[0]" },
        { "joystick-a-y", "Joystick1.axis[1]" }, { "joystick-a-1", "Joystick1.key[0]" },
        { "joystick-a-2", "Joystick1.key[1]" }, { "joystick-b-x", "Joystick2.axis[0]" },
        { "joystick-b-y", "Joystick2.axis[1]" }, { "joystick-b-1", "Joystick2.key[0]" },
        { "joystick-b-2", "Joystick2.key[1]" },
    };
    for (const auto& pair : pairs)
        add_alias(pair[0], pair[1]);
}

} // namespace

// Starting from 0 the adjustment can only grow. Stamp 1050 at time 1000 sets it to 50 and returns
// 1000; stamp 1070 at time 1030 then returns 1020.
int64_t adjust_device_stamp(int32_t* adjustment, int64_t stamp_ms, int64_t now_ms)
{
    int64_t t = stamp_ms - *adjustment;
    if (t > now_ms) {
        *adjustment = (int32_t)(stamp_ms - now_ms);
        t = now_ms;
    }
    return t;
}

void buffer_device_button(input_device* device, int32_t button, int32_t down, int64_t stamp_ms)
{
    std::lock_guard<std::mutex> lock(registry_mutex);
    buffer_locked((generic_device*)device, button, down, stamp_ms);
}

// The option `xinput` is read here as in discover_xinput, with the same default, so the two agree
// on who takes the game controllers.
int discover_directinput(display_input* input)
{
    if (!option_bool("dinput", 1)) {
        log_printf("DirectInput disabled\n");
        return 0;
    }
    log_printf("Creating DirectInput object\n");
    if (!start_controller_input())
        return 0;
    // A game controller plays a pad unless pads are off; then it is one of
    // these devices instead, so that it counts once either way.
    int skip_pads = option_bool("xinput", 1);
    log_printf("DirectInput roll call...\n");
    bool memory_left = true;
    if (!option_bool("dinputsticksonly", 1))
        memory_left = add_mouse_device(input);
    // SDL gives a negative count on failure, and the loop then does not run.
    int32_t joysticks = SDL_NumJoysticks();
    for (int32_t i = 0; i < joysticks && memory_left; i++)
        memory_left = add_joystick_device(input, i, skip_pads);
    log_printf("End of DirectInput roll call\n");
    add_old_control_aliases();
    return 1;
}

/*
 * Offers up to four SDL game controllers as pads with a 16-bit button word and six axes. Discovery
 * opens each controller and adds a device for it. Polling and reading then take the same path: a
 * fresh snapshot is compared with the button word kept from the last look, and the differences are
 * queued as events. Reading an axis therefore reports button changes too.
 */
#include "platform/input_device_pad.h"

#include "platform/display_input.h"
#include "platform/log.h"
#include "platform/options.h"
#include "platform/sdl_controllers.h"

#include <SDL2/SDL.h>
#include <cstdio>
#include <cstdlib>

namespace {

const int32_t pad_limit = 4;
const int32_t pad_buttons = 16;
const int32_t pad_axes = 6;

// `device` must stay the first member, because the operations cast their input_device pointer to
// this type.
struct pad_device {
    input_device device;
    int32_t pad_number;
    uint16_t buttons; // the button word of the last look
    SDL_GameController* controller;
    char name[32];
};

struct pad_state {
    uint16_t buttons;
    int32_t axes[pad_axes];
};

struct button_bit {
    SDL_GameControllerButton button;
    int32_t bit;
};

// The bit is also the button's index in its event code. Bits 10 and 11 have no entry, so they stay
// clear and never cause an event.
const button_bit button_bits[] = {
    { SDL_CONTROLLER_BUTTON_DPAD_UP, 0 },      { SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1 },
    { SDL_CONTROLLER_BUTTON_DPAD_LEFT, 2 },    { SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 3 },
    { SDL_CONTROLLER_BUTTON_START, 4 },        { SDL_CONTROLLER_BUTTON_BACK, 5 },
    { SDL_CONTROLLER_BUTTON_LEFTSTICK, 6 },    { SDL_CONTROLLER_BUTTON_RIGHTSTICK, 7 },
    { SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 8 }, { SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 9 },
    { SDL_CONTROLLER_BUTTON_A, 12 },           { SDL_CONTROLLER_BUTTON_B, 13 },
    { SDL_CONTROLLER_BUTTON_X, 14 },           { SDL_CONTROLLER_BUTTON_Y, 15 },
};

// SDL's sticks are down positive; a pad's are up positive.
int32_t up_positive(int32_t value)
{
    // Plain negation of -32768 would give 32768, one past the range of an axis; 32767 becomes
    // -32767.
    return value == -32768 ? 32767 : -value;
}

int32_t trigger_value(int32_t value)
{
    return value < 0 ? 0 : value;
}

// A pad that has gone away reads as centred sticks, released triggers and no
// buttons.
void get_pad_state(pad_device* pad, pad_state* state)
{
    *state = {};
    SDL_GameControllerUpdate();
    SDL_GameController* c = pad->controller;
    // Leaves the cleared state, so buttons held when the pad went away differ from the last look
    // and are queued as released.
    if (!c || !SDL_GameControllerGetAttached(c))
        return;
    for (const button_bit& b : button_bits)
        if (SDL_GameControllerGetButton(c, b.button))
            state->buttons |= (uint16_t)(1u << b.bit);
    state->axes[0] = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    state->axes[1] = up_positive(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    state->axes[2] = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    state->axes[3] = up_positive(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    state->axes[4] = trigger_value(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    state->axes[5] = trigger_value(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
}

// Looks at the pad, queueing an event for every button that changed since
// the last look, lowest bit first.
void look_at_pad(pad_device* pad, pad_state* state)
{
    get_pad_state(pad, state);
    // A set bit marks a difference: 0x1001 before and 0x1002 now give 0x0003, so bit 0 is queued
    // as released and bit 1 as pressed, while bit 12 stays quiet.
    uint16_t changed = (uint16_t)(state->buttons ^ pad->buttons);
    for (int32_t bit = 0; bit < pad_buttons; bit++) {
        if (!(changed & (1u << bit)))
            continue;
        queue_input_event_now(pad->device.owner, pad->device.device_id | (uint32_t)bit,
                              (state->buttons >> bit) & 1);
    }
    pad->buttons = state->buttons;
}

// The controller is already open since discovery, so nothing is left to prepare; the 1 accepts
// axis use and, as key_events, turns polling on.
int32_t pad_enable(input_device*)
{
    return 1;
}

void pad_close_axes(input_device*)
{
}

int32_t pad_read(input_device* device, int32_t axis)
{
    // The look comes before the range check, so its button events are queued even when the axis is
    // unknown and reads 0.
    pad_state state;
    look_at_pad((pad_device*)device, &state);
    if (axis < 0 || axis >= pad_axes)
        return 0;
    return state.axes[axis];
}

void pad_poll(input_device* device)
{
    // Only the queued events matter here; the axis values are thrown away.
    pad_state state;
    look_at_pad((pad_device*)device, &state);
}

void pad_destroy(input_device* device)
{
    pad_device* pad = (pad_device*)device;
    // Closed first, as the pointer to it lies in the record being freed. The name goes with the
    // record as well.
    if (pad->controller)
        SDL_GameControllerClose(pad->controller);
    free(pad);
}

const input_device_ops pad_ops = {
    pad_enable, pad_enable, pad_close_axes, pad_read, pad_poll, pad_destroy,
};

} // namespace

int discover_xinput(display_input* input)
{
    if (!option_bool("xinput", 1)) {
        log_printf("XInput disabled\n");
        return 0;
    }
    log_printf("XInput roll call...\n");
    int32_t pad_number = 0;
    // If SDL's controllers cannot be started there are simply no pads, and the result is still 1;
    // only the option gives 0.
    if (start_controller_input()) {
        int32_t joysticks = SDL_NumJoysticks();
        for (int32_t i = 0; i < joysticks && pad_number < pad_limit; i++) {
            if (!SDL_IsGameController(i))
                continue;
            SDL_GameController* controller = SDL_GameControllerOpen(i);
            // A controller that will not open uses up no number, so the pads found are numbered
            // from 0 without gaps.
            if (!controller)
                continue;
            pad_device* pad = (pad_device*)calloc(1, sizeof(pad_device));
            if (!pad) {
                // No pad owns the controller yet, so it is closed here; pads added earlier stay in
                // use.
                SDL_GameControllerClose(controller);
                break;
            }
            pad->pad_number = pad_number++;
            pad->controller = controller;
            snprintf(pad->name, sizeof pad->name, "XInputGamepad%d", pad->pad_number);
            log_printf("%s found\n", pad->name);
            // Points into the pad's own record, so the name lasts exactly as long as the device.
            pad->device.name = pad->name;
            pad->device.button_count = pad_buttons;
            pad->device.axis_count = pad_axes;
            pad->device.ops = &pad_ops;
            pad->device.device_id = make_device_id(input, pad->name);
            for (int32_t axis = 0; axis < pad_axes; axis++) {
                char axis_name[64];
                snprintf(axis_name, sizeof axis_name, "%s axis %d", pad->name, axis);
                add_axis_name(input, axis_name);
            }
            add_device(input, &pad->device);
        }
    }
    log_printf("End of XInput roll call\n");
    return 1;
}

/*
 * Attaches SDL virtual joysticks and feeds them input, so tests need no real hardware. Both attach
 * functions fill a descriptor and share one helper, which records each opened handle; detaching
 * closes those handles before it removes the devices.
 */
#include "tests/platform/virtual_joysticks.h"

#include <vector>

namespace {

std::vector<SDL_Joystick*> opened;

SDL_Joystick* attach(const SDL_VirtualJoystickDesc& desc)
{
    int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0)
        return nullptr;
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    // If opening fails the device stays attached but unrecorded; detach_virtual_joysticks still
    // finds it by index.
    if (joystick)
        opened.push_back(joystick);
    return joystick;
}

} // namespace

SDL_Joystick* attach_virtual_pad(const char* name)
{
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // Covering the full controller ranges lets SDL's axis and button constants serve as raw
    // indices.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = name;
    SDL_Joystick* joystick = attach(desc);
    if (joystick) {
        // A trigger at the bottom of the raw range is released.
        set_virtual_axis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        set_virtual_axis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    }
    return joystick;
}

SDL_Joystick* attach_virtual_joystick(const char* name, int axes, int buttons)
{
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = (Uint16)axes;
    desc.nbuttons = (Uint16)buttons;
    desc.name = name;
    return attach(desc);
}

void set_virtual_button(SDL_Joystick* joystick, int button, int down)
{
    SDL_JoystickSetVirtualButton(joystick, button, down ? SDL_PRESSED : SDL_RELEASED);
    // SDL applies the new virtual state during an update, so callers see it at once.
    SDL_JoystickUpdate();
}

void set_virtual_axis(SDL_Joystick* joystick, int axis, int value)
{
    SDL_JoystickSetVirtualAxis(joystick, axis, (Sint16)value);
    SDL_JoystickUpdate();
}

void detach_virtual_joysticks()
{
    for (SDL_Joystick* joystick : opened)
        SDL_JoystickClose(joystick);
    opened.clear();
    // Detaching shifts later indices down, so going from the end skips no device.
    for (int i = SDL_NumJoysticks() - 1; i >= 0; i--)
        if (SDL_JoystickIsVirtual(i))
            SDL_JoystickDetachVirtual(i);
    // Leftover input and device events must not reach the next test.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

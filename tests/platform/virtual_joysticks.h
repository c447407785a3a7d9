// SDL's virtual joysticks for tests of the input devices: game controllers
// and plain joysticks that a test moves by hand, without any hardware.
#pragma once
#include <SDL2/SDL.h>

// Attaches a virtual game controller (SDL's standard layout: buttons and
// axes numbered as SDL_GameControllerButton and SDL_GameControllerAxis) and
// opens it for moving. Triggers start released. NULL when SDL refuses.
SDL_Joystick* attach_virtual_pad(const char* name);

// Attaches a virtual plain joystick with these counts and opens it.
SDL_Joystick* attach_virtual_joystick(const char* name, int axes, int buttons);

// Changes a button or axis and lets SDL see the change (as a device poll
// would).
void set_virtual_button(SDL_Joystick* joystick, int button, int down);
void set_virtual_axis(SDL_Joystick* joystick, int axis, int value);

// Closes the test's handles and detaches every virtual joystick.
void detach_virtual_joysticks();

// Pads: the first four game controllers, as the devices "XInputGamepad0" to
// "XInputGamepad3" with 16 buttons and 6 axes each. Button i is bit i of the
// pad's button word (0 d-pad up, 1 down, 2 left, 3 right, 4 start, 5 back,
// 6 left stick, 7 right stick, 8 left shoulder, 9 right shoulder, 12 A, 13 B,
// 14 X, 15 Y); axes 0-3 are the left and right sticks' x and y (up positive),
// 4 and 5 the left and right triggers (0..32767).
#pragma once
#include <cstdint>

struct display_input;

// Adds every pad that is there, unless the option `xinput` is off. 1, or 0
// when pads are off.
int discover_xinput(display_input* input);

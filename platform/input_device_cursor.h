// The window's cursor as a device: "cursor" with no buttons and two axes, x
// (axis 0) and y (any other axis) in the window's client-area pixels.
#pragma once

struct display_input;

// Adds the cursor device and the aliases "cursor-x" and "cursor-y". 1, or 0
// when out of memory.
int add_cursor_device(display_input* input);

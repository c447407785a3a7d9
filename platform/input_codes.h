// Input codes: the 32-bit identifiers of keys and buttons carried by input
// events and bound to controls. 0-255 are typed characters (presses only);
// keyboard keys, the window's mouse buttons and its close button have the
// codes below; a device button is its device id (bits 16-30) or'ed with the
// button's index.
#pragma once
#include <cstdint>

const uint32_t input_code_key_base = 0x1000;  // + scancode 0..511 (bit 8: extended key)
const uint32_t input_code_mouse_left = 0x2000;
const uint32_t input_code_mouse_middle = 0x2001;
const uint32_t input_code_mouse_right = 0x2002;
const uint32_t input_code_close = 0xDEAD;     // the window's close button

// The keyboard under SDL: SDL's scancodes turned into the PC scancodes (set 1,
// bit 8 for extended keys) that key codes and the configuration file use, the
// key presses and releases the game sees, the characters it types, and the
// system's names for the keys.
#pragma once
#include <SDL2/SDL.h>
#include <cstdint>

// The PC scancode of an SDL scancode, or -1 for a key the PC keyboard does
// not have.
int32_t pc_scancode_from_sdl(SDL_Scancode scancode);

// The SDL scancode of a PC scancode (0..511), or SDL_SCANCODE_UNKNOWN.
SDL_Scancode sdl_scancode_from_pc(int32_t pc_scancode);

// The system's name of the key with this PC scancode, following the keyboard
// layout: SDL's name for the key the layout puts there, else SDL's name for
// the physical key; "" for a scancode without a key.
const char* system_key_name(int32_t pc_scancode);

// Which PC keys are down with their press delivered, so that every delivered
// press gets its release even when the rules below would swallow it.
struct keyboard_state {
    uint8_t delivered_down[512];
};

// What one SDL key event gives the game: at most a key event and a
// synthesised control character, in that order.
struct key_translation {
    int32_t count;
    uint32_t codes[2];
    int32_t pressed[2];
};

// Translates a key press (also an autorepeat) or release. Keys that the
// original platform reports as system keys give no key event: Alt itself, F10,
// and any key while the left Alt is held without Ctrl. The control characters
// that platform types are synthesised on presses: Backspace 8, Tab 9, Enter 13
// (both Enter keys), Escape 27, Delete 127 and Ctrl+letter 1..26.
void translate_key_event(keyboard_state* state, SDL_Scancode scancode, SDL_Keycode key,
                         uint16_t modifiers, int pressed, key_translation* out);

// Typed text as character codes: every code point up to 255 of the UTF-8
// text, in order, at most `max_codes`; nothing while the left Alt is held
// without Ctrl. Returns the number of codes.
int32_t translate_text_input(const char* utf8, uint16_t modifiers, uint32_t* codes,
                             int32_t max_codes);

/*
 * Translates SDL keyboard input into the game's input codes. One table of key pairs is expanded
 * into two lookup arrays, one for each direction, and the key names and key events both rest on
 * them. A key event can yield a key code and a control character, while printable characters
 * arrive separately as UTF-8 text. The caller's keyboard state remembers which presses were
 * delivered, so it must be the same object from one event to the next.
 */
#include "platform/sdl_keys.h"

#include "platform/input_codes.h"
#include "platform/scancodes.h"

#include <cstring>

namespace {

// One row serves both directions, so an SDL key or a PC scancode must not appear twice: the later
// row would win in that direction's array.
struct scancode_pair {
    SDL_Scancode sdl;
    int32_t pc;
};

// Short name to keep the table readable. Keypad Enter, for example, is E | 0x1c = 0x11c, which
// keeps it apart from the main Enter at 0x1c.
const int32_t E = scancode_extended;

// Every key the PC keyboard reports, as SDL names it physically.
const scancode_pair scancode_pairs[] = {
    { SDL_SCANCODE_ESCAPE, 0x01 },
    { SDL_SCANCODE_1, 0x02 }, { SDL_SCANCODE_2, 0x03 }, { SDL_SCANCODE_3, 0x04 },
    { SDL_SCANCODE_4, 0x05 }, { SDL_SCANCODE_5, 0x06 }, { SDL_SCANCODE_6, 0x07 },
    { SDL_SCANCODE_7, 0x08 }, { SDL_SCANCODE_8, 0x09 }, { SDL_SCANCODE_9, 0x0a },
    { SDL_SCANCODE_0, 0x0b }, { SDL_SCANCODE_MINUS, 0x0c }, { SDL_SCANCODE_EQUALS, 0x0d },
    { SDL_SCANCODE_BACKSPACE, 0x0e }, { SDL_SCANCODE_TAB, 0x0f },
    { SDL_SCANCODE_Q, 0x10 }, { SDL_SCANCODE_W, 0x11 }, { SDL_SCANCODE_E, 0x12 },
    { SDL_SCANCODE_R, 0x13 }, { SDL_SCANCODE_T, 0x14 }, { SDL_SCANCODE_Y, 0x15 },
    { SDL_SCANCODE_U, 0x16 }, { SDL_SCANCODE_I, 0x17 }, { SDL_SCANCODE_O, 0x18 },
    { SDL_SCANCODE_P, 0x19 }, { SDL_SCANCODE_LEFTBRACKET, 0x1a },
    { SDL_SCANCODE_RIGHTBRACKET, 0x1b }, { SDL_SCANCODE_RETURN, 0x1c },
    { SDL_SCANCODE_LCTRL, 0x1d },
    { SDL_SCANCODE_A, 0x1e }, { SDL_SCANCODE_S, 0x1f }, { SDL_SCANCODE_D, 0x20 },
    { SDL_SCANCODE_F, 0x21 }, { SDL_SCANCODE_G, 0x22 }, { SDL_SCANCODE_H, 0x23 },
    { SDL_SCANCODE_J, 0x24 }, { SDL_SCANCODE_K, 0x25 }, { SDL_SCANCODE_L, 0x26 },
    { SDL_SCANCODE_SEMICOLON, 0x27 }, { SDL_SCANCODE_APOSTROPHE, 0x28 },
    { SDL_SCANCODE_GRAVE, 0x29 }, { SDL_SCANCODE_LSHIFT, 0x2a },
    { SDL_SCANCODE_BACKSLASH, 0x2b },
    { SDL_SCANCODE_Z, 0x2c }, { SDL_SCANCODE_X, 0x2d }, { SDL_SCANCODE_C, 0x2e },
    { SDL_SCANCODE_V, 0x2f }, { SDL_SCANCODE_B, 0x30 }, { SDL_SCANCODE_N, 0x31 },
    { SDL_SCANCODE_M, 0x32 }, { SDL_SCANCODE_COMMA, 0x33 }, { SDL_SCANCODE_PERIOD, 0x34 },
    { SDL_SCANCODE_SLASH, 0x35 }, { SDL_SCANCODE_RSHIFT, 0x36 },
    { SDL_SCANCODE_KP_MULTIPLY, 0x37 }, { SDL_SCANCODE_LALT, 0x38 },
    { SDL_SCANCODE_SPACE, 0x39 }, { SDL_SCANCODE_CAPSLOCK, 0x3a },
    { SDL_SCANCODE_F1, 0x3b }, { SDL_SCANCODE_F2, 0x3c }, { SDL_SCANCODE_F3, 0x3d },
    { SDL_SCANCODE_F4, 0x3e }, { SDL_SCANCODE_F5, 0x3f }, { SDL_SCANCODE_F6, 0x40 },
    { SDL_SCANCODE_F7, 0x41 }, { SDL_SCANCODE_F8, 0x42 }, { SDL_SCANCODE_F9, 0x43 },
    { SDL_SCANCODE_F10, 0x44 },
    // The PC keyboard reports Pause without and Num Lock with the extended bit.
    { SDL_SCANCODE_PAUSE, 0x45 }, { SDL_SCANCODE_SCROLLLOCK, 0x46 },
    { SDL_SCANCODE_KP_7, 0x47 }, { SDL_SCANCODE_KP_8, 0x48 }, { SDL_SCANCODE_KP_9, 0x49 },
    { SDL_SCANCODE_KP_MINUS, 0x4a }, { SDL_SCANCODE_KP_4, 0x4b }, { SDL_SCANCODE_KP_5, 0x4c },
    { SDL_SCANCODE_KP_6, 0x4d }, { SDL_SCANCODE_KP_PLUS, 0x4e }, { SDL_SCANCODE_KP_1, 0x4f },
    { SDL_SCANCODE_KP_2, 0x50 }, { SDL_SCANCODE_KP_3, 0x51 }, { SDL_SCANCODE_KP_0, 0x52 },
    { SDL_SCANCODE_KP_PERIOD, 0x53 }, { SDL_SCANCODE_SYSREQ, 0x54 },
    { SDL_SCANCODE_NONUSBACKSLASH, 0x56 },
    { SDL_SCANCODE_F11, 0x57 }, { SDL_SCANCODE_F12, 0x58 },
    { SDL_SCANCODE_KP_EQUALS, 0x59 },
    { SDL_SCANCODE_F13, 0x64 }, { SDL_SCANCODE_F14, 0x65 }, { SDL_SCANCODE_F15, 0x66 },
    { SDL_SCANCODE_F16, 0x67 }, { SDL_SCANCODE_F17, 0x68 }, { SDL_SCANCODE_F18, 0x69 },
    { SDL_SCANCODE_F19, 0x6a }, { SDL_SCANCODE_F20, 0x6b }, { SDL_SCANCODE_F21, 0x6c },
    { SDL_SCANCODE_F22, 0x6d }, { SDL_SCANCODE_F23, 0x6e },
    { SDL_SCANCODE_INTERNATIONAL2, 0x70 }, { SDL_SCANCODE_INTERNATIONAL1, 0x73 },
    { SDL_SCANCODE_F24, 0x76 }, { SDL_SCANCODE_INTERNATIONAL4, 0x79 },
    { SDL_SCANCODE_INTERNATIONAL5, 0x7b }, { SDL_SCANCODE_INTERNATIONAL3, 0x7d },
    { SDL_SCANCODE_KP_COMMA, 0x7e },
    { SDL_SCANCODE_LANG1, 0xf2 }, { SDL_SCANCODE_LANG2, 0xf1 },
    { SDL_SCANCODE_AUDIOPREV, E | 0x10 }, { SDL_SCANCODE_AUDIONEXT, E | 0x19 },
    { SDL_SCANCODE_KP_ENTER, E | 0x1c }, { SDL_SCANCODE_RCTRL, E | 0x1d },
    { SDL_SCANCODE_MUTE, E | 0x20 }, { SDL_SCANCODE_CALCULATOR, E | 0x21 },
    { SDL_SCANCODE_AUDIOPLAY, E | 0x22 }, { SDL_SCANCODE_AUDIOSTOP, E | 0x24 },
    { SDL_SCANCODE_VOLUMEDOWN, E | 0x2e }, { SDL_SCANCODE_VOLUMEUP, E | 0x30 },
    { SDL_SCANCODE_AC_HOME, E | 0x32 }, { SDL_SCANCODE_KP_DIVIDE, E | 0x35 },
    { SDL_SCANCODE_PRINTSCREEN, E | 0x37 }, { SDL_SCANCODE_RALT, E | 0x38 },
    { SDL_SCANCODE_NUMLOCKCLEAR, E | 0x45 },
    { SDL_SCANCODE_HOME, E | 0x47 }, { SDL_SCANCODE_UP, E | 0x48 },
    { SDL_SCANCODE_PAGEUP, E | 0x49 }, { SDL_SCANCODE_LEFT, E | 0x4b },
    { SDL_SCANCODE_RIGHT, E | 0x4d }, { SDL_SCANCODE_END, E | 0x4f },
    { SDL_SCANCODE_DOWN, E | 0x50 }, { SDL_SCANCODE_PAGEDOWN, E | 0x51 },
    { SDL_SCANCODE_INSERT, E | 0x52 }, { SDL_SCANCODE_DELETE, E | 0x53 },
    { SDL_SCANCODE_LGUI, E | 0x5b }, { SDL_SCANCODE_RGUI, E | 0x5c },
    { SDL_SCANCODE_APPLICATION, E | 0x5d }, { SDL_SCANCODE_POWER, E | 0x5e },
    { SDL_SCANCODE_SLEEP, E | 0x5f }, { SDL_SCANCODE_AC_SEARCH, E | 0x65 },
    { SDL_SCANCODE_AC_BOOKMARKS, E | 0x66 }, { SDL_SCANCODE_AC_REFRESH, E | 0x67 },
    { SDL_SCANCODE_AC_STOP, E | 0x68 }, { SDL_SCANCODE_AC_FORWARD, E | 0x69 },
    { SDL_SCANCODE_AC_BACK, E | 0x6a }, { SDL_SCANCODE_COMPUTER, E | 0x6b },
    { SDL_SCANCODE_MAIL, E | 0x6c }, { SDL_SCANCODE_MEDIASELECT, E | 0x6d },
};

const int32_t pair_count = (int32_t)(sizeof scancode_pairs / sizeof scancode_pairs[0]);

// Direct lookup arrays for both directions. An SDL key without a PC scancode holds -1, and a PC
// scancode without an SDL key holds SDL_SCANCODE_UNKNOWN.
struct scancode_maps {
    int32_t pc_of_sdl[SDL_NUM_SCANCODES];
    SDL_Scancode sdl_of_pc[scancode_count];
};

const scancode_maps& maps()
{
    // Built on the first call and constant afterwards; the language makes the initialization of a
    // local static happen once even when threads race to it.
    static const scancode_maps built = [] {
        scancode_maps m;
        // Both arrays are filled with their "no key" values first, since the table covers only
        // part of either range.
        for (int32_t i = 0; i < SDL_NUM_SCANCODES; i++)
            m.pc_of_sdl[i] = -1;
        for (int32_t i = 0; i < scancode_count; i++)
            m.sdl_of_pc[i] = SDL_SCANCODE_UNKNOWN;
        for (int32_t i = 0; i < pair_count; i++) {
            m.pc_of_sdl[scancode_pairs[i].sdl] = scancode_pairs[i].pc;
            m.sdl_of_pc[scancode_pairs[i].pc] = scancode_pairs[i].sdl;
        }
        return m;
    }();
    return built;
}

// Only the left Alt counts, so text typed with the right Alt as a modifier still gets through.
// Either Ctrl cancels the effect.
bool left_alt_without_ctrl(uint16_t modifiers)
{
    return (modifiers & KMOD_LALT) && !(modifiers & KMOD_CTRL);
}

// The keys whose messages the original platform sends as system keys, which
// the game never sees.
bool is_system_key(SDL_Scancode scancode, uint16_t modifiers)
{
    // The Alt keys and F10 are system keys whatever the modifiers are; other keys become so only
    // while left Alt is held without Ctrl.
    if (scancode == SDL_SCANCODE_LALT || scancode == SDL_SCANCODE_RALT || scancode == SDL_SCANCODE_F10)
        return true;
    return left_alt_without_ctrl(modifiers);
}

// Gives the character for keys that stand for a control code, or -1 for none. The named keys are
// decided by physical position and ignore the modifiers; the Ctrl letters go by the layout's key.
int32_t control_character(SDL_Scancode scancode, SDL_Keycode key, uint16_t modifiers)
{
    switch (scancode) {
    case SDL_SCANCODE_BACKSPACE: return 8;
    case SDL_SCANCODE_TAB: return 9;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 13;
    case SDL_SCANCODE_ESCAPE: return 27;
    case SDL_SCANCODE_DELETE: return 127;
    default: break;
    }
    // Ctrl with a letter gives 1 to 26: for C, 99 - 97 + 1 = 3. Either Alt held as well rules this
    // out.
    if ((modifiers & KMOD_CTRL) && !(modifiers & KMOD_ALT) && key >= SDLK_a && key <= SDLK_z)
        return key - SDLK_a + 1;
    return -1;
}

// Appends without a bounds check. One key event adds at most two entries, a key code and a
// character.
void add_translated(key_translation* out, uint32_t code, int32_t pressed)
{
    out->codes[out->count] = code;
    out->pressed[out->count] = pressed;
    out->count++;
}

} // namespace

int32_t pc_scancode_from_sdl(SDL_Scancode scancode)
{
    // The range is checked before the value is used as an index, so unknown keys give -1 like
    // unlisted ones.
    if ((int32_t)scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return -1;
    return maps().pc_of_sdl[scancode];
}

SDL_Scancode sdl_scancode_from_pc(int32_t pc_scancode)
{
    if (pc_scancode < 0 || pc_scancode >= scancode_count)
        return SDL_SCANCODE_UNKNOWN;
    return maps().sdl_of_pc[pc_scancode];
}

// Gives an empty string, not null, for a scancode without an SDL key. Other names belong to SDL
// and may be overwritten by a later name lookup, so a caller that keeps one should copy it.
const char* system_key_name(int32_t pc_scancode)
{
    SDL_Scancode scancode = sdl_scancode_from_pc(pc_scancode);
    if (scancode == SDL_SCANCODE_UNKNOWN)
        return "";
    // Before the keyboard is set up SDL knows no layout and gives no key; the
    // physical key's name stands in.
    SDL_Keycode key = SDL_GetKeyFromScancode(scancode);
    const char* name = key != SDLK_UNKNOWN ? SDL_GetKeyName(key) : "";
    if (!name[0])
        name = SDL_GetScancodeName(scancode);
    return name;
}

// Fills the output afresh for each event; a count of 0 means the event is swallowed. Ctrl+C
// pressed gives two entries, the key code for 0x2e and then character 3, and its release gives
// only the key code.
void translate_key_event(keyboard_state* state, SDL_Scancode scancode, SDL_Keycode key,
                         uint16_t modifiers, int pressed, key_translation* out)
{
    out->count = 0;
    int32_t pc = pc_scancode_from_sdl(scancode);
    bool system = is_system_key(scancode, modifiers);
    if (pressed) {
        // A key without a PC scancode sends no key code, and the test also keeps -1 from being
        // used as an index below.
        if (pc >= 0 && !system) {
            add_translated(out, input_code_key_base + (uint32_t)pc, 1);
            state->delivered_down[pc] = 1;
        }
        // This does not depend on the scancode having been found, but system keys give no
        // character either.
        int32_t character = system ? -1 : control_character(scancode, key, modifiers);
        if (character >= 0)
            add_translated(out, (uint32_t)character, 1);
        return;
    }
    // Releases never produce characters, so without a PC scancode nothing is left to send.
    if (pc < 0)
        return;
    // A release the platform would swallow still goes out when its press did:
    // otherwise the control would stay held.
    if (!system || state->delivered_down[pc])
        add_translated(out, input_code_key_base + (uint32_t)pc, 0);
    // Cleared on every release, sent or not. If A goes down, left Alt follows and A is let go, the
    // flag lets that release out; a later Alt+A then starts from 0 and stays swallowed in both
    // directions.
    state->delivered_down[pc] = 0;
}

// Decodes UTF-8 text into character codes up to 255 and returns how many were stored, at most
// max_codes. Characters left out take no room in the output.
int32_t translate_text_input(const char* utf8, uint16_t modifiers, uint32_t* codes,
                             int32_t max_codes)
{
    // Matches the key events: what is typed with left Alt held is a system key and gives no text.
    if (left_alt_without_ctrl(modifiers))
        return 0;
    int32_t count = 0;
    const unsigned char* p = (const unsigned char*)utf8;
    while (*p && count < max_codes) {
        uint32_t c = *p;
        int32_t extra;
        if (c < 0x80)
            extra = 0;
        else if ((c & 0xe0) == 0xc0) {
            // The lead byte keeps only its payload bits, and each following byte adds six more.
            // For C3 A9, c starts as 3 and becomes (3 << 6) | 0x29 = 233.
            c &= 0x1f;
            extra = 1;
        } else if ((c & 0xf0) == 0xe0) {
            c &= 0x0f;
            extra = 2;
        } else if ((c & 0xf8) == 0xf0) {
            c &= 0x07;
            extra = 3;
        } else {
            p++; // a stray continuation byte: skip it
            continue;
        }
        p++;
        bool complete = true;
        for (int32_t i = 0; i < extra; i++) {
            // A byte that does not continue the character is left unread, so decoding resumes with
            // it. The terminating zero fails this test too, so a sequence cut short cannot run
            // past the end of the string.
            if ((*p & 0xc0) != 0x80) {
                complete = false;
                break;
            }
            c = (c << 6) | (*p & 0x3f);
            p++;
        }
        // Characters beyond Latin-1 have no code in the game's character range.
        if (complete && c <= 255)
            codes[count++] = c;
    }
    return count;
}

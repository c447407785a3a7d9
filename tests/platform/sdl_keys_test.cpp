/*
 * Feeds SDL key events and typed text through the platform's translators and compares the
 * resulting codes with tables. A key event can give nothing, a scancode event, or a scancode event
 * followed by a character, while the caller's keyboard_state carries what a later release needs to
 * know about its press. Typed text takes a separate path that is given no such state. The last
 * test checks that the scancode map can be reversed without loss.
 */
#include "platform/scancodes.h"
#include "platform/sdl_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct expected_event {
    uint32_t code;
    int32_t pressed;
};

// Copies the first count entries of the two parallel arrays into a vector, in delivery order. The
// call updates the state, so tests that pass the same one again depend on the sequence of calls.
std::vector<expected_event> translate(keyboard_state* state, SDL_Scancode scancode, SDL_Keycode key,
                                      uint16_t modifiers, int pressed)
{
    key_translation out;
    translate_key_event(state, scancode, key, modifiers, pressed, &out);
    std::vector<expected_event> events;
    for (int32_t i = 0; i < out.count; i++)
        events.push_back({ out.codes[i], out.pressed[i] });
    return events;
}

// Order counts as well as content: a character ahead of its scancode would not match.
bool same(const std::vector<expected_event>& got, const std::vector<expected_event>& want)
{
    if (got.size() != want.size())
        return false;
    for (size_t i = 0; i < got.size(); i++)
        if (got[i].code != want[i].code || got[i].pressed != want[i].pressed)
            return false;
    return true;
}

TEST(SdlKeys, KeyPressesBecomePcScancodesAndControlCharacters)
{
    // Scancode events are 0x1000 plus the PC scancode, and extended keys add 0x100: Up is 0x1148
    // where keypad 8 is 0x1048. A letter held with Ctrl adds its place in the alphabet as a
    // character, so C gives 3 and Z gives 26. The digit 1 with Ctrl has no such character.
    struct {
        SDL_Scancode scancode;
        SDL_Keycode key;
        uint16_t modifiers;
        std::vector<expected_event> want;
    } cases[] = {
        { SDL_SCANCODE_A, SDLK_a, 0, { { 0x101e, 1 } } },
        { SDL_SCANCODE_A, SDLK_q, 0, { { 0x101e, 1 } } },              // the physical key counts
        { SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, { { 0x111d, 1 } } }, // extended
        { SDL_SCANCODE_UP, SDLK_UP, 0, { { 0x1148, 1 } } },
        { SDL_SCANCODE_KP_8, SDLK_KP_8, 0, { { 0x1048, 1 } } },
        { SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, 0, { { 0x1135, 1 } } },
        { SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, 0, { { 0x1145, 1 } } },
        { SDL_SCANCODE_PAUSE, SDLK_PAUSE, 0, { { 0x1045, 1 } } },
        { SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, { { 0x100e, 1 }, { 8, 1 } } },
        { SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, { { 0x100f, 1 }, { 9, 1 } } },
        { SDL_SCANCODE_RETURN, SDLK_RETURN, 0, { { 0x101c, 1 }, { 13, 1 } } },
        { SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, { { 0x111c, 1 }, { 13, 1 } } },
        { SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, { { 0x1001, 1 }, { 27, 1 } } },
        { SDL_SCANCODE_DELETE, SDLK_DELETE, 0, { { 0x1153, 1 }, { 127, 1 } } },
        { SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, { { 0x102e, 1 }, { 3, 1 } } },
        { SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL | KMOD_SHIFT, { { 0x102c, 1 }, { 26, 1 } } },
        { SDL_SCANCODE_Q, SDLK_a, KMOD_LCTRL, { { 0x1010, 1 }, { 1, 1 } } }, // the layout's letter
        { SDL_SCANCODE_1, SDLK_1, KMOD_LCTRL, { { 0x1002, 1 } } },
        // What the original platform keeps to itself.
        { SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, {} },
        { SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT, {} },
        { SDL_SCANCODE_F10, SDLK_F10, 0, {} },
        { SDL_SCANCODE_A, SDLK_a, KMOD_LALT, {} },
        { SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, {} },
        { SDL_SCANCODE_A, SDLK_a, KMOD_LALT | KMOD_LCTRL, { { 0x101e, 1 } } }, // no character either
        { SDL_SCANCODE_F9, SDLK_F9, 0, { { 0x1043, 1 } } },
        { SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, 0, {} },
    };
    for (const auto& c : cases) {
        // A fresh state for each row, so no held key from an earlier row can affect it.
        keyboard_state state = {};
        auto got = translate(&state, c.scancode, c.key, c.modifiers, 1);
        EXPECT_TRUE(same(got, c.want)) << SDL_GetScancodeName(c.scancode) << " with modifiers " << c.modifiers;
    }
}

TEST(SdlKeys, ReleasesFollowTheirPresses)
{
    // One state serves the whole test, and the steps must stay in this order.
    keyboard_state state = {};
    // Autorepeat repeats the press (and its character).
    EXPECT_TRUE(same(translate(&state, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, 1), { { 0x100e, 1 }, { 8, 1 } }));
    EXPECT_TRUE(same(translate(&state, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, 1), { { 0x100e, 1 }, { 8, 1 } }));
    // The release carries the scancode alone; character 8 came with the presses.
    EXPECT_TRUE(same(translate(&state, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, 0), { { 0x100e, 0 } }));

    // A press delivered before Alt went down still gets its release.
    EXPECT_TRUE(same(translate(&state, SDL_SCANCODE_W, SDLK_w, 0, 1), { { 0x1011, 1 } }));
    EXPECT_TRUE(same(translate(&state, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, 1), {}));
    // W's press got through, so its release does too, although Alt is down by now.
    EXPECT_TRUE(same(translate(&state, SDL_SCANCODE_W, SDLK_w, KMOD_LALT, 0), { { 0x1011, 0 } }));
    // A press swallowed under Alt has no release under Alt...
    EXPECT_TRUE(same(translate(&state, SDL_SCANCODE_S, SDLK_s, KMOD_LALT, 1), {}));
    EXPECT_TRUE(same(translate(&state, SDL_SCANCODE_S, SDLK_s, KMOD_LALT, 0), {}));
    EXPECT_TRUE(same(translate(&state, SDL_SCANCODE_LALT, SDLK_LALT, 0, 0), {}));
    // ...and F10 none at all.
    EXPECT_TRUE(same(translate(&state, SDL_SCANCODE_F10, SDLK_F10, 0, 1), {}));
    EXPECT_TRUE(same(translate(&state, SDL_SCANCODE_F10, SDLK_F10, 0, 0), {}));
    // A key held before the window saw it is still released.
    EXPECT_TRUE(same(translate(&state, SDL_SCANCODE_D, SDLK_d, 0, 0), { { 0x1020, 0 } }));
}

TEST(SdlKeys, TypedTextGivesLatin1Characters)
{
    struct {
        const char* text;
        uint16_t modifiers;
        // Codes expected from the UTF-8 text: bytes c3 a9 decode to (3 << 6) + 0x29 = 0xe9, which
        // fits in one Latin-1 byte.
        std::vector<uint32_t> want;
    } cases[] = {
        { "a", 0, { 97 } },
        { "Ab", KMOD_LSHIFT, { 65, 98 } },
        { "\xc3\xa9", 0, { 0xe9 } },           // U+00E9
        { "\xe2\x82\xac", 0, {} },             // U+20AC: no code for it
        { "x\xe2\x82\xacy", 0, { 'x', 'y' } },
        { "@", KMOD_RALT, { '@' } },           // typed with AltGr
        { "a", KMOD_LALT, {} },
        { "a", KMOD_LALT | KMOD_LCTRL, { 97 } },
        { "\xc3", 0, {} },                     // cut short
    };
    for (const auto& c : cases) {
        uint32_t codes[8];
        int32_t count = translate_text_input(c.text, c.modifiers, codes, 8);
        EXPECT_EQ(std::vector<uint32_t>(codes, codes + count), c.want) << c.text;
    }
    // With room for two codes, six letters must stop at two, and the result counts what was
    // stored.
    uint32_t two[2];
    EXPECT_EQ(translate_text_input("abcdef", 0, two, 2), 2);
}

TEST(SdlKeys, TheMapIsOneToOneAndCoversEveryNamedKey)
{
    int mapped = 0;
    for (int32_t s = 0; s < SDL_NUM_SCANCODES; s++) {
        int32_t pc = pc_scancode_from_sdl((SDL_Scancode)s);
        // Keys without a PC counterpart come back negative and take no part in the round trip.
        if (pc < 0)
            continue;
        mapped++;
        ASSERT_LT(pc, scancode_count);
        // If two SDL keys shared a PC scancode, the way back could return just one of them, and
        // the other would fail here.
        EXPECT_EQ(sdl_scancode_from_pc(pc), (SDL_Scancode)s) << "two SDL keys on PC scancode " << pc;
    }
    // Without this an empty map would pass the loop above unnoticed.
    EXPECT_GT(mapped, 100);
    for (int32_t i = 0; i < named_key_count; i++)
        EXPECT_NE(sdl_scancode_from_pc(named_keys[i].scancode), SDL_SCANCODE_UNKNOWN) << named_keys[i].name;
    EXPECT_EQ(sdl_scancode_from_pc(-1), SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(sdl_scancode_from_pc(512), SDL_SCANCODE_UNKNOWN);
    EXPECT_STREQ(system_key_name(0x2a), "Left Shift");
    EXPECT_STREQ(system_key_name(0x55), "");
}

} // namespace

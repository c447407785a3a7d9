// The keyboard's named keys: PC scan code set 1 as the configuration file
// stores it (bit 8 marks an extended key), with the names the game has always
// shown for them. The system's own key names come first; these rows name the
// keys the system leaves unnamed and keep old configuration files readable.
#pragma once
#include <cstdint>

// Bit 8 of a keyboard scancode: the key sends an E0 prefix (the second Ctrl,
// the arrow block, the keypad's Enter and "/", ...).
const int32_t scancode_extended = 0x100;
// Scancodes of the keyboard code range run 0..511 (with the extended bit).
const int32_t scancode_count = 512;

struct named_key {
    int32_t scancode;
    const char* name;
};

// Searched in this order; the first row with a scancode names it.
const int32_t named_key_count = 98;
extern const named_key named_keys[named_key_count];

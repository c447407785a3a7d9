/*
 * Cleans a system's device name into a control name, then tries numbered variants until
 * find_device finds no device of that name.
 */
#include "platform/input_device.h"

#include "platform/display_input.h"

#include <cctype>
#include <cstdio>
#include <cstring>

// The length of `text` cut to at most `limit` bytes without splitting a UTF-8
// character.
static size_t cut_length(const char* text, size_t limit)
{
    size_t length = strlen(text);
    if (length <= limit)
        return length;
    length = limit;
    // Bytes of the form 10xxxxxx continue a character: with limit 63 and a two-byte character at
    // 62 and 63, the length becomes 62.
    while (length > 0 && ((unsigned char)text[length] & 0xc0) == 0x80)
        length--;
    return length;
}

void make_device_name(display_input* owner, const char* system_name, char* out)
{
    char base[256];
    size_t length = 0;
    for (const char* p = system_name ? system_name : ""; *p && length < sizeof base - 1; p++) {
        if (isspace((unsigned char)*p) || *p == '.')
            continue;
        base[length++] = *p;
    }
    base[length] = 0;
    if (!base[0])
        strcpy(base, "Joystick");

    size_t kept = cut_length(base, device_name_max);
    memcpy(out, base, kept);
    out[kept] = 0;
    for (int32_t repeat = 2; find_device(owner, out); repeat++) {
        char suffix[16];
        snprintf(suffix, sizeof suffix, "#%d", repeat);
        size_t suffix_length = strlen(suffix);
        // Cut from base afresh each time, so suffixes never pile up: "#2" leaves 61 bytes, "#10"
        // leaves 60.
        kept = cut_length(base, device_name_max - suffix_length);
        memcpy(out, base, kept);
        memcpy(out + kept, suffix, suffix_length + 1);
    }
}

/*
 * Keeps one active key in static storage and opens scrambled headers with whichever key the caller
 * passes. The first current_scramble_key call fills it from the built-in hex constants and then
 * lets a valid key file in the game-data root replace it; later calls skip the loading. Built-in
 * and file values both go through make_key, so the same checks hold for both. The pointer handed
 * out is to the shared key itself, so use_scramble_key also changes what earlier callers see
 * through it.
 */
#include "core/scramble_key.h"

#include "core/alloc.h"
#include "core/file_system.h"
#include "core/search_roots.h"
#include "platform/log.h"

#include <cctype>
#include <cstdio>
#include <cstring>

// The program's own key. Public values only: whoever scrambles stock data
// for these needs the private exponent, which is kept out of the program and
// out of the repository.
static const char* const default_modulus_hex =
    "a99d981951dbb5eb6f8dfe257e580fcb6c614912925b830e6c69e6b4e4a90148"
    "57c84b82272757b8ab00d53712061266924f7e81a798372173e330565dc4101b";
static const char* const default_exponent_hex = "10001";
static const char* const default_tag_hex = "579440dac8b82e92";

static scramble_key active_key;
static bool active_key_ready = false;

// Digit pairs become bytes in the order written: "0a1f..." gives tag[0] = 0x0a and tag[1] = 0x1f.
// The isxdigit tests come first because %2x alone would accept a sign or leading space, and they
// stop at the terminator of a short string.
static int parse_tag(const char* hex, uint8_t tag[scramble_tag_bytes])
{
    for (int i = 0; i < scramble_tag_bytes; ++i) {
        unsigned value;
        if (!isxdigit((unsigned char)hex[2 * i]) || !isxdigit((unsigned char)hex[2 * i + 1]) ||
            sscanf(hex + 2 * i, "%2x", &value) != 1)
            return 0;
        tag[i] = (uint8_t)value;
    }
    char after = hex[2 * scramble_tag_bytes];
    // A 17th digit, or anything else attached to the tag, makes it invalid.
    return after == 0 || isspace((unsigned char)after);
}

// Fills the key as the checks proceed, so after a 0 it may be half written.
static int make_key(const char* modulus_hex, const char* exponent_hex, const char* tag_hex, scramble_key* key)
{
    bignum n;
    if (!bignum_from_hex(&n, modulus_hex) || bignum_bit_length(&n) <= 256 || !bignum_modulus_init(&key->modulus, &n))
        return 0;
    if (!bignum_from_hex(&key->exponent, exponent_hex) || bignum_is_zero(&key->exponent))
        return 0;
    return parse_tag(tag_hex, key->tag);
}

int scramble_key_parse(const char* text, scramble_key* key)
{
    // Each value is one word of at most 264 hex digits; copy them out line by line.
    char modulus[300] = "", exponent[300] = "", tag[40] = "";
    const char* line = text;
    while (*line) {
        const char* end = strchr(line, '\n');
        size_t length = end ? (size_t)(end - line) : strlen(line);
        char copy[400];
        // One line of 400 characters or more rejects the whole text; 399 still fit with the
        // terminator.
        if (length < sizeof copy) {
            memcpy(copy, line, length);
            copy[length] = 0;
            char name[20], value[300];
            // The widths keep each word inside its buffer, and since modulus and exponent are as
            // large as value, only the shorter tag needs a length test. Text after the second word
            // is ignored, and a repeated name overwrites the earlier value.
            if (copy[0] != '#' && sscanf(copy, "%19s %299s", name, value) == 2) {
                if (strcmp(name, "modulus") == 0)
                    strcpy(modulus, value);
                else if (strcmp(name, "exponent") == 0)
                    strcpy(exponent, value);
                else if (strcmp(name, "tag") == 0 && strlen(value) < sizeof tag)
                    strcpy(tag, value);
            }
        } else {
            return 0;
        }
        line += length;
        if (*line == '\n')
            ++line;
    }
    return make_key(modulus, exponent, tag, key);
}

void scramble_key_defaults(scramble_key* key)
{
    make_key(default_modulus_hex, default_exponent_hex, default_tag_hex, key);
}

// The key file is small text; anything larger is not a key file.
// -1 when there is no file, 0 when it is too large, else 1 with the text.
static int read_key_file(const char* path, char* text, size_t size)
{
    FILE* file = open_file_ignoring_case(path, "rb");
    if (!file)
        return -1;
    // Asking for the full size is what reveals an oversized file: with 4096 bytes, up to 4095 are
    // accepted and leave room for the terminator.
    size_t got = fread(text, 1, size, file);
    fclose(file);
    if (got >= size)
        return 0;
    text[got] = 0;
    return 1;
}

static void load_active_key()
{
    // The built-in key goes in first, so each early return below leaves a complete key.
    scramble_key_defaults(&active_key);
    int root = get_game_data_root();
    if (root < 0)
        return;
    char* path = path_join(get_search_root(root), scramble_key_file_name);
    if (!path)
        return;
    static char text[4096];
    int found = read_key_file(path, text, sizeof text);
    if (found >= 0) {
        // Parsed into a separate key, because a failed parse could otherwise spoil the built-in
        // one.
        scramble_key from_file;
        if (found && scramble_key_parse(text, &from_file))
            active_key = from_file;
        else
            log_printf("Warning: Can't read scramble key %.900s\n", path);
    }
    checked_free(path);
}

const scramble_key* current_scramble_key()
{
    if (!active_key_ready) {
        load_active_key();
        active_key_ready = true;
    }
    return &active_key;
}

void use_scramble_key(const scramble_key* key)
{
    if (key)
        active_key = *key;
    // With NULL the old key stays in place but counts as not loaded, so the next
    // current_scramble_key call reads the key file again.
    active_key_ready = key != nullptr;
}

// Does the arithmetic only; comparing the tag is left to open_scrambled.
void open_scramble_header(const scramble_key* key, const uint8_t header[scramble_header_bytes],
                          uint8_t opened[scramble_header_bytes])
{
    bignum value;
    bignum_from_bytes(&value, header, scramble_header_bytes);
    bignum_mod_power(&key->modulus, &value, &key->exponent, &value);
    bignum_to_bytes(&value, opened, scramble_header_bytes);
}

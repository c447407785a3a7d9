// The key routine of scrambled files. A scrambled file's 64-byte header is a
// number below the key's modulus; raised to the key's exponent modulo the
// modulus it gives the opened header: the AES-256 key, the plain length and
// the check tag. The constants are a setting: the key file "scramble.key"
// found with the game data, else the program's default key. Only the public
// half is ever here; the scrambler tool holds the private exponent.
#pragma once
#include "core/bignum.h"

#include <cstdint>

const int scramble_header_bytes = 64;
const int scramble_tag_bytes = 8;
// Where the parts sit in the opened header (little-endian).
const int scramble_key_offset = 0;
const int scramble_length_offset = 32;
const int scramble_tag_offset = 36;
const char* const scramble_key_file_name = "scramble.key";

struct scramble_key {
    bignum_modulus modulus; // with its reduction constant
    bignum exponent;
    uint8_t tag[scramble_tag_bytes];
};

// Reads key-file text: lines "modulus <hex>", "exponent <hex>" and
// "tag <16 hex digits>"; blank lines and lines starting with '#' are
// skipped. 1 when all three are present and valid (the modulus at most 512
// bits and above 2^256, the exponent not 0).
int scramble_key_parse(const char* text, scramble_key* key);

// The program's built-in key.
void scramble_key_defaults(scramble_key* key);

// The key scrambled files are opened with: on first use, "scramble.key" from
// the game-data folder when it is there (a damaged one is logged and the
// built-in key used), else the built-in key.
const scramble_key* current_scramble_key();

// Replaces the key in use (tools and tests that make their own keys); NULL
// goes back to the key file or the built-in key at the next use.
void use_scramble_key(const scramble_key* key);

// header ^ exponent mod modulus, as 64 little-endian bytes.
void open_scramble_header(const scramble_key* key, const uint8_t header[scramble_header_bytes],
                          uint8_t opened[scramble_header_bytes]);

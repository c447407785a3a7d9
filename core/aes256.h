// AES-256 (FIPS-197), decryption only: the scrambled-file reader deciphers
// its 16-byte blocks with it.
#pragma once
#include <cstdint>

// The key schedule is expanded on the fly: init keeps the key and the last
// eight schedule words, from which each block's decryption walks back to the
// first round key.
struct aes256_context {
    uint8_t key[32];
    uint8_t last_round_keys[32]; // schedule words 52-59
    uint8_t window[32];          // eight consecutive schedule words, while a block is deciphered
};

void aes256_init(aes256_context* context, const uint8_t key[32]);
// The inverse cipher on one block, in place.
void aes256_decrypt_block(aes256_context* context, uint8_t block[16]);
// Clears the whole context, key included.
void aes256_done(aes256_context* context);

// The standard's substitution boxes, shared with the scrambler tool.
extern const uint8_t (&aes_sbox)[256];
extern const uint8_t (&aes_inverse_sbox)[256];

// RIPEMD-160 digests. They identify content: the game-data archive, a track's
// terrain and gameplay files, the seed a track script reads and the stock
// collision shapes.
#pragma once
#include <cstdint>

struct ripemd160_context {
    uint32_t chaining[5];   // h0-h4
    uint8_t digest[20];     // filled by ripemd160_final
    uint32_t byte_count[2]; // bytes absorbed so far: low word, then high word
    uint8_t block[64];      // bytes waiting for a full block
    int32_t block_fill;     // bytes in `block`, 0-63
};

void ripemd160_init(ripemd160_context* context);
void ripemd160_update(ripemd160_context* context, const void* data, uint32_t length);
// Pads and finishes; the digest (h0-h4, each little-endian) is then in
// context->digest. Start again with ripemd160_init.
void ripemd160_final(ripemd160_context* context);

// 1 when `text` starts with 40 hexadecimal digits (either case, most
// significant digit of each byte first) equal to the 20 digest bytes.
int digest_matches_hex(const char* text, const uint8_t digest[20]);

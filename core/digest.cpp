/*
 * Hashes a stream of bytes to a RIPEMD-160 digest and compares a digest with hexadecimal text. A
 * context must pass through init, then update calls with pieces of whatever length, then final.
 * Update feeds 64-byte blocks to the compression and keeps the unfinished tail in the context, so
 * how the input is cut up does not change the result. Final pads that tail, adds the bit count and
 * writes out the chaining words, which carry the state from block to block.
 */
#include "core/digest.h"

#include <bit>
#include <cstring>

namespace {

// n must be 1 to 31, since a shift by 32 is undefined; the rotations used here run from 5 to 15.
inline uint32_t rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t f1(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
// A bitwise choice: where x has a 1 the bit comes from y, elsewhere from z. In f4 it is z that
// chooses, between x and y.
inline uint32_t f2(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t f3(uint32_t x, uint32_t y, uint32_t z) { return (x | ~y) ^ z; }
inline uint32_t f4(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t f5(uint32_t x, uint32_t y, uint32_t z) { return x ^ (y | ~z); }

// One step of either line: a += f(b, c, d) + word + constant, rotated by s,
// plus e; c rotated by 10.
#define STEP(f, a, b, c, d, e, x, s, k)                 \
    do {                                                \
        a += f(b, c, d) + (x) + (k);                    \
        a = rol(a, s) + e;                              \
        c = rol(c, 10);                                 \
    } while (0)

// The sixteen steps of one round, with the word order and rotations of
// that round written out (the compression is fully unrolled).
#define ROUND16(f, k, a, b, c, d, e, w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14, w15, \
                s0, s1, s2, s3, s4, s5, s6, s7, s8, s9, s10, s11, s12, s13, s14, s15)                    \
    STEP(f, a, b, c, d, e, x[w0], s0, k);                                                                \
    STEP(f, e, a, b, c, d, x[w1], s1, k);                                                                \
    STEP(f, d, e, a, b, c, x[w2], s2, k);                                                                \
    STEP(f, c, d, e, a, b, x[w3], s3, k);                                                                \
    STEP(f, b, c, d, e, a, x[w4], s4, k);                                                                \
    STEP(f, a, b, c, d, e, x[w5], s5, k);                                                                \
    STEP(f, e, a, b, c, d, x[w6], s6, k);                                                                \
    STEP(f, d, e, a, b, c, x[w7], s7, k);                                                                \
    STEP(f, c, d, e, a, b, x[w8], s8, k);                                                                \
    STEP(f, b, c, d, e, a, x[w9], s9, k);                                                                \
    STEP(f, a, b, c, d, e, x[w10], s10, k);                                                              \
    STEP(f, e, a, b, c, d, x[w11], s11, k);                                                              \
    STEP(f, d, e, a, b, c, x[w12], s12, k);                                                              \
    STEP(f, c, d, e, a, b, x[w13], s13, k);                                                              \
    STEP(f, b, c, d, e, a, x[w14], s14, k);                                                              \
    STEP(f, a, b, c, d, e, x[w15], s15, k)

// After sixteen steps the register roles have shifted by one (a took e's
// place), so each round below names its registers starting one further on.
void compress(uint32_t h[5], const uint32_t x[16])
{
    // Both lines start from the same chaining values and work on copies, because the old h is
    // still needed for the mix at the end.
    uint32_t al = h[0], bl = h[1], cl = h[2], dl = h[3], el = h[4];
    uint32_t ar = h[0], br = h[1], cr = h[2], dr = h[3], er = h[4];

    ROUND16(f1, 0x00000000u, al, bl, cl, dl, el, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
            11, 14, 15, 12, 5, 8, 7, 9, 11, 13, 14, 15, 6, 7, 9, 8);
    ROUND16(f2, 0x5A827999u, el, al, bl, cl, dl, 7, 4, 13, 1, 10, 6, 15, 3, 12, 0, 9, 5, 2, 14, 11, 8,
            7, 6, 8, 13, 11, 9, 7, 15, 7, 12, 15, 9, 11, 7, 13, 12);
    ROUND16(f3, 0x6ED9EBA1u, dl, el, al, bl, cl, 3, 10, 14, 4, 9, 15, 8, 1, 2, 7, 0, 6, 13, 11, 5, 12,
            11, 13, 6, 7, 14, 9, 13, 15, 14, 8, 13, 6, 5, 12, 7, 5);
    ROUND16(f4, 0x8F1BBCDCu, cl, dl, el, al, bl, 1, 9, 11, 10, 0, 8, 12, 4, 13, 3, 7, 15, 14, 5, 6, 2,
            11, 12, 14, 15, 14, 15, 9, 8, 9, 14, 5, 6, 8, 6, 5, 12);
    ROUND16(f5, 0xA953FD4Eu, bl, cl, dl, el, al, 4, 0, 5, 9, 7, 12, 2, 10, 14, 1, 3, 8, 11, 6, 15, 13,
            9, 15, 5, 11, 6, 8, 13, 12, 5, 12, 13, 14, 11, 8, 5, 6);

    // The right line takes the functions in reverse, f5 down to f1, with its own word order,
    // rotations and constants. It shares no register with the left line; the two meet only in the
    // final sums.
    ROUND16(f5, 0x50A28BE6u, ar, br, cr, dr, er, 5, 14, 7, 0, 9, 2, 11, 4, 13, 6, 15, 8, 1, 10, 3, 12,
            8, 9, 9, 11, 13, 15, 15, 5, 7, 7, 8, 11, 14, 14, 12, 6);
    ROUND16(f4, 0x5C4DD124u, er, ar, br, cr, dr, 6, 11, 3, 7, 0, 13, 5, 10, 14, 15, 8, 12, 4, 9, 1, 2,
            9, 13, 15, 7, 12, 8, 9, 11, 7, 7, 12, 7, 6, 15, 13, 11);
    ROUND16(f3, 0x6D703EF3u, dr, er, ar, br, cr, 15, 5, 1, 3, 7, 14, 6, 9, 11, 8, 12, 2, 10, 0, 4, 13,
            9, 7, 15, 11, 8, 6, 6, 14, 12, 13, 5, 14, 13, 13, 7, 5);
    ROUND16(f2, 0x7A6D76E9u, cr, dr, er, ar, br, 8, 6, 4, 1, 3, 11, 15, 0, 5, 12, 2, 13, 9, 7, 10, 14,
            15, 5, 8, 11, 14, 14, 6, 14, 6, 9, 12, 9, 12, 5, 15, 8);
    ROUND16(f1, 0x00000000u, br, cr, dr, er, ar, 12, 15, 10, 4, 1, 5, 8, 7, 6, 2, 13, 14, 0, 3, 9, 11,
            8, 5, 12, 9, 12, 5, 14, 6, 8, 13, 6, 5, 15, 13, 11, 11);

    // Five rounds shift the roles by five places, so each name is back in its own role here. The
    // new h[0] waits in t because the old h[0] is still to be read for h[4]; the other words are
    // each read before they are overwritten.
    uint32_t t = h[1] + cl + dr;
    h[1] = h[2] + dl + er;
    h[2] = h[3] + el + ar;
    h[3] = h[4] + al + br;
    h[4] = h[0] + bl + cr;
    h[0] = t;
}

// The message words are little-endian whatever the machine.
void compress_bytes(uint32_t h[5], const uint8_t* bytes)
{
    uint32_t x[16];
    // Bytes 01 02 03 04 must become the word 0x04030201. A little-endian machine already stores it
    // so, and memcpy also copes with a caller's pointer that is not aligned for 32-bit words.
    if constexpr (std::endian::native == std::endian::little) {
        memcpy(x, bytes, sizeof x);
    } else {
        // Each byte is widened to unsigned before its shift; as a plain int, a byte of 0x80 or
        // more moved up by 24 would reach the sign bit.
        for (int i = 0; i < 16; ++i)
            x[i] = (uint32_t)bytes[4 * i] | (uint32_t)bytes[4 * i + 1] << 8 | (uint32_t)bytes[4 * i + 2] << 16 |
                   (uint32_t)bytes[4 * i + 3] << 24;
    }
    compress(h, x);
}

// Gives 0 to 15, or -1 for any other character. The terminating zero also gives -1, which is what
// stops digest_matches_hex at the end of a short text.
int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

void ripemd160_init(ripemd160_context* context)
{
    context->chaining[0] = 0x67452301u;
    context->chaining[1] = 0xEFCDAB89u;
    context->chaining[2] = 0x98BADCFEu;
    context->chaining[3] = 0x10325476u;
    context->chaining[4] = 0xC3D2E1F0u;
    context->byte_count[0] = 0;
    context->byte_count[1] = 0;
    // A fill of 0 marks the block's bytes as unused, so they need no clearing.
    context->block_fill = 0;
}

void ripemd160_update(ripemd160_context* context, const void* data, uint32_t length)
{
    const uint8_t* bytes = (const uint8_t*)data;
    uint32_t left = length;
    // Top up a partly filled block first; whole blocks after it are hashed
    // straight from the caller's bytes, and only the tail is kept.
    if (context->block_fill > 0) {
        // With 60 bytes waiting and 10 arriving, 4 complete the block, it is compressed, and the
        // other 6 go on to the code below.
        uint32_t take = 64 - (uint32_t)context->block_fill;
        if (take > left)
            take = left;
        memcpy(context->block + context->block_fill, bytes, take);
        context->block_fill += (int32_t)take;
        bytes += take;
        left -= take;
        if (context->block_fill == 64) {
            compress_bytes(context->chaining, context->block);
            context->block_fill = 0;
        }
    }
    // Either the block is empty here or nothing is left, so no input can overtake bytes that are
    // still waiting.
    for (; left >= 64; left -= 64, bytes += 64)
        compress_bytes(context->chaining, bytes);
    // Without this test, a short update that merely topped up the block would have its fill reset
    // to 0 and lose those bytes.
    if (left > 0) {
        memcpy(context->block, bytes, left);
        context->block_fill = (int32_t)left;
    }
    // The sum wraps at 32 bits, and a result below the old count shows it: 0xFFFFFFF0 + 0x20 gives
    // 0x10, so one is carried into the high word.
    uint32_t low = context->byte_count[0] + length;
    if (low < context->byte_count[0])
        ++context->byte_count[1];
    context->byte_count[0] = low;
}

void ripemd160_final(ripemd160_context* context)
{
    uint32_t x[16];
    memset(x, 0, sizeof x);
    int fill = context->block_fill;
    // The words are put together by shifts, whatever the machine's byte order: byte 5 lands in
    // x[1], shifted up by 8.
    for (int i = 0; i < fill; ++i)
        x[i >> 2] |= (uint32_t)context->block[i] << (8 * (i & 3));
    // The end marker goes directly after the last byte. As the fill is at most 63, the index stays
    // within x[15].
    x[fill >> 2] |= 0x80u << (8 * (fill & 3));
    // The bit count takes bytes 56 to 63. With a fill of 55 the marker sits in byte 55 and all
    // fits in one block; from 56 on, this block goes out without the count and a second one, zero
    // but for the count, follows.
    if (fill > 55) {
        compress(context->chaining, x);
        memset(x, 0, sizeof x);
    }
    // Bytes become bits by a shift of 3, and the three bits pushed out of the low word enter the
    // high one: 0x20000001 bytes give a low word of 8 and a high word of 1.
    x[14] = context->byte_count[0] << 3;
    x[15] = (context->byte_count[1] << 3) | (context->byte_count[0] >> 29);
    compress(context->chaining, x);
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 4; ++b)
            context->digest[4 * i + b] = (uint8_t)(context->chaining[i] >> (8 * b));
}

int digest_matches_hex(const char* text, const uint8_t digest[20])
{
    // Leaves at the first bad digit or differing byte, and reads the second digit of a pair only
    // after the first proved valid, so a shorter text is not read past its terminating zero.
    for (int i = 0; i < 20; ++i) {
        int high = hex_digit_value(text[2 * i]);
        if (high < 0)
            return 0;
        int low = hex_digit_value(text[2 * i + 1]);
        // The pair "af" gives 10 * 16 + 15 = 175, which is 0xAF.
        if (low < 0 || (uint8_t)(high * 16 + low) != digest[i])
            return 0;
    }
    return 1;
}

#include "core/aes256.h"

#include <cstring>

namespace {

constexpr uint8_t xtime(uint8_t x) { return (uint8_t)((x << 1) ^ ((x & 0x80) ? 0x1b : 0)); }

constexpr uint8_t gf_multiply(uint8_t a, uint8_t b)
{
    uint8_t product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return product;
}

constexpr uint8_t rotate_left8(uint8_t x, int n) { return (uint8_t)((x << n) | (x >> (8 - n))); }

// The S-box as the standard defines it: the multiplicative inverse in
// GF(2^8) (0 for 0) followed by the affine transform with constant 0x63.
struct byte_table {
    uint8_t v[256];
};

constexpr byte_table make_sbox()
{
    // Inverses from the powers of the generator 3: x = 3^k has inverse 3^(255-k).
    uint8_t power[255] = {}, logarithm[256] = {};
    uint8_t p = 1;
    for (int k = 0; k < 255; ++k) {
        power[k] = p;
        logarithm[p] = (uint8_t)k;
        p = (uint8_t)(p ^ xtime(p));
    }
    byte_table box {};
    for (int x = 0; x < 256; ++x) {
        uint8_t inverse = x ? power[(255 - logarithm[x]) % 255] : 0;
        box.v[x] = (uint8_t)(inverse ^ rotate_left8(inverse, 1) ^ rotate_left8(inverse, 2) ^ rotate_left8(inverse, 3) ^
                             rotate_left8(inverse, 4) ^ 0x63);
    }
    return box;
}

constexpr byte_table sbox_table = make_sbox();

constexpr byte_table make_inverse_sbox()
{
    byte_table box {};
    for (int x = 0; x < 256; ++x)
        box.v[sbox_table.v[x]] = (uint8_t)x;
    return box;
}

constexpr byte_table inverse_sbox_table = make_inverse_sbox();

// Schedule word i from word i - 8 and word i - 1 (and back again: the same
// XOR recovers word i - 8 from words i and i - 1).
void schedule_mix(uint8_t out[4], const uint8_t older[4], const uint8_t previous[4], int i)
{
    uint8_t t[4] = { previous[0], previous[1], previous[2], previous[3] };
    if (i % 8 == 0) {
        static const uint8_t round_constant[8] = { 0, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40 };
        uint8_t first = t[0];
        t[0] = (uint8_t)(sbox_table.v[t[1]] ^ round_constant[i / 8]);
        t[1] = sbox_table.v[t[2]];
        t[2] = sbox_table.v[t[3]];
        t[3] = sbox_table.v[first];
    } else if (i % 8 == 4) {
        for (int b = 0; b < 4; ++b)
            t[b] = sbox_table.v[t[b]];
    }
    for (int b = 0; b < 4; ++b)
        out[b] = older[b] ^ t[b];
}

// The window holds words k .. k+7 with k + 7 = `last`; step it back by four
// words so that it holds words k-4 .. k+3.
void window_step_back(uint8_t window[32], int last)
{
    for (int step = 0; step < 4; ++step, --last) {
        uint8_t older[4];
        schedule_mix(older, window + 28, window + 24, last);
        memmove(window + 4, window, 28);
        memcpy(window, older, 4);
    }
}

void add_round_key(uint8_t state[16], const uint8_t* round_key)
{
    for (int i = 0; i < 16; ++i)
        state[i] ^= round_key[i];
}

// Inverse ShiftRows and inverse SubBytes together; the state is stored
// column by column (byte r + 4c is row r of column c).
void inverse_shift_substitute(uint8_t s[16])
{
    uint8_t t[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            t[r + 4 * ((c + r) % 4)] = inverse_sbox_table.v[s[r + 4 * c]];
    memcpy(s, t, 16);
}

void inverse_mix_columns(uint8_t s[16])
{
    for (int c = 0; c < 4; ++c) {
        uint8_t* col = s + 4 * c;
        uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
        col[0] = gf_multiply(a0, 14) ^ gf_multiply(a1, 11) ^ gf_multiply(a2, 13) ^ gf_multiply(a3, 9);
        col[1] = gf_multiply(a0, 9) ^ gf_multiply(a1, 14) ^ gf_multiply(a2, 11) ^ gf_multiply(a3, 13);
        col[2] = gf_multiply(a0, 13) ^ gf_multiply(a1, 9) ^ gf_multiply(a2, 14) ^ gf_multiply(a3, 11);
        col[3] = gf_multiply(a0, 11) ^ gf_multiply(a1, 13) ^ gf_multiply(a2, 9) ^ gf_multiply(a3, 14);
    }
}

} // namespace

const uint8_t (&aes_sbox)[256] = sbox_table.v;
const uint8_t (&aes_inverse_sbox)[256] = inverse_sbox_table.v;

void aes256_init(aes256_context* context, const uint8_t key[32])
{
    memcpy(context->key, key, 32);
    uint8_t window[32];
    memcpy(window, key, 32);
    for (int i = 8; i < 60; ++i) {
        uint8_t next[4];
        schedule_mix(next, window, window + 28, i);
        memmove(window, window + 4, 28);
        memcpy(window + 28, next, 4);
    }
    memcpy(context->last_round_keys, window, 32);
    memset(window, 0, sizeof window);
}

void aes256_decrypt_block(aes256_context* context, uint8_t block[16])
{
    uint8_t* window = context->window; // words 52-59
    memcpy(window, context->last_round_keys, 32);
    add_round_key(block, window + 16);
    int last = 59;
    for (int round = 13; round >= 1; --round) {
        inverse_shift_substitute(block);
        if (round < 13) {
            window_step_back(window, last);
            last -= 4;
        }
        add_round_key(block, window);
        inverse_mix_columns(block);
    }
    inverse_shift_substitute(block);
    window_step_back(window, last);
    add_round_key(block, window);
}

void aes256_done(aes256_context* context)
{
    // volatile so that clearing the key is not optimised away
    volatile uint8_t* bytes = (volatile uint8_t*)context;
    for (size_t i = 0; i < sizeof *context; ++i)
        bytes[i] = 0;
}

/*
 * Keeps 624 words of state, filled from the seed and renewed one word per draw.
 */
#include "core/random.h"

static const int state_words = 624;
static const int shift_distance = 397;

static uint32_t state[state_words];
static uint32_t next_index;

void mt_seed(uint32_t seed)
{
    state[0] = seed;
    for (int i = 1; i < state_words; ++i)
        state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + (uint32_t)i;
    // Past the last word, so the first draw wraps to word 0.
    next_index = state_words;
}

uint32_t mt_rand()
{
    // Each word is regenerated just before it is used, not all 624 at once.
    uint32_t i = next_index >= state_words ? 0 : next_index;
    uint32_t y = (state[i] & 0x80000000u) | (state[(i + 1) % state_words] & 0x7FFFFFFFu);
    // From i = 227 on (227 + 397 = 624) the index wraps to words already renewed in this pass.
    state[i] = state[(i + shift_distance) % state_words] ^ (y >> 1) ^ ((y & 1) ? 0x9908B0DFu : 0u);
    next_index = i + 1;
    uint32_t x = state[i];
    x ^= x >> 11;
    x ^= (x << 7) & 0x9D2C5680u;
    x ^= (x << 15) & 0xEFC60000u;
    x ^= x >> 18;
    return x;
}

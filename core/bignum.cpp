/*
 * Does unsigned arithmetic on fixed arrays of 32-bit words, lowest word first, carrying through
 * 64-bit intermediates. Conversions and simple operations work on the full width, while products
 * skip leading zero words. Modular work has an order: bignum_modulus_init first derives the
 * reciprocal by long division, then bignum_mod_multiply uses it to reduce products without
 * dividing, and bignum_mod_power repeats that step over the exponent's bits. No state is kept
 * outside the caller's structures.
 */
#include "core/bignum.h"

#include <cctype>
#include <cstring>

namespace {

// Products of two numbers of up to 33 words, and Barrett's intermediate
// products, need up to twice that.
const int wide_words = 2 * bignum_words + 2;

int significant_words(const uint32_t* w, int count)
{
    while (count > 0 && w[count - 1] == 0)
        --count;
    return count;
}

// out needs a_count + b_count words and must not overlap a or b, because it is cleared before they
// are read. The 64-bit sum cannot overflow: (2^32-1)^2 plus two words of 2^32-1 is exactly 2^64-1.
void multiply_words(const uint32_t* a, int a_count, const uint32_t* b, int b_count, uint32_t* out)
{
    memset(out, 0, sizeof(uint32_t) * (size_t)(a_count + b_count));
    for (int i = 0; i < a_count; ++i) {
        uint64_t carry = 0;
        for (int j = 0; j < b_count; ++j) {
            uint64_t t = (uint64_t)a[i] * b[j] + out[i + j] + carry;
            out[i + j] = (uint32_t)t;
            carry = t >> 32;
        }
        // Earlier rows reached only word i + b_count - 1, so this word is still 0 and the carry
        // can be stored rather than added.
        out[i + b_count] = (uint32_t)carry;
    }
}

int hex_value(char c)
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

void bignum_set_small(bignum* a, uint32_t value)
{
    memset(a, 0, sizeof *a);
    a->word[0] = value;
}

void bignum_from_bytes(bignum* a, const uint8_t* bytes, int count)
{
    memset(a, 0, sizeof *a);
    for (int i = 0; i < count && i < bignum_bytes; ++i)
        a->word[i / 4] |= (uint32_t)bytes[i] << (8 * (i % 4));
}

void bignum_to_bytes(const bignum* a, uint8_t* bytes, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[i] = i < bignum_bytes ? (uint8_t)(a->word[i / 4] >> (8 * (i % 4))) : 0;
}

int bignum_from_hex(bignum* a, const char* text)
{
    int digits = 0;
    while (text[digits] && !isspace((unsigned char)text[digits])) {
        if (hex_value(text[digits]) < 0)
            return 0;
        ++digits;
    }
    // Leading zeros do not count towards the 264-digit limit, but the last digit is kept so that
    // "000" reads as 0. The number is cleared only after every check, so a failure leaves it
    // unchanged.
    int first = 0;
    while (first < digits - 1 && text[first] == '0')
        ++first;
    if (digits == 0 || digits - first > bignum_words * 8)
        return 0;
    memset(a, 0, sizeof *a);
    for (int i = first; i < digits; ++i) {
        int from_end = digits - 1 - i;
        a->word[from_end / 8] |= (uint32_t)hex_value(text[i]) << (4 * (from_end % 8));
    }
    return 1;
}

int bignum_to_hex(const bignum* a, char* text, int size)
{
    int bits = bignum_bit_length(a);
    // Rounds up to whole digits: 0x1ff has 9 bits and needs 3 digits, plus one byte for the NUL.
    int digits = bits == 0 ? 1 : (bits + 3) / 4;
    if (size < digits + 1)
        return 0;
    for (int i = 0; i < digits; ++i) {
        int from_end = digits - 1 - i;
        text[i] = "0123456789abcdef"[(a->word[from_end / 8] >> (4 * (from_end % 8))) & 15];
    }
    text[digits] = 0;
    return 1;
}

int bignum_compare(const bignum* a, const bignum* b)
{
    for (int i = bignum_words - 1; i >= 0; --i)
        if (a->word[i] != b->word[i])
            return a->word[i] < b->word[i] ? -1 : 1;
    return 0;
}

int bignum_is_zero(const bignum* a)
{
    return significant_words(a->word, bignum_words) == 0;
}

int bignum_bit_length(const bignum* a)
{
    int words = significant_words(a->word, bignum_words);
    if (words == 0)
        return 0;
    // __builtin_clz is undefined for 0, but the top significant word is nonzero here. With word[1]
    // = 1 and nothing above, this gives 32 + 1 = 33.
    return 32 * (words - 1) + (32 - __builtin_clz(a->word[words - 1]));
}

int bignum_bit(const bignum* a, int index)
{
    return (a->word[index / 32] >> (index % 32)) & 1;
}

uint32_t bignum_subtract(const bignum* a, const bignum* b, bignum* out)
{
    uint64_t borrow = 0;
    for (int i = 0; i < bignum_words; ++i) {
        uint64_t t = (uint64_t)a->word[i] - b->word[i] - borrow;
        out->word[i] = (uint32_t)t;
        // A negative difference wraps in 64 bits and sets bit 32: 0 - 1 stores 0xffffffff and
        // borrows 1. Each word is read before it is written, so out may be a or b.
        borrow = (t >> 32) & 1;
    }
    return (uint32_t)borrow;
}

int bignum_multiply(const bignum* a, const bignum* b, bignum* out)
{
    uint32_t product[2 * bignum_words];
    int a_count = significant_words(a->word, bignum_words);
    int b_count = significant_words(b->word, bignum_words);
    multiply_words(a->word, a_count, b->word, b_count, product);
    int count = a_count + b_count;
    memset(out, 0, sizeof *out);
    // Only the first count words of product were written, so no more are copied. Working in
    // product also lets out be a or b.
    memcpy(out->word, product, sizeof(uint32_t) * (size_t)(count < bignum_words ? count : bignum_words));
    return significant_words(product, count) <= bignum_words;
}

uint32_t bignum_multiply_small(const bignum* a, uint32_t factor, uint32_t addend, bignum* out)
{
    uint64_t carry = addend;
    for (int i = 0; i < bignum_words; ++i) {
        uint64_t t = (uint64_t)a->word[i] * factor + carry;
        out->word[i] = (uint32_t)t;
        carry = t >> 32;
    }
    return (uint32_t)carry;
}

uint32_t bignum_divide_small(const bignum* a, uint32_t divisor, bignum* quotient)
{
    uint64_t remainder = 0;
    for (int i = bignum_words - 1; i >= 0; --i) {
        uint64_t t = (remainder << 32) | a->word[i];
        if (quotient)
            quotient->word[i] = (uint32_t)(t / divisor);
        // The remainder stays below divisor, so the next quotient digit fits 32 bits.
        remainder = t % divisor;
    }
    return (uint32_t)remainder;
}

// Binary long division from the top bit down. r is below the divisor before each step, so 2r + bit
// needs at most one subtraction. For 7 / 2, r goes 1, then 3 - 2 = 1, then 3 - 2 = 1, giving
// quotient 3 and remainder 1. Local results let the outputs share storage with the inputs.
int bignum_divide(const bignum* a, const bignum* divisor, bignum* quotient, bignum* remainder)
{
    if (bignum_is_zero(divisor))
        return 0;
    bignum q, r;
    memset(&q, 0, sizeof q);
    memset(&r, 0, sizeof r);
    for (int i = bignum_bit_length(a) - 1; i >= 0; --i) {
        // r = 2r + bit; the bit shifted out of the top means r >= divisor.
        uint32_t top = r.word[bignum_words - 1] >> 31;
        for (int w = bignum_words - 1; w > 0; --w)
            r.word[w] = (r.word[w] << 1) | (r.word[w - 1] >> 31);
        r.word[0] = (r.word[0] << 1) | (uint32_t)bignum_bit(a, i);
        if (top || bignum_compare(&r, divisor) >= 0) {
            bignum_subtract(&r, divisor, &r);
            q.word[i / 32] |= 1u << (i % 32);
        }
    }
    if (quotient)
        *quotient = q;
    if (remainder)
        *remainder = r;
    return 1;
}

void bignum_shift_right(bignum* a, int bits)
{
    int words = bits / 32, rest = bits % 32;
    for (int i = 0; i < bignum_words; ++i) {
        uint32_t low = i + words < bignum_words ? a->word[i + words] : 0;
        uint32_t high = i + words + 1 < bignum_words ? a->word[i + words + 1] : 0;
        // A shift by 32 would be undefined, so whole-word shifts take low alone. Going upwards
        // reads the higher words before they are overwritten.
        a->word[i] = rest ? (low >> rest) | (high << (32 - rest)) : low;
    }
}

int bignum_modulus_init(bignum_modulus* modulus, const bignum* n)
{
    int bits = bignum_bit_length(n);
    if (bits < 2 || bits > bignum_max_modulus_bits)
        return 0;
    modulus->n = *n;
    modulus->words = significant_words(n->word, bignum_words);
    bignum power;
    memset(&power, 0, sizeof power);
    // At the 512-bit limit n has 16 words, so the power is 2^1024, which still fits the 1,056
    // bits.
    int bit = 64 * modulus->words;
    power.word[bit / 32] = 1u << (bit % 32);
    return bignum_divide(&power, n, &modulus->reciprocal, nullptr);
}

// Barrett reduction, with b = 2^32 and k the words of n. Only k words of each factor are read, so
// both must already be below n. For 5 x 6 mod 7, x is 30, the estimated quotient is 4 and r is 30
// - 28 = 2.
void bignum_mod_multiply(const bignum_modulus* modulus, const bignum* a, const bignum* b, bignum* out)
{
    const int k = modulus->words;
    uint32_t x[wide_words], q2[wide_words], q3n[wide_words];
    memset(x, 0, sizeof x);
    multiply_words(a->word, k, b->word, k, x);

    // q3 = floor(floor(x / b^(k-1)) x reciprocal / b^(k+1)) is the quotient
    // x / n too small by at most 2.
    const uint32_t* q1 = x + (k - 1);
    int q1_count = k + 1;
    int reciprocal_count = significant_words(modulus->reciprocal.word, bignum_words);
    multiply_words(q1, q1_count, modulus->reciprocal.word, reciprocal_count, q2);
    int q2_count = q1_count + reciprocal_count;
    uint32_t q3[wide_words];
    memset(q3, 0, sizeof q3);
    for (int i = k + 1; i < q2_count; ++i)
        q3[i - (k + 1)] = q2[i];
    int q3_count = q2_count > k + 1 ? q2_count - (k + 1) : 0;
    multiply_words(q3, q3_count, modulus->n.word, k, q3n);

    // r = x - q3 n, taken modulo b^(k+1), then at most two subtractions of n.
    bignum r;
    // The true r is below 3n, which fits k + 1 words, so higher words of x and any final borrow
    // can be dropped.
    memset(&r, 0, sizeof r);
    uint64_t borrow = 0;
    for (int i = 0; i <= k; ++i) {
        uint32_t subtrahend = i < q3_count + k ? q3n[i] : 0;
        uint64_t t = (uint64_t)x[i] - subtrahend - borrow;
        r.word[i] = (uint32_t)t;
        borrow = (t >> 32) & 1;
    }
    while (bignum_compare(&r, &modulus->n) >= 0)
        bignum_subtract(&r, &modulus->n, &r);
    *out = r;
}

// The modulus must come from a successful bignum_modulus_init. Exponent 5 (binary 101) multiplies
// in base and base^4; exponent 0 leaves 1, already reduced because n is at least 2.
void bignum_mod_power(const bignum_modulus* modulus, const bignum* base, const bignum* exponent, bignum* out)
{
    bignum square, result;
    bignum_divide(base, &modulus->n, nullptr, &square);
    bignum_set_small(&result, 1);
    int bits = bignum_bit_length(exponent);
    for (int i = 0; i < bits; ++i) {
        if (bignum_bit(exponent, i))
            bignum_mod_multiply(modulus, &result, &square, &result);
        // The square after the highest bit would go unused, so it is skipped.
        if (i + 1 < bits)
            bignum_mod_multiply(modulus, &square, &square, &square);
    }
    *out = result;
}

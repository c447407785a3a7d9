// Unsigned 1,056-bit numbers for the scrambled-file key routine: 33
// little-endian 32-bit words (132 bytes). Products are schoolbook, and
// reduction modulo a number of up to 512 bits uses Barrett's method with a
// reciprocal computed once per modulus.
#pragma once
#include <cstdint>

const int bignum_words = 33;
const int bignum_bytes = bignum_words * 4;
const int bignum_max_modulus_bits = 512;

struct bignum {
    uint32_t word[bignum_words];
};

// A modulus with its precomputed reduction constant floor(2^(64k) / n),
// k being the number of 32-bit words of n.
struct bignum_modulus {
    bignum n;
    bignum reciprocal;
    int words;
};

void bignum_set_small(bignum* a, uint32_t value);
// Little-endian bytes; count at most bignum_bytes. Bytes past `count` are 0.
void bignum_from_bytes(bignum* a, const uint8_t* bytes, int count);
void bignum_to_bytes(const bignum* a, uint8_t* bytes, int count);
// Hexadecimal digits, most significant first, either case, ended by a NUL
// or white space. 0 when there is no digit, a non-digit, or too many digits.
int bignum_from_hex(bignum* a, const char* text);
// Writes the number in lower-case hexadecimal without leading zeros ("0" for
// zero). 0 when `size` is too small.
int bignum_to_hex(const bignum* a, char* text, int size);

int bignum_compare(const bignum* a, const bignum* b);
int bignum_is_zero(const bignum* a);
int bignum_bit_length(const bignum* a);
int bignum_bit(const bignum* a, int index);

// out = a - b modulo 2^1056; the borrow is returned.
uint32_t bignum_subtract(const bignum* a, const bignum* b, bignum* out);
// The low 1,056 bits of a x b; 1 when the product fitted.
int bignum_multiply(const bignum* a, const bignum* b, bignum* out);
// out = a x factor + addend; returns the word carried out of the top.
uint32_t bignum_multiply_small(const bignum* a, uint32_t factor, uint32_t addend, bignum* out);
// quotient = a / divisor; returns the remainder. divisor must not be 0.
uint32_t bignum_divide_small(const bignum* a, uint32_t divisor, bignum* quotient);
// Long division; either result may be NULL. 0 when the divisor is 0.
int bignum_divide(const bignum* a, const bignum* divisor, bignum* quotient, bignum* remainder);
void bignum_shift_right(bignum* a, int bits);

// 0 when n is below 2 or longer than bignum_max_modulus_bits.
int bignum_modulus_init(bignum_modulus* modulus, const bignum* n);
// a x b mod n, for a and b below n.
void bignum_mod_multiply(const bignum_modulus* modulus, const bignum* a, const bignum* b, bignum* out);
// base ^ exponent mod n by squaring and multiplying over the exponent's
// bits, lowest first. The base may be any number (it is reduced first).
void bignum_mod_power(const bignum_modulus* modulus, const bignum* base, const bignum* exponent, bignum* out);

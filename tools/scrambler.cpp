/*
 * Makes RSA key pairs, stores them as text files and writes scrambled data with them. A scrambled
 * file starts with a 64-byte header holding the length, the pair's tag and a fresh AES-256 key,
 * raised to the private exponent; the data follows in 16-byte blocks encrypted under that AES key.
 * A pair must be filled by make_scramble_key_pair or read_private_key_file before it is written
 * out or passed to scramble_data. Both fill it in stages, so a failed call may leave it partly
 * set. No state is kept between calls.
 */
#include "tools/scrambler.h"

#include "core/aes256.h"

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <unistd.h>

namespace {

// Must stay prime, since make_scramble_key_pair inverts modulo it by Fermat's little theorem.
const uint32_t public_exponent = 65537;
const int prime_bits = 256;

// getrandom may return fewer bytes than asked, so the loop moves on by what it got until the
// request is filled.
bool random_bytes(void* out, size_t size)
{
    uint8_t* bytes = (uint8_t*)out;
    while (size > 0) {
        ssize_t got = getrandom(bytes, size, 0);
        if (got <= 0)
            return false;
        bytes += got;
        size -= (size_t)got;
    }
    return true;
}

bool random_bignum(bignum* a, int bytes)
{
    uint8_t buffer[bignum_bytes];
    if (!random_bytes(buffer, (size_t)bytes))
        return false;
    bignum_from_bytes(a, buffer, bytes);
    return true;
}

// Trial division by the small primes, then 40 rounds of Miller-Rabin.
bool is_probable_prime(const bignum* n)
{
    // The inner loop drops composite divisors such as 9, whose multiples 3 has already caught. A
    // small prime n would divide itself and be turned away, so n must be above 2000; it must also
    // be odd, as 2 is not tried.
    for (uint32_t d = 3; d < 2000; d += 2) {
        bool small_prime = true;
        for (uint32_t f = 3; f * f <= d; f += 2)
            if (d % f == 0)
                small_prime = false;
        if (small_prime && bignum_divide_small(n, d, nullptr) == 0)
            return false;
    }
    bignum_modulus modulus;
    if (!bignum_modulus_init(&modulus, n))
        return false;
    bignum one, n_minus_1, d;
    bignum_set_small(&one, 1);
    bignum_subtract(n, &one, &n_minus_1);
    // Write n - 1 as d * 2^s with d odd: for n = 13, 12 gives d = 3 and s = 2.
    d = n_minus_1;
    int s = 0;
    while (!bignum_bit(&d, 0)) {
        bignum_shift_right(&d, 1);
        ++s;
    }
    for (int round = 0; round < 40; ++round) {
        bignum a, x;
        if (!random_bignum(&a, prime_bits / 8))
            return false;
        // Brings the base down to n - 2 or less; 0 and 1 say nothing about n and are passed over.
        bignum_divide(&a, &n_minus_1, nullptr, &a);
        if (bignum_compare(&a, &one) <= 0)
            continue;
        bignum_mod_power(&modulus, &a, &d, &x);
        if (bignum_compare(&x, &one) == 0 || bignum_compare(&x, &n_minus_1) == 0)
            continue;
        // If n is prime, squaring must reach n - 1 within s - 1 steps. For n = 13 and a = 2, x
        // starts at 2^3 = 8, and 8 * 8 = 64 leaves 12, so the round passes. Otherwise a proves n
        // composite.
        bool witness = true;
        for (int r = 1; r < s && witness; ++r) {
            bignum_mod_multiply(&modulus, &x, &x, &x);
            if (bignum_compare(&x, &n_minus_1) == 0)
                witness = false;
        }
        if (witness)
            return false;
    }
    return true;
}

// A random prime of exactly 256 bits with its top two bits set (so that
// the product of two is exactly 512 bits) and p mod e != 1, so that e is
// invertible.
bool random_prime(bignum* p)
{
    for (;;) {
        if (!random_bignum(p, prime_bits / 8))
            return false;
        p->word[prime_bits / 32 - 1] |= 0xC0000000u;
        p->word[0] |= 1;
        // If p - 1 were a multiple of e, phi would be too. This single division comes before the
        // far slower primality test.
        if (bignum_divide_small(p, public_exponent, nullptr) != 1 && is_probable_prime(p))
            return true;
    }
}

// Square and multiply, lowest exponent bit first: 3^5 mod 7 takes 3, skips 3^2 and multiplies by
// 3^4 = 4, giving 12 mod 7 = 5. The modulus must not exceed 2^32, or the products overflow 64
// bits.
uint64_t power_mod_small(uint64_t base, uint64_t exponent, uint64_t modulus)
{
    uint64_t result = 1;
    base %= modulus;
    for (; exponent; exponent >>= 1) {
        if (exponent & 1)
            result = result * base % modulus;
        base = base * base % modulus;
    }
    return result;
}

std::string to_hex(const bignum* a)
{
    char text[bignum_words * 8 + 1];
    bignum_to_hex(a, text, sizeof text);
    return text;
}

std::string tag_hex(const uint8_t tag[scramble_tag_bytes])
{
    std::string text;
    for (int i = 0; i < scramble_tag_bytes; ++i) {
        char pair[3];
        snprintf(pair, sizeof pair, "%02x", tag[i]);
        text += pair;
    }
    return text;
}

int write_key_text(const char* path, const std::string& text, int permissions)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, permissions);
    if (fd < 0)
        return 0;
    bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
    // close runs before ok is looked at, so the descriptor is released after a short write too.
    return close(fd) == 0 && ok;
}

uint8_t xtime(uint8_t x) { return (uint8_t)((x << 1) ^ ((x & 0x80) ? 0x1b : 0)); }

} // namespace

int make_scramble_key_pair(scramble_key_pair* pair)
{
    bignum p, q;
    do {
        if (!random_prime(&p) || !random_prime(&q))
            return 0;
    } while (bignum_compare(&p, &q) == 0);
    if (!bignum_multiply(&p, &q, &pair->modulus))
        return 0;
    bignum one, phi, p1, q1;
    bignum_set_small(&one, 1);
    bignum_subtract(&p, &one, &p1);
    bignum_subtract(&q, &one, &q1);
    bignum_multiply(&p1, &q1, &phi);
    // d = (1 + k phi) / e with k chosen so that e divides 1 + k phi.
    uint32_t phi_mod_e = bignum_divide_small(&phi, public_exponent, nullptr);
    // phi^(e - 2) is the inverse of phi modulo e, and k is its negative. With e = 7 and phi = 40:
    // 40 mod 7 = 5, the inverse is 3, k = 4 and d = (1 + 160) / 7 = 23; 7 * 23 = 161 is 1 modulo
    // 40.
    uint32_t inverse = (uint32_t)power_mod_small(phi_mod_e, public_exponent - 2, public_exponent);
    uint32_t k = (public_exponent - inverse) % public_exponent;
    bignum t;
    bignum_multiply_small(&phi, k, 1, &t);
    if (bignum_divide_small(&t, public_exponent, &pair->private_exponent) != 0)
        return 0;
    bignum_set_small(&pair->public_exponent, public_exponent);
    return random_bytes(pair->tag, sizeof pair->tag);
}

int public_scramble_key(const scramble_key_pair* pair, scramble_key* key)
{
    std::string text = "modulus " + to_hex(&pair->modulus) + "\nexponent " + to_hex(&pair->public_exponent) +
                       "\ntag " + tag_hex(pair->tag) + "\n";
    return scramble_key_parse(text.c_str(), key);
}

int write_public_key_file(const scramble_key_pair* pair, const char* path)
{
    std::string text = "# Velmoor scrambled-file key (public half)\n"
                       "modulus " + to_hex(&pair->modulus) + "\nexponent " + to_hex(&pair->public_exponent) +
                       "\ntag " + tag_hex(pair->tag) + "\n";
    return write_key_text(path, text, 0644);
}

int write_private_key_file(const scramble_key_pair* pair, const char* path)
{
    std::string text = "# Velmoor scrambler private key: keep it out of the repository and the game data\n"
                       "modulus " + to_hex(&pair->modulus) + "\nexponent " + to_hex(&pair->public_exponent) +
                       "\nprivate_exponent " + to_hex(&pair->private_exponent) + "\ntag " + tag_hex(pair->tag) + "\n";
    return write_key_text(path, text, 0600);
}

int read_private_key_file(const char* path, scramble_key_pair* pair)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return 0;
    // The public fields are checked by the program's own key parser; the
    // private exponent is read here.
    bool have_private = false;
    std::string text;
    char line[512];
    while (fgets(line, sizeof line, file)) {
        text += line;
        char name[32], value[400];
        if (line[0] == '#' || sscanf(line, "%31s %399s", name, value) != 2)
            continue;
        // A zero or unreadable private exponent counts as absent, which fails the call after the
        // loop.
        if (strcmp(name, "private_exponent") == 0)
            have_private = bignum_from_hex(&pair->private_exponent, value) && !bignum_is_zero(&pair->private_exponent);
        else if (strcmp(name, "exponent") == 0)
            bignum_from_hex(&pair->public_exponent, value);
    }
    fclose(file);
    scramble_key key;
    if (!have_private || !scramble_key_parse(text.c_str(), &key))
        return 0;
    pair->modulus = key.modulus.n;
    memcpy(pair->tag, key.tag, sizeof pair->tag);
    return 1;
}

int scramble_data(const scramble_key_pair* pair, const void* data, uint32_t size, FILE* out)
{
    if (size == 0xFFFFFFFFu)
        return 0;
    uint8_t opened[scramble_header_bytes];
    // The random fill comes first: it supplies the AES key, and the fixed fields then overwrite
    // their own bytes.
    if (!random_bytes(opened, sizeof opened))
        return 0;
    for (int i = 0; i < 4; ++i)
        opened[scramble_length_offset + i] = (uint8_t)(size >> (8 * i));
    memcpy(opened + scramble_tag_offset, pair->tag, scramble_tag_bytes);
    // The top byte stays 0 so that the opened header is below the modulus.
    opened[scramble_header_bytes - 1] = 0;

    bignum_modulus modulus;
    bignum value;
    if (!bignum_modulus_init(&modulus, &pair->modulus))
        return 0;
    bignum_from_bytes(&value, opened, scramble_header_bytes);
    // The public exponent undoes this step. The AES key below is therefore taken from opened, the
    // form a reader recovers, and not from the sealed bytes.
    bignum_mod_power(&modulus, &value, &pair->private_exponent, &value);
    uint8_t header[scramble_header_bytes];
    bignum_to_bytes(&value, header, scramble_header_bytes);
    if (fwrite(header, 1, sizeof header, out) != sizeof header)
        return 0;

    aes256_encryptor cipher;
    aes256_encrypt_init(&cipher, opened + scramble_key_offset);
    const uint8_t* bytes = (const uint8_t*)data;
    for (uint32_t offset = 0; offset < size; offset += 16) {
        // The last block is padded with zeros: 40 bytes take offsets 0, 16 and 32, the last with 8
        // data bytes, and 48 bytes are written. The length in the header tells data from padding.
        uint8_t block[16] = {};
        uint32_t take = size - offset < 16 ? size - offset : 16;
        memcpy(block, bytes + offset, take);
        // Mixing in the offset makes equal plaintext blocks encrypt differently. At offset 0x120,
        // bytes 0 and 1 are xored with 0x20 and 0x01.
        for (int i = 0; i < 4; ++i)
            block[i] ^= (uint8_t)(offset >> (8 * i));
        aes256_encrypt_block(&cipher, block);
        if (fwrite(block, 1, 16, out) != 16)
            return 0;
    }
    memset(&cipher, 0, sizeof cipher);
    memset(opened, 0, sizeof opened);
    return 1;
}

// Expands the key to 60 words of 4 bytes, which are 15 round keys of 16 bytes. The first eight
// words are the key itself; each later one is the word eight places back xored with the previous
// word, which is altered first at every fourth place.
void aes256_encrypt_init(aes256_encryptor* cipher, const uint8_t key[32])
{
    uint8_t* w = cipher->round_keys;
    memcpy(w, key, 32);
    uint8_t round_constant = 1;
    for (int i = 8; i < 60; ++i) {
        uint8_t t[4];
        memcpy(t, w + 4 * (i - 1), 4);
        if (i % 8 == 0) {
            uint8_t first = t[0];
            t[0] = (uint8_t)(aes_sbox[t[1]] ^ round_constant);
            t[1] = aes_sbox[t[2]];
            t[2] = aes_sbox[t[3]];
            t[3] = aes_sbox[first];
            round_constant = xtime(round_constant);
        } else if (i % 8 == 4) {
            for (int b = 0; b < 4; ++b)
                t[b] = aes_sbox[t[b]];
        }
        for (int b = 0; b < 4; ++b)
            w[4 * i + b] = w[4 * (i - 8) + b] ^ t[b];
    }
}

void aes256_encrypt_block(const aes256_encryptor* cipher, uint8_t s[16])
{
    for (int i = 0; i < 16; ++i)
        s[i] ^= cipher->round_keys[i];
    for (int round = 1; round <= 14; ++round) {
        // Rows move between columns, so the result needs its own buffer: t[13], row 1 of column 3,
        // comes from s[1].
        uint8_t t[16];
        // SubBytes and ShiftRows: row r moves left by r columns.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                t[r + 4 * c] = aes_sbox[s[r + 4 * ((c + r) % 4)]];
        if (round < 14) {
            for (int c = 0; c < 4; ++c) {
                uint8_t* col = t + 4 * c;
                uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
                // a0 ^ all leaves a1 ^ a2 ^ a3, and xtime(a0 ^ a1) adds twice a0 and twice a1, so
                // the first byte becomes 2 a0 + 3 a1 + a2 + a3 in the AES field.
                uint8_t all = a0 ^ a1 ^ a2 ^ a3;
                col[0] = (uint8_t)(a0 ^ all ^ xtime(a0 ^ a1));
                col[1] = (uint8_t)(a1 ^ all ^ xtime(a1 ^ a2));
                col[2] = (uint8_t)(a2 ^ all ^ xtime(a2 ^ a3));
                col[3] = (uint8_t)(a3 ^ all ^ xtime(a3 ^ a0));
            }
        }
        for (int i = 0; i < 16; ++i)
            s[i] = t[i] ^ cipher->round_keys[16 * round + i];
    }
}

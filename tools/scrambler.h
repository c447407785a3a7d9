// The scrambler of the project's own data: makes key pairs and writes
// scrambled files that the program's reader opens. It holds the private
// exponent, which never goes into the program or the game data; the public
// half is what the program reads from "scramble.key".
#pragma once
#include "core/bignum.h"
#include "core/scramble_key.h"

#include <cstdint>
#include <cstdio>

struct scramble_key_pair {
    bignum modulus;          // 512 bits, the product of two random 256-bit primes
    bignum public_exponent;  // 65537
    bignum private_exponent;
    uint8_t tag[scramble_tag_bytes];
};

// A fresh random key pair (from the system's random source). 1 on success.
int make_scramble_key_pair(scramble_key_pair* pair);

// The public half, ready for use_scramble_key.
int public_scramble_key(const scramble_key_pair* pair, scramble_key* key);

// Key files as text. The public one is what the program reads; the private
// one (created readable by its owner only) also holds the private exponent.
int write_public_key_file(const scramble_key_pair* pair, const char* path);
int write_private_key_file(const scramble_key_pair* pair, const char* path);
int read_private_key_file(const char* path, scramble_key_pair* pair);

// Writes the scrambled form of `size` bytes: the 64-byte header, then the
// 16-byte blocks. size must be below 0xFFFFFFFF. 1 on success.
int scramble_data(const scramble_key_pair* pair, const void* data, uint32_t size, FILE* out);

// AES-256 encryption, the inverse of the program's block decryption.
struct aes256_encryptor {
    uint8_t round_keys[240];
};
void aes256_encrypt_init(aes256_encryptor* cipher, const uint8_t key[32]);
void aes256_encrypt_block(const aes256_encryptor* cipher, uint8_t block[16]);

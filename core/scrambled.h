// The scrambled-file reader: delivers the plain bytes of scrambled data
// (".scram" files and members) read strictly in sequence from a file. After
// the 64-byte header, block j of 16 bytes holds plain bytes 16j..16j+15,
// enciphered with AES-256 after its first four bytes were XORed with 16j.
#pragma once
#include "core/aes256.h"

#include <cstdint>
#include <cstdio>

struct scrambled_reader {
    FILE* file;          // not owned: the stream closes it
    aes256_context cipher;
    uint8_t block[16];   // plain bytes of the block being read
    uint32_t position;   // plain bytes delivered so far
    uint32_t length;     // plain length from the header
};

// Reads the header at the file's current position and starts a reader, or
// gives NULL (short header, wrong check tag, or a length of 0xFFFFFFFF).
// `stored_bytes` is how much scrambled data (header included) the file holds
// from here; the plain data never runs past it, so a damaged archive member
// cannot read into the next one. 0xFFFFFFFF for "up to the end of the file".
scrambled_reader* open_scrambled(FILE* file, uint32_t stored_bytes = 0xFFFFFFFFu);

// Up to n plain bytes; fewer only at the end of the plain data or the file.
int32_t read_scrambled(scrambled_reader* reader, void* buffer, int32_t n);

// Clears the cipher and frees the reader; the file stays open.
void close_scrambled(scrambled_reader* reader);

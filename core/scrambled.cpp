/*
 * Opens a header with the current key, checks its tag, then deciphers the data in 16-byte blocks,
 * moving forward only. The reader's position ties the steps together: modulo 16 it indexes the
 * block buffer, and at a block's start it is the offset XORed into that block. Nothing here seeks,
 * so the file must not be moved between calls. A short block read sets position to length, which
 * makes later reads return 0.
 */
#include "core/scrambled.h"

#include "core/alloc.h"
#include "core/scramble_key.h"

#include <cstring>

static uint32_t read_le32(const uint8_t* p)
{
    // Each byte is widened before its shift, so a high bit in p[3] cannot overflow a signed int.
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static void xor_block_offset(uint8_t* block, uint32_t offset)
{
    block[0] ^= (uint8_t)offset;
    block[1] ^= (uint8_t)(offset >> 8);
    block[2] ^= (uint8_t)(offset >> 16);
    block[3] ^= (uint8_t)(offset >> 24);
}

scrambled_reader* open_scrambled(FILE* file, uint32_t stored_bytes)
{
    scrambled_reader* reader = (scrambled_reader*)checked_malloc(sizeof(scrambled_reader));
    if (!reader)
        return nullptr;
    uint8_t header[scramble_header_bytes];
    // The header bytes are consumed even when opening fails; the file is not moved back.
    if (fread(header, 1, sizeof header, file) != sizeof header) {
        perror("fread error");
        checked_free(reader);
        return nullptr;
    }
    const scramble_key* key = current_scramble_key();
    uint8_t opened[scramble_header_bytes];
    open_scramble_header(key, header, opened);
    uint32_t length = read_le32(opened + scramble_length_offset);
    if (memcmp(opened + scramble_tag_offset, key->tag, scramble_tag_bytes) != 0 || length == 0xFFFFFFFFu) {
        memset(opened, 0, sizeof opened);
        checked_free(reader);
        return nullptr;
    }
    if (stored_bytes != 0xFFFFFFFFu) {
        // Only whole blocks count: 100 stored bytes leave 36 after the header, so two blocks, and
        // length is cut to at most 32. Fewer than 64 stored bytes give 0 instead of wrapping
        // round.
        uint32_t whole_blocks = stored_bytes >= scramble_header_bytes ? (stored_bytes - scramble_header_bytes) / 16 : 0;
        if ((uint64_t)length > (uint64_t)whole_blocks * 16)
            length = whole_blocks * 16;
    }
    reader->file = file;
    aes256_init(&reader->cipher, opened + scramble_key_offset);
    // The opened header holds the AES key, so it is cleared once the cipher is set up.
    memset(opened, 0, sizeof opened);
    reader->position = 0;
    reader->length = length;
    return reader;
}

// Reads and deciphers the block that starts at the reader's position.
static int read_block(scrambled_reader* reader, uint8_t* block)
{
    if (fread(block, 1, 16, reader->file) != 16)
        return 0;
    aes256_decrypt_block(&reader->cipher, block);
    // Enciphering applied the XOR first, so it is undone last; position must still be the block's
    // start here.
    xor_block_offset(block, reader->position);
    return 1;
}

int32_t read_scrambled(scrambled_reader* reader, void* buffer, int32_t n)
{
    if (n <= 0)
        return 0;
    uint8_t* out = (uint8_t*)buffer;
    // Example with length 40 and two reads of 20: the first puts block 0 straight into the buffer
    // and takes 4 bytes of block 1; the second takes the remaining 12, then 8 from block 2.
    uint32_t wanted = (uint32_t)n, delivered = 0;
    // The rest of a block already deciphered.
    while (delivered < wanted && reader->position % 16 != 0 && reader->position < reader->length)
        out[delivered++] = reader->block[reader->position++ % 16];
    // Whole blocks straight into the caller's buffer.
    while (wanted - delivered >= 16 && (uint64_t)reader->position + 15 < reader->length) {
        if (!read_block(reader, out + delivered)) {
            reader->position = reader->length;
            return (int32_t)delivered;
        }
        reader->position += 16;
        delivered += 16;
    }
    // The start of the last block, through the block buffer.
    while (delivered < wanted && reader->position < reader->length) {
        // A block is read in full even when the plain length ends inside it.
        if (reader->position % 16 == 0 && !read_block(reader, reader->block)) {
            reader->position = reader->length;
            break;
        }
        out[delivered++] = reader->block[reader->position++ % 16];
    }
    return (int32_t)delivered;
}

void close_scrambled(scrambled_reader* reader)
{
    if (!reader)
        return;
    aes256_done(&reader->cipher);
    // Deciphered bytes remain in the block buffer, so they are cleared before the memory is
    // released.
    memset(reader->block, 0, sizeof reader->block);
    checked_free(reader);
}

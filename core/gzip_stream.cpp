#include "core/gzip_stream.h"

#include "core/scrambled.h"
#include "platform/log.h"

#include <cstring>

namespace {

const int gzip_flag_header_crc = 2;
const int gzip_flag_extra = 4;
const int gzip_flag_name = 8;
const int gzip_flag_comment = 16;

// The next compressed bytes, never past the compressed size.
uint32_t read_compressed(vfs_file* stream)
{
    uint32_t room = stream->compressed_size - stream->compressed_read;
    uint32_t want = room < (uint32_t)vfs_input_buffer_bytes ? room : (uint32_t)vfs_input_buffer_bytes;
    if (want == 0)
        return 0;
    uint32_t got;
    if (stream->scrambled) {
        int32_t n = read_scrambled(stream->scrambled_reader, stream->input, (int32_t)want);
        got = n > 0 ? (uint32_t)n : 0;
    } else {
        got = (uint32_t)fread(stream->input, 1, want, stream->file);
    }
    stream->compressed_read += got;
    return got;
}

// Skips a NUL-terminated field. 0 when the block ends inside it.
bool skip_text(const uint8_t* block, uint32_t size, uint32_t* at)
{
    while (*at < size) {
        if (block[(*at)++] == 0)
            return true;
    }
    return false;
}

// Where the deflate data starts in the first block, or -1 for a damaged
// header. A header that runs past the block counts as skipped (the deflate
// data then starts with the next block) unless the block ends inside a
// field whose length is known: the extra field or the header CRC.
int64_t parse_header(const uint8_t* block, uint32_t size)
{
    static const uint8_t magic[3] = { 0x1f, 0x8b, 8 };
    for (uint32_t i = 0; i < 3; ++i)
        if (i >= size || block[i] != magic[i])
            return -1;
    if (size < 4 || block[3] >= 32)
        return -1;
    int flags = block[3];
    uint32_t at = 4;
    if (size - at < 6)
        return (flags & (gzip_flag_extra | gzip_flag_header_crc)) ? -1 : (int64_t)size;
    at += 6; // modification time, extra flags, operating system
    if (flags & gzip_flag_extra) {
        if (size - at < 2)
            return -1;
        uint32_t length = (uint32_t)block[at] | (uint32_t)block[at + 1] << 8;
        at += 2;
        if (size - at < length)
            return -1;
        at += length;
    }
    static const int text_fields[2] = { gzip_flag_name, gzip_flag_comment };
    for (int field : text_fields) {
        if ((flags & field) && !skip_text(block, size, &at))
            return (flags & gzip_flag_header_crc) ? -1 : (int64_t)size;
    }
    if (flags & gzip_flag_header_crc) {
        if (size - at < 2)
            return -1;
        at += 2;
    }
    return at;
}

// The 8-byte trailer after the deflate data: CRC-32 and length (mod 2^32),
// little-endian. 0 when the data ends first.
bool read_trailer(vfs_file* stream, uint8_t trailer[8])
{
    z_stream* z = &stream->inflater;
    uint32_t have = 0;
    while (have < 8) {
        if (z->avail_in == 0) {
            z->next_in = stream->input;
            z->avail_in = read_compressed(stream);
            if (z->avail_in == 0)
                return false;
        }
        trailer[have++] = *z->next_in++;
        z->avail_in--;
    }
    return true;
}

uint32_t little_endian(const uint8_t* bytes)
{
    return (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 | (uint32_t)bytes[3] << 24;
}

// The bytes read are kept either way; a member that does not check out is
// only reported, so a damaged file shows in the log.
void check_end(vfs_file* stream, int result)
{
    const char* name = stream->path[0] ? stream->path : "a gzip stream";
    if (result != Z_STREAM_END) {
        log_printf("%s: the gzip data is damaged or cut short\n", name);
        stream->read_failed = 1;
        return;
    }
    uint8_t trailer[8];
    if (!read_trailer(stream, trailer)) {
        log_printf("%s: the gzip data ends without its check bytes\n", name);
        stream->read_failed = 1;
    } else if (little_endian(trailer) != stream->gzip_crc || little_endian(trailer + 4) != stream->gzip_length) {
        log_printf("%s: the gzip data does not match its CRC-32 or length\n", name);
        stream->read_failed = 1;
    }
}

} // namespace

int gzip_begin(vfs_file* stream)
{
    stream->compressed_size = stream->member_size;
    stream->member_size = vfs_whole_file;
    stream->compressed_read = 0;
    stream->end_of_stream = 0;
    stream->inflater_ready = 0;
    memset(&stream->inflater, 0, sizeof stream->inflater);
    stream->inflater.next_out = stream->output;
    stream->inflater.avail_out = vfs_output_buffer_bytes;
    stream->read_pointer = stream->output;
    stream->gzip_crc = (uint32_t)crc32(0, nullptr, 0);
    stream->gzip_length = 0;

    uint32_t size = read_compressed(stream);
    int64_t start = parse_header(stream->input, size);
    if (start < 0)
        return 0;
    stream->inflater.next_in = stream->input + start;
    stream->inflater.avail_in = size - (uint32_t)start;
    if (inflateInit2(&stream->inflater, -15) != Z_OK)
        return 0;
    stream->inflater_ready = 1;
    return 1;
}

int32_t gzip_read(vfs_file* stream, void* buffer, int32_t count)
{
    if (count <= 0)
        return 0;
    uint8_t* out = (uint8_t*)buffer;
    uint32_t wanted = (uint32_t)count, delivered = 0;
    z_stream* z = &stream->inflater;
    for (;;) {
        uint32_t ready = (uint32_t)(z->next_out - stream->read_pointer);
        uint32_t take = ready < wanted - delivered ? ready : wanted - delivered;
        memcpy(out + delivered, stream->read_pointer, take);
        stream->read_pointer += take;
        delivered += take;
        if (delivered == wanted || stream->end_of_stream)
            return (int32_t)delivered;
        if (z->avail_out == 0) {
            stream->read_pointer = stream->output;
            z->next_out = stream->output;
            z->avail_out = vfs_output_buffer_bytes;
        }
        while (z->avail_out > 0 && !stream->end_of_stream) {
            if (z->avail_in == 0) {
                z->next_in = stream->input;
                z->avail_in = read_compressed(stream);
            }
            // The end of the data, an error, or no progress (the compressed
            // bytes ran out) all end the stream.
            uint8_t* before = z->next_out;
            int result = inflate(z, Z_NO_FLUSH);
            uint32_t produced = (uint32_t)(z->next_out - before);
            stream->gzip_crc = (uint32_t)crc32(stream->gzip_crc, before, produced);
            stream->gzip_length += produced;
            if (result != Z_OK) {
                stream->end_of_stream = 1;
                check_end(stream, result);
            }
        }
    }
}

void gzip_end(vfs_file* stream)
{
    if (stream->inflater_ready) {
        inflateEnd(&stream->inflater);
        stream->inflater_ready = 0;
    }
}

/*
 * Opens, reads, writes and closes a vfs_file over stdio, whether it is a plain file, a member
 * inside a larger file, or gzip or scrambled data. The open functions reset the stream with
 * init_stream and let start_on_file set up the decoder its kind needs; close_physical takes that
 * down again. read_byte and vfs_read share the one pushback byte and the position, which counts
 * decoded bytes taken from the source. Writes pass through write_bytes, and a failure there sticks
 * in write_failed until vfs_flush or vfs_write_error is asked. The write budget is shared by all
 * streams.
 */
#include "core/vfs_stream.h"

#include "core/file_system.h"
#include "core/gzip_stream.h"
#include "core/scrambled.h"
#include "platform/log.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// Bytes writes may still deliver before they fail; negative for no limit.
int64_t write_budget = -1;

// "r+" counts as writing, so such a file is opened under its exact name, without trying the stored
// variants, and gets its parent folders made.
bool is_write_mode(const char* mode)
{
    return !strchr(mode, 'r') || strchr(mode, '+');
}

// The path isn't touched here, so start_on_file can reset a stream that open_physical has already
// named.
void init_stream(vfs_file* stream, FILE* file, uint32_t offset, uint32_t size, int kind)
{
    stream->file = file;
    stream->member_offset = offset;
    stream->member_size = size;
    stream->position = 0;
    stream->pushback = -1;
    stream->gzip = (kind & vfs_gzip) != 0;
    stream->scrambled = (kind & vfs_scrambled) != 0;
    stream->stored_kind = kind;
    stream->compressed_size = 0;
    stream->compressed_read = 0;
    stream->end_of_stream = 0;
    stream->inflater_ready = 0;
    stream->read_pointer = stream->output;
    stream->scrambled_reader = nullptr;
    stream->write_failed = 0;
    stream->read_failed = 0;
    stream->gzip_crc = 0;
    stream->gzip_length = 0;
}

void set_path(vfs_file* stream, const char* path)
{
    // Keeps at most 255 characters, so a longer path is cut and can't be used to open the file
    // again.
    snprintf(stream->path, sizeof stream->path, "%.255s", path);
}

// Every write goes through here, so a failure injected by a test meets all
// of them alike.
size_t write_bytes(vfs_file* stream, const void* data, size_t count)
{
    // With a budget of 10 a write of 16 bytes delivers 10, marks the stream failed and leaves a
    // budget of 0; the next write then delivers nothing.
    size_t allowed = count;
    if (write_budget >= 0 && (uint64_t)write_budget < count)
        allowed = (size_t)write_budget;
    size_t written = allowed ? fwrite(data, 1, allowed, stream->file) : 0;
    // Subtracts what was written and not what was asked, so the budget stops at 0. Going below
    // would mean no limit.
    if (write_budget >= 0)
        write_budget -= (int64_t)written;
    if (written < count)
        stream->write_failed = 1;
    return written;
}

// The one byte-level read every operation goes through.
int read_byte(vfs_file* stream)
{
    // A pushed-back byte was counted in position when it was first read, so it returns before the
    // increment below.
    if (stream->pushback >= 0) {
        int byte = stream->pushback;
        stream->pushback = -1;
        return byte;
    }
    uint8_t byte;
    if (stream->gzip) {
        // Takes bytes already inflated straight from the output buffer and calls gzip_read when
        // those run out.
        if (stream->read_pointer < stream->inflater.next_out)
            byte = *stream->read_pointer++;
        else if (gzip_read(stream, &byte, 1) != 1)
            return -1;
    } else if (stream->scrambled) {
        if (read_scrambled(stream->scrambled_reader, &byte, 1) != 1)
            return -1;
    } else {
        // A member ends at its size and not at the end of the file, where the bytes of a neighbour
        // may follow.
        if (stream->position >= stream->member_size)
            return -1;
        // Streams belong to one thread, so the per-call lock of fgetc buys nothing.
        int c = getc_unlocked(stream->file);
        if (c == EOF)
            return -1;
        byte = (uint8_t)c;
    }
    ++stream->position;
    return byte;
}

// start_stream_on_file keeping the path already set.
int start_on_file(vfs_file* stream, FILE* file, uint32_t offset, uint32_t size, int kind)
{
    // From here the stream owns the FILE: when a decoder can't be set up, close_physical closes
    // it, and the caller must not.
    init_stream(stream, file, offset, size, kind);
    if (stream->scrambled) {
        stream->scrambled_reader = open_scrambled(file, size == vfs_whole_file ? 0xFFFFFFFFu : size);
        if (!stream->scrambled_reader) {
            close_physical(stream);
            return 0;
        }
    }
    if (stream->gzip && !gzip_begin(stream)) {
        close_physical(stream);
        return 0;
    }
    return 1;
}

} // namespace

int start_stream_on_file(vfs_file* stream, FILE* file, uint32_t offset, uint32_t size, int kind)
{
    stream->path[0] = 0;
    return start_on_file(stream, file, offset, size, kind);
}

int open_physical(vfs_file* stream, const char* path, const char* mode)
{
    init_stream(stream, nullptr, 0, vfs_whole_file, vfs_plain);
    set_path(stream, path);
    // Written files are stored plain, with no decoder, so this path needs no start_on_file.
    if (is_write_mode(mode)) {
        if (strlen(path) < 1024)
            create_parent_folders(path);
        stream->file = open_file_ignoring_case(path, mode);
        return stream->file != nullptr;
    }
    static const struct { const char* suffix; int kind; } variants[] = {
        { "", vfs_plain },
        { ".gz", vfs_gzip },
        { ".scram", vfs_scrambled },
        { ".gz.scram", vfs_gzip_scrambled },
    };
    // Stored variants whose name would not fit the stream's are not tried.
    const char* suffixes[4];
    // Both arrays are filled together, so the chosen index finds the right kind even when a
    // variant was left out.
    int kinds[4], count = 0;
    size_t length = strlen(path);
    for (const auto& variant : variants) {
        // ".gz.scram" has 9 characters, so it is left out for paths of 1014 or more. The plain
        // name, with its empty suffix, is not subject to this limit.
        if (variant.suffix[0] && length + strlen(variant.suffix) >= 1023)
            continue;
        suffixes[count] = variant.suffix;
        kinds[count++] = variant.kind;
    }
    int chosen = 0;
    FILE* file = open_first_variant_ignoring_case(path, suffixes, count, &chosen);
    if (!file)
        return 0;
    if (suffixes[chosen][0]) {
        char name[1024];
        snprintf(name, sizeof name, "%s%s", path, suffixes[chosen]);
        set_path(stream, name);
    }
    return start_on_file(stream, file, 0, vfs_whole_file, kinds[chosen]);
}

int open_physical_member(vfs_file* stream, const char* path, uint32_t offset, uint32_t size, int kind)
{
    // A first reset, so that a failed open leaves a null file and no decoder; start_on_file sets
    // the real kind.
    init_stream(stream, nullptr, offset, size, vfs_plain);
    set_path(stream, path);
    FILE* file = open_file_ignoring_case(path, "rb");
    if (!file)
        return 0;
    // The FILE isn't the stream's yet, so a failed seek has to close it here.
    if (fseek(file, (long)offset, SEEK_SET) != 0) {
        fclose(file);
        return 0;
    }
    return start_on_file(stream, file, offset, size, kind);
}

// The decoders go before the FILE they were opened on. A null file is skipped, so a caller may
// close it and null it beforehand.
void close_physical(vfs_file* stream)
{
    gzip_end(stream);
    if (stream->scrambled_reader) {
        close_scrambled(stream->scrambled_reader);
        stream->scrambled_reader = nullptr;
    }
    if (stream->file) {
        fclose(stream->file);
        stream->file = nullptr;
    }
}

int vfs_getc(vfs_file* stream)
{
    return read_byte(stream);
}

// Keeps the newline and splits a long line over several calls. A size of 1 gives an empty string
// without reading.
char* vfs_gets(vfs_file* stream, char* buffer, int size)
{
    if (size <= 0)
        return nullptr;
    int stored = 0;
    while (stored < size - 1) {
        int byte = read_byte(stream);
        if (byte < 0) {
            if (stored == 0)
                return nullptr;
            break;
        }
        buffer[stored++] = (char)byte;
        if (byte == '\n')
            break;
    }
    buffer[stored] = 0;
    return buffer;
}

// Returns whole lines and drops those that don't fit, so a caller doesn't mistake the tail of a
// long line for a line of its own. A line that just fits comes back without its newline, so
// callers can't count on finding one.
char* vfs_read_line(vfs_file* stream, char* buffer, int size, const char* source, int* skipped)
{
    if (size <= 1)
        return vfs_gets(stream, buffer, size);
    for (;;) {
        int stored = 0, byte = -1;
        while (stored < size - 1 && (byte = read_byte(stream)) >= 0) {
            buffer[stored++] = (char)byte;
            if (byte == '\n')
                break;
        }
        buffer[stored] = 0;
        if (stored == 0 && byte < 0)
            return nullptr;
        if (byte < 0 || byte == '\n')
            return buffer;
        // The buffer is full: the line fits when only its newline (or the
        // end) is left.
        int next = read_byte(stream);
        if (next < 0 || next == '\n')
            return buffer;
        // With size 4, "abc\r\n" fills the buffer with "abc" and is accepted, its line ending
        // dropped. A '\r' followed by anything else belongs to a longer line.
        if (next == '\r') {
            int after = read_byte(stream);
            if (after < 0 || after == '\n')
                return buffer;
            next = after;
        }
        // Reads to the end of the long line, so the next pass starts at the beginning of a line.
        while (next >= 0 && next != '\n')
            next = read_byte(stream);
        log_printf("%.900s: skipping a line longer than %d bytes\n", source, size - 1);
        if (skipped)
            (*skipped)++;
        if (next < 0)
            return nullptr;
    }
}

int32_t vfs_read(vfs_file* stream, void* buffer, int32_t count)
{
    if (count <= 0)
        return 0;
    uint8_t* out = (uint8_t*)buffer;
    int32_t delivered = 0;
    // The waiting byte goes out first and doesn't move position, as it was counted when first
    // read.
    if (stream->pushback >= 0) {
        out[delivered++] = (uint8_t)stream->pushback;
        stream->pushback = -1;
    }
    uint32_t rest = (uint32_t)(count - delivered);
    // Position 90 in a member of 100 leaves 10, so a request for 16 is cut to 10. The comparison
    // keeps the unsigned subtraction from wrapping.
    uint32_t left = stream->position < stream->member_size ? stream->member_size - stream->position : 0;
    if (rest > left)
        rest = left;
    if (rest == 0)
        return delivered;
    int32_t got;
    if (stream->gzip)
        got = gzip_read(stream, out + delivered, (int32_t)rest);
    else if (stream->scrambled)
        got = read_scrambled(stream->scrambled_reader, out + delivered, (int32_t)rest);
    else
        got = (int32_t)fread(out + delivered, 1, rest, stream->file);
    // An error from a decoder adds nothing; the bytes already delivered are still returned.
    if (got > 0) {
        stream->position += (uint32_t)got;
        delivered += got;
    }
    return delivered;
}

// There is one slot, so a second push before a read replaces the first. A negative byte leaves the
// slot empty.
void vfs_push_back(vfs_file* stream, int byte)
{
    stream->pushback = byte;
}

// Returns 1 or 0, not the byte as putc does.
int vfs_putc(vfs_file* stream, int byte)
{
    const uint8_t c = (uint8_t)byte;
    return write_bytes(stream, &c, 1) == 1;
}

int vfs_puts(vfs_file* stream, const char* text)
{
    size_t length = strlen(text);
    return write_bytes(stream, text, length) == length ? 1 : EOF;
}

int32_t vfs_write(vfs_file* stream, const void* data, int32_t count)
{
    if (count <= 0)
        return 0;
    return (int32_t)write_bytes(stream, data, (size_t)count);
}

int vfs_printf(vfs_file* stream, const char* format, ...)
{
    char small[512];
    va_list arguments;
    va_start(arguments, format);
    // Returns the full length even when the text was cut, so 511 characters fit the small buffer
    // and 512 go to the heap.
    int length = vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    if (length < 0) {
        stream->write_failed = 1;
        return -1;
    }
    char* text = small;
    if ((size_t)length >= sizeof small) {
        text = (char*)malloc((size_t)length + 1);
        if (!text) {
            stream->write_failed = 1;
            return -1;
        }
        // The first vsnprintf used up the argument list, so it has to be started afresh.
        va_start(arguments, format);
        vsnprintf(text, (size_t)length + 1, format, arguments);
        va_end(arguments);
    }
    size_t written = write_bytes(stream, text, (size_t)length);
    if (text != small)
        free(text);
    return written == (size_t)length ? length : -1;
}

int vfs_seek(vfs_file* stream, uint32_t position)
{
    // Decoded streams can't seek. A position equal to the size is refused too, so this can't move
    // to the very end.
    if (stream->gzip || stream->scrambled || position >= stream->member_size)
        return 0;
    // The waiting byte belongs to the old place; it is dropped even if the seek then fails.
    stream->pushback = -1;
    if (fseek(stream->file, (long)stream->member_offset + (long)position, SEEK_SET) != 0)
        return 0;
    stream->position = position;
    return 1;
}

int vfs_flush(vfs_file* stream)
{
    // The file must still be open: fflush on a null pointer would flush all of the program's
    // output streams instead.
    if (fflush(stream->file) != 0)
        stream->write_failed = 1;
    return stream->write_failed ? EOF : 0;
}

int vfs_read_error(const vfs_file* stream)
{
    return stream->read_failed || (stream->file && ferror(stream->file));
}

int vfs_write_error(const vfs_file* stream)
{
    // After the file is closed and nulled, the sticky flag alone still answers.
    return stream->write_failed || (stream->file && ferror(stream->file));
}

// Sets the limit for all streams together; a negative value lifts it. Streams that have already
// failed keep their write_failed mark.
void vfs_fail_writes_after(int64_t bytes)
{
    write_budget = bytes;
}

int vfs_is_scrambled(const vfs_file* stream)
{
    return stream->scrambled;
}

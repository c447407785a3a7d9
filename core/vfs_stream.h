// File streams: one stream type over a plain file, an archive member, gzip
// data, scrambled data or gzip read through scrambled data, with one byte of
// pushback. Opening by '@' name and the file index sit on top of the opens
// here (open_physical for a path, open_physical_member for an indexed file).
#pragma once
#include <cstdint>
#include <cstdio>
#include <zlib.h>

struct scrambled_reader;

const int vfs_input_buffer_bytes = 16384;
const int vfs_output_buffer_bytes = 1024;
// The member size of a whole file: plain reads are never cut short by it.
const uint32_t vfs_whole_file = 0x7fffffff;

// How a stream's bytes are stored; the bits combine.
enum vfs_kind {
    vfs_plain = 0,
    vfs_gzip = 1,
    vfs_scrambled = 2,
    vfs_gzip_scrambled = vfs_gzip | vfs_scrambled,
};

struct vfs_file {
    FILE* file;              // opened in binary mode; owned
    uint32_t member_offset;  // where the data starts in the file
    uint32_t member_size;    // bytes a plain read may deliver; vfs_whole_file once gzip started
    uint32_t position;       // bytes taken from the source, a pushed-back byte included
    int32_t pushback;        // 0-255, or -1 for none
    int32_t gzip;            // the stream inflates gzip data
    int32_t scrambled;       // the bytes come from the scrambled reader
    uint32_t compressed_size;
    uint32_t compressed_read;
    int32_t end_of_stream;   // the inflater reported the end (or failed)
    int32_t inflater_ready;  // inflateInit2 succeeded, so inflateEnd is owed
    z_stream inflater;
    uint8_t input[vfs_input_buffer_bytes];
    uint8_t output[vfs_output_buffer_bytes];
    uint8_t* read_pointer;   // first inflated byte not yet delivered
    struct scrambled_reader* scrambled_reader;
    int32_t write_failed;    // a write or flush lost bytes (set by the writes here)
    int32_t stored_kind;     // the vfs_kind of the file the bytes were stored in, for the
                             // names of log lines (a copy read from memory is plain itself)
    int32_t read_failed;     // the stored data turned out damaged while reading
    uint32_t gzip_crc;       // CRC-32 and length of the bytes inflated so far,
    uint32_t gzip_length;    // checked against the member's trailer at its end
    char path[256];          // the file opened, cut to fit, for log lines
};

// Opens a path (no '@') into a freshly allocated stream: 1 on success, 0 on
// failure. A write mode (no 'r', or with '+') creates the parent folders
// first. A read mode that finds no file tries the path followed by ".gz",
// ".scram" and ".gz.scram", in that order, and opens the first that exists.
// Names match on disk without regard to case.
int open_physical(vfs_file* stream, const char* path, const char* mode);

// Opens stored data inside a file for reading: `size` bytes at `offset`
// (vfs_whole_file for a whole file) of the given vfs_kind. 1 on success; on
// failure everything is released and the result is 0.
int open_physical_member(vfs_file* stream, const char* path, uint32_t offset, uint32_t size, int kind);

// As open_physical_member, on a file already open and positioned at
// `offset`. The stream takes the file over; it is closed when this fails.
int start_stream_on_file(vfs_file* stream, FILE* file, uint32_t offset, uint32_t size, int kind);

// Ends the inflater, closes the scrambled reader and the file. The stream's
// memory is the caller's.
void close_physical(vfs_file* stream);

int vfs_getc(vfs_file* stream);
// Up to size - 1 bytes of one line, its newline included, and a NUL. NULL
// only when the very first read found the end; a size of 1 gives "".
char* vfs_gets(vfs_file* stream, char* buffer, int size);
// One whole line into the buffer, as vfs_gets, for the line-by-line readers:
// a line that does not fit (its newline aside) is skipped whole, with a log
// line naming `source`, and the next line is read instead, so the tail of a
// long line never passes for a line of its own. NULL at the end. Each line
// skipped adds one to `*skipped` when it is given.
char* vfs_read_line(vfs_file* stream, char* buffer, int size, const char* source, int* skipped = nullptr);
int32_t vfs_read(vfs_file* stream, void* buffer, int32_t count);
// 1 when a read of the stream failed or found its data damaged, as opposed
// to reaching its end.
int vfs_read_error(const vfs_file* stream);
// Gives the byte back: the next read of any kind delivers it first.
void vfs_push_back(vfs_file* stream, int byte);

int vfs_putc(vfs_file* stream, int byte);
int vfs_puts(vfs_file* stream, const char* text);
int32_t vfs_write(vfs_file* stream, const void* data, int32_t count);
int vfs_printf(vfs_file* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
// 1 on success; refused (0) for gzip and scrambled streams and for positions
// at or past the member size.
int vfs_seek(vfs_file* stream, uint32_t position);
// 0 when everything written so far reached the file, EOF when this flush or
// an earlier write failed.
int vfs_flush(vfs_file* stream);
int vfs_is_scrambled(const vfs_file* stream);
// 1 when a write or flush of the stream has failed since it was opened.
int vfs_write_error(const vfs_file* stream);

// For tests: after `bytes` more bytes have been written through any stream,
// every further write and flush fails as on a full disk. A negative count
// turns the failure off (the start state).
void vfs_fail_writes_after(int64_t bytes);

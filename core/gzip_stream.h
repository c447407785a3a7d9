// gzip data inside a stream: the member header (RFC 1952) is parsed here,
// the deflate data inflated raw through zlib, 1,024 bytes at a time from
// 16,384-byte reads. At the end of the data the trailer's CRC-32 and length
// are checked against the bytes inflated; a mismatch is logged with the
// file's name (the bytes stay delivered).
#pragma once
#include "core/vfs_stream.h"

// Starts inflating at the stream's current place; the compressed data is
// the stream's member size. 0 for a damaged header or when zlib fails.
int gzip_begin(vfs_file* stream);

// Up to count inflated bytes; short at the end of the data. Damaged or
// truncated data ends the stream with the bytes inflated so far.
int32_t gzip_read(vfs_file* stream, void* buffer, int32_t count);

// Releases the inflater.
void gzip_end(vfs_file* stream);

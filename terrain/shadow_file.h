// "shadows.pgm": a grey PGM (binary P5 or text P2) of N x N pixels; the
// terrain keeps 255 minus each grey value as its shadow amount.
#pragma once
#include "core/vfs_stream.h"

// The image's grey bytes (checked allocator), scaled to 0 .. 255 from its
// maxval. 0 when the header is bad (no magic, a size or maxval missing or
// not positive, a side above 16384) or the pixels run short.
int read_grey_image(vfs_file* stream, uint8_t** pixels, int32_t* width, int32_t* height);

// "terrain.hf": the header "L spacing min max", then either ':' and N x N
// little-endian 16-bit samples, or nothing more, the samples being the 16-bit
// grey image "terrain.png" beside it.
#pragma once
#include "core/digest.h"
#include "core/vfs_stream.h"
#include "terrain/terrain.h"

// Reads the header and the heights into the record: geometry, range, the
// current and loaded heights, the node bits and error arrays. 1 on success.
// A bad header prints "Bad height field parameters" and allocates nothing;
// inline samples that run short fail too, with everything released again.
// A "terrain.png" that cannot be read gives a flat field at the minimum.
int read_heightfield(terrain* t, vfs_file* stream, const char* folder);

// The heights from a w x h image of samples: element (c, r) takes pixel
// (min(c, w - 1), min(r, h - 1)), so a smaller image repeats its last row
// and column. Every sample enters the digest, low byte first, when one is
// given.
void image_samples_to_heights(terrain* t, const uint16_t* samples, int32_t w, int32_t h, ripemd160_context* digest);

// The header as saved: "%d %f %f %f\n" with L, spacing and the range.
int write_heightfield_header(vfs_file* stream, const terrain* t, float min_height, float max_height);

// The N x N samples of the current heights against a range, rows by z.
uint16_t* heights_as_samples(const terrain* t, float min_height, float max_height);

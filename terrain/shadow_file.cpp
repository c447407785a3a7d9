/*
 * Reads a binary or text PGM from a stream into a new array of grey bytes. read_grey_image checks
 * the magic, takes three numbers through header_number, which skips comments first, and then reads
 * the pixels in the form the magic names. The caller owns the array on success; on failure the
 * outputs stay untouched.
 */
#include "terrain/shadow_file.h"

#include <cstring>

#include "core/alloc.h"
#include "core/vfs_scanf.h"

namespace {

const int32_t largest_side = 16384;

void skip_comments(vfs_file* stream)
{
    char mark[2];
    while (vfs_scanf(stream, " %1[#]%*[^\n]", mark) == 1) {
    }
}

int32_t header_number(vfs_file* stream)
{
    skip_comments(stream);
    int32_t value = -1;
    if (vfs_scanf(stream, "%d", &value) != 1) return -1;
    return value;
}

} // namespace

int read_grey_image(vfs_file* stream, uint8_t** pixels, int32_t* width, int32_t* height)
{
    char magic[16];
    if (vfs_scanf(stream, "%15s", magic) != 1 || (strcmp(magic, "P5") && strcmp(magic, "P2"))) return 0;
    // The three initializers run in this order, which is the header's; a missing number gives -1
    // and fails the range test.
    int32_t w = header_number(stream), h = header_number(stream), maxval = header_number(stream);
    if (w < 1 || h < 1 || w > largest_side || h > largest_side || maxval < 1 || maxval > 65535) return 0;
    // At most 16384 * 16384 = 2^28, so it also fits the int32_t of vfs_read.
    const uint32_t count = (uint32_t)w * (uint32_t)h;
    uint8_t* grey = (uint8_t*)xmalloc(count);
    int ok = 1;
    if (magic[1] == '5') {
        // One white-space byte ends the header; samples above 255 would be two bytes.
        vfs_getc(stream);
        ok = maxval <= 255 && vfs_read(stream, grey, (int32_t)count) == (int32_t)count;
        if (ok && maxval != 255)
            for (uint32_t k = 0; k < count; k++) grey[k] = (uint8_t)(grey[k] > maxval ? 255 : grey[k] * 255 / maxval);
    } else {
        for (uint32_t k = 0; k < count && ok; k++) {
            skip_comments(stream);
            int32_t v;
            if (vfs_scanf(stream, "%d", &v) != 1 || v < 0) {
                ok = 0;
                break;
            }
            // With maxval 15, a sample of 7 becomes 7 * 255 / 15 = 119.
            grey[k] = (uint8_t)(v > maxval ? 255 : (int64_t)v * 255 / maxval);
        }
    }
    if (!ok) {
        checked_free(grey);
        return 0;
    }
    *pixels = grey;
    *width = w;
    *height = h;
    return 1;
}

/*
 * Undoes a lossless prediction coding. Bytes are pulled one at a time from the source, in row,
 * pixel and channel order, and each is added to what predict_channel makes of neighbours decoded
 * before it. Two scratch rows take turns as the current row and the one above, and each finished
 * pixel is copied to the output. The first missing byte ends the work and leaves the output partly
 * written.
 */
#include "render/image_predictive.h"

#include "core/alloc.h"

#include <cstring>

int predict_channel(int x, int y, int left, int above, int above_left)
{
    if (y == 0)
        return x == 0 ? 0 : left;
    if (x == 0)
        return above;
    int p = left + above - above_left;
    return p < 0 ? 0 : p > 255 ? 255 : p;
}

int decode_predictive_pixels(byte_source source, int32_t width, int32_t height, int32_t file_channels,
                             uint8_t* out, int32_t out_channels)
{
    // Two rows of the file's own channels: the alpha of a W7 image predicts
    // itself even when the caller drops it.
    const size_t row_bytes = static_cast<size_t>(width) * file_channels;
    uint8_t* rows = static_cast<uint8_t*>(xmalloc(static_cast<uint32_t>(2 * row_bytes)));
    uint8_t* above = rows;
    uint8_t* current = rows + row_bytes;
    int complete = 1;
    for (int32_t y = 0; y < height && complete; y++) {
        for (int32_t x = 0; x < width; x++) {
            for (int32_t c = 0; c < file_channels; c++) {
                int byte = source.next(source.context);
                if (byte < 0) {
                    complete = 0;
                    break;
                }
                const size_t at = static_cast<size_t>(x) * file_channels + c;
                int left = x > 0 ? current[at - file_channels] : 0;
                int up = y > 0 ? above[at] : 0;
                int up_left = x > 0 && y > 0 ? above[at - file_channels] : 0;
                // The cast wraps the sum modulo 256, which the coding relies on: a stored 250 on a
                // prediction of 10 gives 260, kept as 4.
                current[at] = static_cast<uint8_t>(byte + predict_channel(x, y, left, up, up_left));
            }
            if (!complete)
                break;
            uint8_t* d = out + (static_cast<size_t>(y) * width + x) * out_channels;
            const uint8_t* s = current + static_cast<size_t>(x) * file_channels;
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            if (out_channels == 4)
                d[3] = file_channels == 4 ? s[3] : 255;
        }
        // The finished row becomes the one above. The new current row still holds old bytes, but
        // each is overwritten before it is read.
        uint8_t* t = above;
        above = current;
        current = t;
    }
    checked_free(rows);
    return complete;
}

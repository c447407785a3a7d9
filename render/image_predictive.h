// The program's own lossless predictive image formats: "W6" (R, G, B) and
// "W7" (R, G, B, A). Each stored byte is the difference, modulo 256, between
// the channel's value and a prediction from the pixels to the left, above
// and above-left, so smooth images store mostly small numbers and compress
// well under gzip.
#pragma once
#include <cstdint>

// Where the pixel bytes come from: next() gives 0..255, or -1 at the end.
struct byte_source {
    int (*next)(void* context);
    void* context;
};

// The prediction for a channel: pixel (0, 0) 0; first row the pixel to the
// left; first column the pixel above; elsewhere left + above - above-left,
// clamped to 0..255.
int predict_channel(int x, int y, int left, int above, int above_left);

// Decodes width x height pixels of `file_channels` (3 or 4) bytes into level
// 0 of `out`, which has `out_channels` (3 or 4) per pixel: alpha read from
// the data is dropped for 3, and set to 255 when the data has none. Returns
// 0 when the data ends before the last pixel (the image is then not used).
int decode_predictive_pixels(byte_source source, int32_t width, int32_t height, int32_t file_channels,
                             uint8_t* out, int32_t out_channels);


// Number plate textures: a rider's number painted with the kept-pixel digit
// fonts into an RGBA image, recoloured with the plate's background and
// foreground colours, reduced into mip levels and uploaded.
#pragma once
#include "render/font.h"

#include <cstdint>

// The sum of the glyph boxes' widths and the tallest box's height, in
// pixels; escape sequences are skipped.
void digit_string_size(const font* f, const char* text, int32_t* width, int32_t* height);

// Blends the string centred into the w x h RGBA image in the colour (0..1),
// with the condensed digits when the normal ones are too wide. Nothing is
// drawn without the numbers font.
void blend_digit_string(uint8_t* image, int32_t width, int32_t height, float r, float g, float b, float a,
                        const char* text);

// The plate as an RGBA pyramid (xmalloc) of w x h with every level; the
// caller frees it.
uint8_t* build_number_plate_image(const char* digits, int32_t width, int32_t height, const uint8_t* background,
                                  const uint8_t* foreground);

// Builds and uploads the plate texture; the caller owns it. w and h are equal
// powers of two (128 for riders).
texture_id make_number_plate_texture(const char* digits, int32_t width, int32_t height, const uint8_t* background,
                                     const uint8_t* foreground);

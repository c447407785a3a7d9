// What the fonts and the number plates take from the image layer: reading an
// image as an RGBA pyramid, building its lower levels, and uploading it.
#pragma once
#include "render/gl_init.h"

#include <cstdint>

// An RGBA pyramid (checked_malloc) with level 0 read from the file, or NULL.
uint8_t* load_font_image(const char* name, int32_t* width, int32_t* height);
// A new RGBA pyramid of w x h with room for every level (fatal without
// memory).
uint8_t* allocate_rgba_pyramid(int32_t width, int32_t height);
// The lower levels from level 0, with the alpha-weighted reduction.
void build_font_mips(uint8_t* pixels, int32_t width, int32_t height);
// A clamped, fully mipmapped RGBA texture.
texture_id upload_font_texture(const uint8_t* pixels, int32_t width, int32_t height);

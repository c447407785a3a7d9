// OpenGL textures from image pyramids: a plain upload for images the program
// builds itself, an upload with wrapping, compression and level flags for
// texture files, the reduction every texture file goes through (powers of
// two, the texture detail setting, and dropping top levels that the next
// level predicts), and the running count of texture memory.
#pragma once
#include "render/gl_init.h"

#include <cstdint>

// upload_flags bits.
enum {
    upload_repeat_s = 1,     // repeat horizontally, else clamp
    upload_repeat_t = 2,     // repeat vertically, else clamp
    upload_compressed = 4,   // compressed internal format (desktop GL above 1.x only)
    upload_top_level = 8,    // only level 0, no mip levels
};

// Bytes uploaded into textures: set to 0 at each track load, raised by every
// level uploaded here (the driver's size for compressed levels).
extern uint64_t texture_memory_bytes;

// Creates, fills and unbinds a texture from a pyramid of 3 or 4 channels; the
// pyramid must hold every level down to 1 x 1 unless upload_top_level is
// set. Always returns a texture name.
texture_id upload_texture(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels, int32_t flags);
// Clamped both ways, every level, uncompressed.
texture_id upload_texture_plain(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels);

// The border colour of the bound texture: transparent black for RGBA; for RGB
// the commonest of 512 colour classes along level 0's edges.
void set_texture_border_colour(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels);
// The colour class chosen for an RGB image's border, as red, green and blue
// indexes 0..7 (the border colour is each index / 7).
void border_colour_class(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels, int classes[3]);

// The registry's path from a loaded pyramid to a texture. Sides that are not
// powers of two are resampled first; then `reduction` top levels are dropped
// (never below 128 on a side), then top levels that carry no detail beyond
// the next level. With a name, a level dropped by prediction prints
// "<name> reduced to WxH (originally WxH)". The caller keeps its pyramid.
texture_id reduce_and_upload_texture(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels,
                                     int32_t reduction, int32_t flags, const char* name);

// 1 when level L (width x height at `level`) is within 4 of the bilinear
// prediction from the level right behind it in every channel of every pixel.
int level_predicted_by_next(const uint8_t* level, int32_t width, int32_t height, int32_t channels);

// Resamples a pyramid to powers of two (not above each side) and drops top
// levels while levels to drop remain or the top has more pixels than the
// budget, never dropping a top level of 16384 pixels or fewer. When anything
// changes the caller's buffer is freed and replaced.
void fit_image_to_budget(uint8_t** pixels, int32_t* width, int32_t* height, int32_t channels, int64_t budget,
                         int32_t levels_to_drop);

// A full pyramid of new_width x new_height made by nearest sampling of level
// 0, with its lower levels built.
uint8_t* resample_pyramid(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels, int32_t new_width,
                          int32_t new_height);

// Treadmarks: decals a wheel leaves behind on ground whose tile kind defines
// treadmark types, once it has travelled a type's spacing with enough (or
// little enough) slip and speed. All treadmark images of a track are packed
// into three atlases (colour, normal, specular) when the terrain loads, so
// every mark uses the same three textures and a run of marks draws as one
// group. Marks are appended to the decal list, where the ground texture
// pyramid draws them incrementally as recent decals.
#pragma once
#include <cstdint>

#include "terrain/terrain.h"

const int32_t treadmark_image_limit = 256;   // distinct images the atlases hold

// One image's place in the atlases: its rectangle (powers of two) and where
// the packer put it.
struct treadmark_rect {
    int32_t width, height;
    int32_t x, y;
};

// Builds the atlases from the images the kinds' treadmark types name and
// writes every type's texture corners (all 0 for a type none of whose images
// was found). The types' names are freed.
void load_treadmark_textures(terrain* t);

// Makes at most one mark for a wheel that moved from `last` (the caller's,
// one per wheel, updated here) to `wheel`; points are x, y, z in feet, slip
// and speed in ft/s, the selector 1 for a front wheel and 0 for a rear one.
// Returns 1 when a mark was made.
int emit_treadmark(terrain* t, float* last, const float* wheel, float slip, float speed, int32_t selector);

// Takes every treadmark off the ground (the decals drawn with the treadmark
// colour atlas; the others keep their order), re-indexes the decals, marks
// the whole ground texture pyramid for re-rendering and counts the marks made
// from 0 again. The decal list keeps its storage for the next marks.
void clear_treadmarks(terrain* t);

// Replaces an RGBA image (checked allocator; NULL for none) by its bilinear
// resampling to new_width x new_height; a missing image becomes transparent
// black.
void resize_rgba_bilinear(uint8_t** image, int32_t width, int32_t height, int32_t new_width, int32_t new_height);

// The four (u, v) corners of a rectangle in an atlas of atlas_width x
// atlas_height; one wider than tall is stored turned by 90 degrees.
void treadmark_corners(const treadmark_rect& rect, int32_t atlas_width, int32_t atlas_height, float* corners);

// The smallest power of two not below the side (1 for sides below 1).
int32_t power_of_two_at_least(int32_t side);

// Images with all their mip levels in one buffer: level 0 first, then each
// level with both sides halved (minimum 1) down to 1 x 1, back to back.
// Pixels are 3 (RGB) or 4 (RGBA) bytes, rows top to bottom. Every image
// producer builds its lower levels with the builders here.
#pragma once
#include <cstdint>

// The record form, where a pyramid is kept with its sizes.
struct image_pyramid {
    int32_t width;
    int32_t height;
    int32_t channels;
    uint8_t* pixels;
};

// Sizes from files are outside input: no side may be above this, and no
// pyramid above the byte limit, so that no header can ask for a buffer that
// overflows or that the allocator cannot give.
const int32_t image_side_limit = 16384;
const uint64_t image_pyramid_byte_limit = 256ull << 20;

// Bytes of a full pyramid; a size of 1 x 1 or less gives one pixel.
uint64_t image_pyramid_size(int32_t width, int32_t height, int32_t channels);

// 1 when an image of these sizes may be allocated: both sides 1..limit and
// the pyramid within the byte limit.
int image_size_acceptable(int32_t width, int32_t height, int32_t channels);

// A full pyramid buffer (xmalloc) for sizes that image_size_acceptable allows.
uint8_t* allocate_image_pyramid(int32_t width, int32_t height, int32_t channels);

// The next level's sides: halved, minimum 1.
inline int32_t next_level_side(int32_t side)
{
    return side > 1 ? side / 2 : 1;
}

// Writes the level below the w x h level at `pixels`, directly behind it:
// each channel is the plain average of its 2 x 2 block (a pair on a line);
// with an odd side the last column or row is not used.
void downsample_level(uint8_t* pixels, int32_t width, int32_t height, int32_t channels);
void downsample_rgb_level(uint8_t* pixels, int32_t width, int32_t height);

// mode bit 0: the lower alpha is the largest of the block's alphas instead of
// their average.
enum { mip_mode_max_alpha = 1 };

// The RGBA case: colours are weighted by alpha, so fully transparent pixels
// do not darken their neighbours.
void downsample_rgba_level(uint8_t* pixels, int32_t width, int32_t height, int32_t mode);
// The one-dimensional RGBA case: pixel i of `out` from pixels 2i and 2i+1 of
// the line of `length` pixels.
void downsample_rgba_line(const uint8_t* line, int32_t length, uint8_t* out, int32_t mode);

// Every lower level, level by level.
void build_rgb_mips(uint8_t* pixels, int32_t width, int32_t height);
void build_rgba_mips(uint8_t* pixels, int32_t width, int32_t height);
void build_rgba_mips_mode(uint8_t* pixels, int32_t width, int32_t height, int32_t mode);
// 4 channels with the alpha-weighted rule (mode 0), any other count with the
// plain average of every channel.
void build_mips(uint8_t* pixels, int32_t width, int32_t height, int32_t channels);

// A copy of a whole pyramid with another channel count (3 <-> 4): alpha is
// dropped, or set to 255. The source is left to the caller.
uint8_t* convert_pyramid_channels(const uint8_t* pixels, int32_t width, int32_t height, int32_t from_channels,
                                  int32_t to_channels);

// The mip flags of a texture's info text (0 for NULL): bit 0 "[mip_max_alpha]",
// bit 1 "[mip_custom]".
enum { mip_flag_max_alpha = 1, mip_flag_custom = 2 };
int32_t mip_flags_from_info_text(const char* info_text);

// An image that carries its own mip chain: level 0 is the top two thirds of
// the file image, and the lower levels are cut from the bottom third, each
// below the one before while it fits, else to its right. On success the
// file image is freed and replaced by the new pyramid and the height becomes
// two thirds of it. A height that is not a multiple of 3 prints
// "Warning: Invalid height for custom MIP map in '<name>'"; a chain that would
// reach outside the file image prints "Warning: Invalid custom MIP map in
// '<name>'". Both leave the image as read and return 0, and the caller builds
// the levels itself.
int apply_custom_mip_map(uint8_t** pixels, int32_t width, int32_t* height, int32_t channels, const char* name);

#include "terrain/pending_steps.h"

#include "terrain/tile_info.h"

texture_id terrain_load_texture(const char*)
{
    // Will load the texture through the texture registry.
    return 0;
}

const char* terrain_texture_name(texture_id)
{
    // Will give the texture registry's name of the texture.
    return nullptr;
}

int read_height_image(const char*, uint16_t**, int32_t*, int32_t*)
{
    // Will read a 16-bit grey PNG through the image readers.
    return 0;
}

int write_height_image(const char*, const uint16_t*, int32_t, int32_t)
{
    // Will write a 16-bit grey PNG through the image writers.
    return 0;
}

int read_rgb_pyramid(const char*, uint8_t**, int32_t*, int32_t*)
{
    // Will read a texture file as an RGB image pyramid.
    return 0;
}

void upload_tile_atlas(terrain*, uint8_t*)
{
    // Will box-filter the atlas's mipmaps and upload it clamped, nearest-mipmap-nearest.
}

void build_patch_meshes()
{
    // Will build the 16 patch meshes and the fan vertex buffer of the terrain drawing.
}

void compute_lod_errors(terrain*, int32_t)
{
    // Will advance the level-of-detail error radii by about the budget's work units.
}

void create_pyramid_framebuffer(terrain*)
{
    // Will create the ground texture pyramid's framebuffer.
}

void setup_pyramid_levels(terrain*)
{
    // Will choose, create and clear the ground texture pyramid's detail levels and placeholders.
}

uint64_t terrain_texture_memory_bytes()
{
    // Will give the texture registry's count of texture bytes in use.
    return 0;
}

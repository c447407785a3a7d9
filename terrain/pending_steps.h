// Steps of the terrain load, save and free whose work belongs to layers that
// are not built yet: the texture registry and image files, GL textures and
// the shader uniforms, the drawing meshes, the level-of-detail errors, the
// ground texture pyramid, the decal buckets and the treadmark atlases. Each is
// called where its step falls, so that filling one in changes nothing else.
#pragma once
#include <cstdint>

#include "terrain/terrain.h"

// The texture registry's load by name: 0 when nothing loads.
texture_id terrain_load_texture(const char* name);
// The registered name of a texture, or NULL.
const char* terrain_texture_name(texture_id id);

// 16-bit grey image files: "terrain.png". The reader gives machine-order
// samples (checked allocator) and 1, or 0; the writer 1 or 0.
int read_height_image(const char* name, uint16_t** samples, int32_t* width, int32_t* height);
int write_height_image(const char* name, const uint16_t* samples, int32_t width, int32_t height);

// The tile atlas's mipmaps and upload.
void upload_tile_atlas(terrain* t, uint8_t* atlas_rgb);

// Drawing and level of detail.
void build_patch_meshes();
void compute_lod_errors(terrain* t, int32_t budget);

// Ground texture pyramid.
void create_pyramid_framebuffer(terrain* t);
void setup_pyramid_levels(terrain* t);

// Decal buckets.
void create_decal_buffers(terrain* t);
void decal_to_buckets(terrain* t, int32_t index);
void rebuild_changed_buckets(terrain* t);
void free_decal_buffers(terrain* t);

// Treadmark atlases from the kinds' treadmark names.
void load_treadmark_textures(terrain* t);

// An RGB image pyramid of a texture file (checked allocator): 1 or 0.
int read_rgb_pyramid(const char* name, uint8_t** pixels, int32_t* width, int32_t* height);

// The texture registry's count of texture bytes in use.
uint64_t terrain_texture_memory_bytes();

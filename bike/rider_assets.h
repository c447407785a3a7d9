// The drawable half of building a rider: its part models, the four part
// textures with their normal and specular maps, and its number plate. A
// texture name of the form "...-variant-rest" picks the "-variant" models of
// its group; a group whose texture or key model is missing falls back to the
// bike row's own texture and models. Models and part textures belong to
// their caches; the slot owns only the plate texture.
#pragma once
#include <cstddef>

#include "render/gl_init.h"
#include "render/model.h"

struct bike_info;
struct rider_slot;

// 1 when the GL layer is up, so textures and model buffers can be made; a
// rider built without it (headless simulation) simply has nothing to draw.
int rider_assets_can_load();

// Loads the models, textures, plate (from the slot's number) and maps of a
// rider built from `row`; each texture name may be NULL for the row's own.
void load_rider_assets(rider_slot* slot, const bike_info* row, const char* rider_texture, const char* head_texture,
                       const char* bike_texture, const char* wheel_texture);

// Deletes the plate texture and takes exactly what its upload added off
// texture_memory_bytes (never below 0).
void free_rider_plate(rider_slot* slot);

// The variant of a "...-variant-rest" texture name (after its last '/'): 1
// and the text between the first two '-', else 0.
int texture_name_variant(const char* texture_name, char* variant, size_t size);

// The model of `model_name` as a variant of the texture's: the model's
// name up to its first '-' (or its extension) + "-variant.wq", then that
// file in the texture's folder. Without a variant in the texture name, the
// plain model. Warnings name what failed when `warn` is set.
model* load_model_variant(const char* model_name, const char* texture_name, int warn);

// The normal map (maps[1]) and specular map (maps[2]) of a texture: the name
// with "_norm" / "_spec" and ".seq", ".png" or ".ppm" in place of its
// extension; failing that, the same on the texture's and then the default's
// base with the variant. A map not found is 0.
void load_texture_maps(const char* texture_name, const char* default_name, texture_id maps[3]);

// The plate colours a bike texture's info text asks for with
// "[numberbackground:r,g,b" and "[numberforeground:r,g,b" (0..1 each); a key
// that is absent or short leaves the colour as it is.
void read_plate_colours(const char* info_text, unsigned char background[3], unsigned char foreground[3]);

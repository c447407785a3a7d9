// The one terrain record: a height field with its shadow map, tile map, tile
// kinds, decals and the state of its drawing. Every user reaches it through
// the race state's pointer; the record lives here in static storage.
//
// Conventions of the whole terrain: x and z are horizontal, in feet; y is up.
// Height element (c, r) lies at x = c * spacing, z = r * spacing and is entry
// r * N + c of every per-element array.
#pragma once
#include <cstdint>

#include "core/array.h"
#include "render/gl_init.h"

const int max_tile_kinds = 256;
const int tile_curve_points = 8;      // friction and rolling-resistance points
const int tile_roost_types = 4;
const int tile_treadmark_types = 8;
const int erosion_limit_slots = 8;
const int tile_name_bytes = 48;       // 47 characters and the NUL
const int tile_texture_name_bytes = 1024;

const float unused_friction_speed = 1048576.0f; // 2^20 ends a friction curve
const float least_rolling_speed = 1.0f / 1048576.0f;

const int height_block_side = 128;    // heights are uploaded in blocks of 128 x 128
const int decal_bucket_side = 8;
const int decal_buckets = decal_bucket_side * decal_bucket_side;
const int pyramid_slots = 17;         // 16 levels at most; slot 16 is the level in work
const int pyramid_work_slot = 16;
const int viewer_cell_unknown = -1000000;

// How a wheel throws dirt on a tile kind (64 bytes).
struct roost_type {
    int32_t mode;            // 0 unused (ends the list), 1 dirt, 2 splash
    texture_id texture;
    float count;             // particles per throw
    float dig;
    float slip_threshold;    // contact speed below which nothing is thrown
    float slow_angle;        // spread at low wheel speed, radians
    float fast_angle;
    float slow_speed;        // feet per second
    float fast_speed;
    float size;              // feet
    float grow;
    float drag;
    float vscale;
    float randomize;
    uint8_t colour[4];       // r, g, b, a
    int8_t fade[4];          // change per tic of r, g, b, a
};
static_assert(sizeof(roost_type) == 64);

// A mark a wheel leaves on a tile kind (64 bytes).
struct treadmark_type {
    union {
        char* texture_name;  // while loading: the image name, owned (NULL for none)
        float corners[8];    // once the treadmark atlas is built: (u, v) of the four corners
    };
    float size;
    float aspect;
    float spacing;           // least distance from the previous mark
    float offset;
    float slip_threshold;    // negative: asks for less slip than its magnitude
    float speed_threshold;
    int32_t front;           // -1 either wheel, 1 front only, 0 rear only
    int32_t in_use;          // the first unused type ends the list
};
static_assert(sizeof(treadmark_type) == 64);

// How a tile kind wears into ruts: 44 words.
struct erosion_params {
    float depth;
    float lower;
    float upper;
    float displacement;
    float radius;
    float inner_depth;
    float inner_radius;
    float min_slope;
    float max_slope;
    float off_speed;
    float on_speed;
    float slip_lower;
    float slip_upper;
    float slip_base_scale;
    float slip_scale;
    float downhill_scale;
    float limit_depth[erosion_limit_slots];   // ascending
    float limit_second[erosion_limit_slots];
    float limit_third[erosion_limit_slots];
    float project_to_ground;
    float lateral_scale;
    float front_scale;
    int32_t limit_count;                      // 1 .. 8 once stored
};
static_assert(sizeof(erosion_params) == 44 * 4);

// A flat textured mark on the ground (72 bytes).
struct decal {
    texture_id colour;
    texture_id normal;       // 0 for none
    texture_id specular;     // 0 for none
    float x, z;              // centre, feet
    float angle;             // radians
    float size;              // feet, the side along V
    float aspect;            // the side along U is aspect * size
    float sin_angle, cos_angle;
    float corners[4][2];     // texture coordinates of P0 .. P3
};
static_assert(sizeof(decal) == 72);

// The tile kinds as the terrain keeps them: one table per field, indexed by kind.
struct tile_kind_tables {
    char names[max_tile_kinds][tile_name_bytes];
    int32_t slip_function[max_tile_kinds];   // 1 and 2 select their formulas, anything else 0's
    float friction[max_tile_kinds][tile_curve_points];
    float friction_speed[max_tile_kinds][tile_curve_points];  // ascending; 2^20 = unused
    float rolling[max_tile_kinds][tile_curve_points][2];
    float rolling_speed[max_tile_kinds][tile_curve_points];   // ascending; 0 = unused
    roost_type roost[max_tile_kinds][tile_roost_types];
    treadmark_type treadmarks[max_tile_kinds][tile_treadmark_types];
    erosion_params erosion[max_tile_kinds];
};

// One detail level of the ground texture pyramid.
struct pyramid_level {
    texture_id colour, normal, specular;
    int32_t x0, z0;          // origin, height elements
    int32_t side;            // height elements, a power of two
    uint32_t flags;          // bit 0 dirty, bit 1 re-render pending; slot 16: the step code
};

// The resumable state of the level-of-detail error computation.
// The change counts are 64-bit and only compared for equality, so they never
// wrap into each other; a pass in progress is a flag of its own.
struct lod_work_state {
    int32_t level_copy;      // L
    int64_t completed;       // the height change count the current radii are complete for
    int32_t in_progress;     // a pass is running, for the change count in pass_count
    int64_t pass_count;
    int64_t budget;          // 64-bit: the unlimited budget never runs out
    int32_t level, column, row;
    int32_t patch_column, patch_row;
    int32_t first_triangle_done;
    int32_t triangle_row;
    float running_maximum;
};

struct decal_store {
    growable_array decals;                    // of decal, in drawing order
    growable_array buckets[decal_buckets];    // ascending decal indices
    growable_array bucket_groups[decal_buckets];
    uint32_t bucket_vertex_arrays[decal_buckets];
    uint32_t bucket_buffers[decal_buckets];
    uint64_t changed_buckets;                 // bit b: bucket b changed since its buffers were built
    int32_t recent_count;                     // decals appended since the last rebuild; -1: recent list unusable
    growable_array recent;
    growable_array recent_groups;
    uint32_t recent_vertex_array;
    uint32_t recent_buffer;
    growable_array scratch[2];
};

struct terrain {
    // The first group of pointers: everything the record allocates.
    float* heights;          // N x N, and the loaded heights right behind them
    float* loaded_heights;   // the heights as loaded; erosion measures against them
    float* node_errors;      // one per quadtree node, current
    float* node_errors_next; // being filled by the error computation
    uint8_t* shadows;        // N x N, 0 fully lit .. 255 fully shadowed
    uint8_t* tile_map;       // 2^L x 2^L tile kinds
    uint8_t* node_bits;      // one bit per quadtree node
    uint8_t* dirty_blocks;   // one bit per 128 x 128 block of heights

    decal_store decals;

    texture_id height_texture;
    // The differences between neighbouring texels of the height texture
    // across X and across Z, made on the first draw and kept with it.
    texture_id height_step_textures[2];
    texture_id shadow_texture;
    texture_id tile_map_texture;

    pyramid_level pyramid[pyramid_slots];
    int32_t pyramid_level_count;
    int32_t pyramid_current;  // the level in work; 16 when idle
    int32_t tile_resolution;  // pixels per pyramid level side
    uint32_t pyramid_framebuffer;
    int32_t decals_drawn;

    float extent;             // (N - 1) * spacing
    float spacing;
    float inverse_spacing;
    float double_spacing;

    float viewer_position[3];
    float viewer_direction[3];
    float detail_tolerance;

    float max_height;
    float min_height;

    tile_kind_tables tiles;

    int32_t level;            // L
    int32_t n;                // 2^(L+1) + 1 elements per side

    int32_t viewer_cell[2];
    texture_id tile_atlas;
    int32_t tile_kind_count;  // 0 .. 256

    texture_id treadmark_atlas[3];
    int32_t treadmarks_made;

    int64_t height_change_count;  // 1 after loading; every height change adds 1
    lod_work_state lod_work;
    int32_t upload_cursor;    // dirty block where the next upload scan starts
    int32_t frame_counter;
    int32_t direction_signs;
    int32_t ground_polygons;

    int32_t unsaved_changes;  // 3 bits; every change sets 7
    int32_t edit_lock;        // while set, brushes and the editor leave the heights alone
    int32_t decals_hidden;
};

extern terrain track_terrain;

// Patch mesh sizes chosen when a terrain loads: the patch level v, 1 << v and
// (2 << v) + 1.
extern int32_t terrain_patch_level;
extern int32_t terrain_patch_cells;
extern int32_t terrain_patch_side;

// Height element (c, r) with both indices clamped into the field.
inline float terrain_element(const terrain* t, int32_t c, int32_t r)
{
    int32_t last = t->n - 1;
    c = c < 0 ? 0 : c > last ? last : c;
    r = r < 0 ? 0 : r > last ? last : r;
    return t->heights[r * t->n + c];
}

// Blocks of height elements per side: (N - 1) / 128, at least 1.
inline int32_t height_blocks_per_side(const terrain* t)
{
    int32_t b = (t->n - 1) / height_block_side;
    return b < 1 ? 1 : b;
}

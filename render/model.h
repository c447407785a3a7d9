// 3D models read from ".wq" text files: each a chain of mesh parts with their
// own colour, shininess and GL buffers, and optionally a chain of coarser
// levels of detail read from "_lod<N>" companion files. Models are kept in a
// cache by name and stamped with the load generation of the track that last
// asked for them, so that a new track frees what it no longer uses.
#pragma once
#include "render/gl_types.h"

#include <cstdint>

struct vfs_file;

struct mesh_part;
// A model is the first part of its full-detail level.
typedef mesh_part model;

// One allocation holds the header, then the arrays in the order below, then
// the name: the vertex data from the positions to the bone indices is one
// contiguous run (44 bytes per vertex, 76 with bones) uploaded in one call.
struct mesh_part {
    const char* name;       // the name the model was loaded under (the copy at the block's end)
    mesh_part* next_part;   // next part of the same level
    int32_t generation;     // load generation stamp (on the model's first part)
    int32_t reflective;     // shininess -1; on a level's first part: any part of the level
    GLuint vertex_array, vertex_buffer, index_buffer;
    int32_t vertex_count, triangle_count, bone_count;
    float colour[3];
    float reflectivity;     // the file's second value when the shininess is negative, else 1
    float shininess;        // -1 reflective, -2 lit by its own colour only, else the exponent
    float* positions;       // V x 3
    float* normals;         // V x 3
    float* tangents;        // V x 3
    float* texcoords;       // V x 2, v stored as 1 - v of the file
    float* bone_weights;    // V x 4 when bone_count > 0, else NULL
    int32_t* bone_indices;  // V x 4 when bone_count > 0, else NULL
    uint32_t* triangles;    // T x 3 vertex indices
    float lod_distance;     // on a level's first part: where this level takes over
    model* next_lod;        // next coarser level, sorted by ascending distance
};

// Shininess values with a meaning of their own.
const float shininess_reflective = -1.0f;
const float shininess_self_lit = -2.0f;

// Limits on what a file may ask for: enough for any model the game draws,
// small enough that no count can overflow a size or exhaust memory.
const int32_t model_vertex_limit = 1 << 18;
const int32_t model_triangle_limit = 1 << 19;
const int32_t model_bone_limit = 32;

// The current load generation (0 at start; the track loader raises it before
// loading a track). Models stamped 0 are never purged.
extern int32_t model_generation;
// Degenerate and out-of-range triangles dropped while reading the last file.
extern int32_t degenerate_triangle_count;

// The cached model of the name, else the model loaded from the file with its
// level-of-detail chain (for '@' names), cached and stamped. NULL when the
// file cannot be read.
model* get_model(const char* name);
// The first cached model of the name (exact, or ignoring case with a
// warning), stamped with the current generation; NULL when absent.
model* find_model(const char* name);
// Frees every model (all != 0; the cache itself too) or those stamped with
// neither 0 nor the current generation.
void release_models(int all);
const char* get_model_name(const model* m);
// Models in the cache, for tests and diagnostics.
int32_t cached_model_count();

// Writes the model as POV-Ray mesh2 blocks (several parts in a union).
void write_model_pov(const model* m, vfs_file* stream);

// Opens a model file for reading (NULL when it cannot be opened) and closes it.
vfs_file* open_model_stream(const char* name);
void close_model_stream(vfs_file* stream);

// The loading steps. load_model_file opens the name, reads and uploads every
// part; NULL on failure. read_model_stream does the reading and mesh
// preparation without GL (the upload is left to the caller).
model* load_model_file(const char* name);
model* read_model_stream(vfs_file* stream, const char* name);
mesh_part* read_model_part(vfs_file* stream, const char* name, int32_t bone_count);
// A part with room for its arrays and the name, the pointers set and the
// bone slots zeroed (the other arrays are the caller's to fill); NULL when the counts are outside the limits or memory runs
// out.
mesh_part* allocate_mesh_part(int32_t vertex_count, int32_t triangle_count, int32_t bone_count, const char* name);
void remove_out_of_range_triangles(mesh_part* part);
void compute_tangents(mesh_part* part);
void remove_degenerate_triangles(mesh_part* part);
void upload_part_buffers(mesh_part* part);
void upload_model_buffers(model* m);
void write_part_pov(const mesh_part* part, vfs_file* stream);
// Frees every level and part; GL objects are deleted where they were made.
void free_model(model* m);

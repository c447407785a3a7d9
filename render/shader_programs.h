// The six GLSL programs, the current program slot and the uniform setters
// through which drawing code feeds lighting, fog, bones and the terrain and
// tile-map parameters. Matrices are sent by the matrix stacks at each draw.
#pragma once
#include "render/gl_types.h"

#include <cstdint>

enum program_slot : int32_t {
    slot_none = 0,
    slot_unlit = 1,
    slot_norm_env = 2,
    slot_norm_spec_lit = 3,
    slot_terrain_normals = 4,
    slot_terrain = 5,
    slot_tilemap = 6,
};

enum { max_bones = 32 };

struct program_entry {
    GLuint program;
    GLuint vertex_shader;
    GLuint fragment_shader;
};

// Indexed by slot; slot 0 holds zeros.
extern program_entry program_table[7];

int32_t current_program_slot();
GLuint program_name(int32_t slot);
// The rigid twin of a model slot (norm_env, norm_spec_lit): the same
// fragment stage over the unskinned vertex stage alone; 0 for other slots.
// qzglSetBones(0) binds it in its slot's place, any bones bind the slot's own
// program again, and the uniform setters keep both holding what was set.
GLuint rigid_program_name(int32_t slot);
// The GL program bound for the current slot (its own or its rigid twin), and
// a key of it for caches per program: the slot, or slot + 7 for the twin.
GLuint current_program();
int32_t current_program_key();

// Builds the six programs and sets their sampler units; 1 with slot 0
// current, or 0 after deleting everything it made.
int qzglCreatePrograms();
// Detaches and deletes every program and shader in the table.
void delete_programs();

// Makes a slot current (ignored outside 0..6 or when already current).
void qzglUseProgram(int32_t slot);

void qzglSetFogColor(const float* rgb);
void qzglSetFogDensity(float density);
void qzglSetAmbient(const float* rgba);
void qzglSetDiffuse(const float* rgb);
void qzglSetShininess(float shininess);
void qzglSetSpecularColor(const float* rgb);
// Eye-space direction towards the light.
void qzglSetLightPosition(const float* xyz);
// n bones: centres and translations of 3 floats, rotations of 9 floats
// (column-major); n = 0 for an unskinned model.
void qzglSetBones(int32_t n, const float* centres, const float* translations, const float* rotations);
// Scales the alpha of lit model fragments after the alpha test (ghost
// riders); only the norm_spec_lit program has it, and it starts at 1.
void qzglSetOpacity(float opacity);
// 9 floats row by row; leaves the unlit program current.
void qzglSetEnvMatrix(const float* rows);

// Terrain program (current while these are called).
void qzglSetSpacing(float spacing);
void qzglSetMeshTransform(const float* offset, float scale);
void qzglSetTexTransform(const float* offset, float scale);
void qzglSetHeightsDimInv(float value);
// Tile-map program (current while this is called).
void qzglSetTilemapParams(float spacing_inv, float tilemap_dim_inv, float atlas_dim_inv);

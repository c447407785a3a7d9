// The GLSL sources of the six programs, written for OpenGL ES 3
// ("#version 300 es"); the second line holds the desktop version, which the
// builder uncovers by dropping the first 18 characters.
#pragma once

struct program_source {
    const char* name;
    const char* vertex;
    const char* fragment;
};

// Indexed by program slot - 1: unlit, norm_env, norm_spec_lit,
// terrain_normals, terrain, tilemap.
extern const program_source program_sources[6];

// The vertex stage of the rigid twins of norm_env and norm_spec_lit: the
// models' unskinned vertex path alone, beside the same fragment stages.
extern const char* const rigid_model_vertex;

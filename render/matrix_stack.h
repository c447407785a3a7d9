// The fixed-function matrix stacks, kept on the CPU: modelview, projection
// and one texture matrix per texture unit. The shader programs read them as
// uniforms; a draw sends only the tops that changed since the last send.
#pragma once
#include <cstdint>

enum {
    matrix_stack_count = 10,   // 0 modelview, 1 projection, 2..9 texture units 0..7
    matrix_stack_depth = 32,
    texture_unit_count = 8,
    program_slot_count = 7,
};

struct matrix_stack {
    float stacks[matrix_stack_count][matrix_stack_depth][16]; // column-major
    int32_t depths[matrix_stack_count];
    int32_t active_unit;
    int32_t current_stack;
    uint32_t dirty_mask;
    // Per stack and program (current_program_key: a slot, or slot + 7 for
    // its rigid twin): -2 not looked up yet, -1 the program lacks it.
    int32_t uniform_locations[matrix_stack_count][2 * program_slot_count];
};

extern matrix_stack matrices;

// Identity at the bottom of every stack, depths 0, modelview current, unit 0,
// nothing dirty, no locations looked up.
void reset_matrix_stacks();
// Forgets the cached locations (the programs were rebuilt).
void reset_matrix_uniform_locations();
// Every top is sent again at the next draw (a new program is current).
void mark_all_matrices_dirty();

// The top of the current stack and of stack i.
float* current_matrix();
float* top_matrix(int stack);

// out = a x b, column-major (out may be a or b).
void multiply_matrices(float* out, const float* a, const float* b);

// The operations the command queue plays; each acts on the current stack as
// the fixed-function GL call of the same name does.
void matrix_active_texture(uint32_t unit);
void matrix_mode(uint32_t mode);
void matrix_load(const float* m);
void matrix_load_identity();
void matrix_multiply(const float* m);
void matrix_frustum(float left, float right, float bottom, float top, float near_plane, float far_plane);
void matrix_ortho(float left, float right, float bottom, float top, float near_plane, float far_plane);
void matrix_rotate(float angle_degrees, float x, float y, float z);
void matrix_scale(float x, float y, float z);
void matrix_translate(float x, float y, float z);
void matrix_push();
void matrix_pop();

// Sends the dirty tops to the current program (as its u_modelview,
// u_projection and u_texture0..7) and clears the dirty mask.
void upload_dirty_matrices();

/*
 * Keeps matrix stacks for modelview, projection and each texture unit in one shared state, and
 * passes their tops to shader uniforms. The mode and active unit select the current stack, and
 * loads, multiplications and pops change its top and set its bit in the dirty mask. Before
 * drawing, upload_dirty_matrices sends the marked tops to the current program and clears the mask.
 * Matrices are column-major: element (row, column) is at column * 4 + row. The stacks need
 * reset_matrix_stacks before first use, as it puts the identity at each bottom.
 */
#include "render/matrix_stack.h"

#include "render/gl_dispatch.h"
#include "render/shader_programs.h"
#include "platform/log.h"

#include <cmath>
#include <cstring>

matrix_stack matrices;

namespace {

// The order is the stack numbering used throughout: 0 modelview, 1 projection, then 2 + texture
// unit.
const char* const matrix_uniform_names[matrix_stack_count] = {
    "u_modelview", "u_projection", "u_texture0", "u_texture1", "u_texture2",
    "u_texture3",  "u_texture4",   "u_texture5", "u_texture6", "u_texture7",
};

const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };

void mark_current_dirty()
{
    matrices.dirty_mask |= 1u << matrices.current_stack;
}

// top = top x m: the new transform applies to vertices before the old ones.
void multiply_current(const float* m)
{
    float* top = current_matrix();
    multiply_matrices(top, top, m);
    mark_current_dirty();
}

} // namespace

void reset_matrix_stacks()
{
    for (int i = 0; i < matrix_stack_count; i++) {
        memcpy(matrices.stacks[i][0], identity, sizeof identity);
        matrices.depths[i] = 0;
    }
    matrices.active_unit = 0;
    matrices.current_stack = 0;
    // Nothing is marked here, so the identities are uploaded only once their stacks are marked
    // later.
    matrices.dirty_mask = 0;
    reset_matrix_uniform_locations();
}

void reset_matrix_uniform_locations()
{
    // -2 means not looked up yet. It must differ from -1, which GL returns for a uniform the
    // program does not have.
    for (auto& per_stack : matrices.uniform_locations)
        for (int32_t& location : per_stack)
            location = -2;
}

void mark_all_matrices_dirty()
{
    matrices.dirty_mask = (1u << matrix_stack_count) - 1;
}

float* top_matrix(int stack)
{
    return matrices.stacks[stack][matrices.depths[stack]];
}

float* current_matrix()
{
    return top_matrix(matrices.current_stack);
}

void multiply_matrices(float* out, const float* a, const float* b)
{
    // The product is built aside because out may be one of the inputs, as in multiply_current,
    // where writing directly would spoil values still to be read.
    float product[16];
    for (int column = 0; column < 4; column++)
        for (int row = 0; row < 4; row++) {
            float sum = 0;
            for (int k = 0; k < 4; k++)
                sum += a[k * 4 + row] * b[column * 4 + k];
            product[column * 4 + row] = sum;
        }
    memcpy(out, product, sizeof product);
}

void matrix_active_texture(uint32_t unit)
{
    uint32_t index = unit - GL_TEXTURE0;
    // A unit below GL_TEXTURE0 wraps to a large index in the unsigned subtraction; the first test
    // refuses it explicitly.
    if (unit < GL_TEXTURE0 || index >= texture_unit_count) {
        log_printf("Error: glActiveTexture out of range\n");
        return;
    }
    matrices.active_unit = static_cast<int32_t>(index);
    // A selected texture stack follows the unit at once: unit 3 selects stack 5. With modelview or
    // projection selected, the unit is just remembered for the next switch to GL_TEXTURE.
    if (matrices.current_stack >= 2)
        matrices.current_stack = matrices.active_unit + 2;
}

void matrix_mode(uint32_t mode)
{
    if (mode == GL_MODELVIEW)
        matrices.current_stack = 0;
    else if (mode == GL_PROJECTION)
        matrices.current_stack = 1;
    else if (mode == GL_TEXTURE)
        matrices.current_stack = matrices.active_unit + 2;
}

void matrix_load(const float* m)
{
    memcpy(current_matrix(), m, 16 * sizeof(float));
    mark_current_dirty();
}

void matrix_load_identity()
{
    matrix_load(identity);
}

void matrix_multiply(const float* m)
{
    multiply_current(m);
}

void matrix_frustum(float left, float right, float bottom, float top, float near_plane, float far_plane)
{
    double l = left, r = right, b = bottom, t = top, n = near_plane, f = far_plane;
    float m[16] = {};
    m[0] = static_cast<float>(2 * n / (r - l));
    m[5] = static_cast<float>(2 * n / (t - b));
    m[8] = static_cast<float>((r + l) / (r - l));
    m[9] = static_cast<float>((t + b) / (t - b));
    m[10] = static_cast<float>(-(f + n) / (f - n));
    // This puts -z into w, so the later division by w gives the perspective. With near 1 and far
    // 3, m[10] is -2 and m[14] is -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
    m[11] = -1;
    m[14] = static_cast<float>(-2 * f * n / (f - n));
    multiply_current(m);
}

void matrix_ortho(float left, float right, float bottom, float top, float near_plane, float far_plane)
{
    double l = left, r = right, b = bottom, t = top, n = near_plane, f = far_plane;
    float m[16] = {};
    m[0] = static_cast<float>(2 / (r - l));
    m[5] = static_cast<float>(2 / (t - b));
    m[10] = static_cast<float>(-2 / (f - n));
    // Scale and offset together map the range to -1..1: for left 0 and right 640, x = 0 gives -1
    // and x = 640 gives 1.
    m[12] = static_cast<float>(-(r + l) / (r - l));
    m[13] = static_cast<float>(-(t + b) / (t - b));
    m[14] = static_cast<float>(-(f + n) / (f - n));
    m[15] = 1;
    multiply_current(m);
}

void matrix_rotate(float angle_degrees, float x, float y, float z)
{
    float length = std::sqrt(x * x + y * y + z * z);
    // A zero axis has no direction to turn about; leave the transform alone
    // rather than fill the matrix with NaNs.
    if (length == 0) {
        mark_current_dirty();
        return;
    }
    x /= length;
    y /= length;
    z /= length;
    float radians = angle_degrees * static_cast<float>(M_PI / 180.0);
    float c = std::cos(radians), s = std::sin(radians), k = 1 - c;
    // Each line of the initialiser is a column. For 90 degrees about z, the first is about (0, 1,
    // 0), so the x axis turns onto the y axis.
    float m[16] = {
        x * x * k + c,     y * x * k + z * s, x * z * k - y * s, 0,
        x * y * k - z * s, y * y * k + c,     y * z * k + x * s, 0,
        x * z * k + y * s, y * z * k - x * s, z * z * k + c,     0,
        0,                 0,                 0,                 1,
    };
    multiply_current(m);
}

void matrix_scale(float x, float y, float z)
{
    float m[16] = { x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1 };
    multiply_current(m);
}

void matrix_translate(float x, float y, float z)
{
    float m[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1 };
    multiply_current(m);
}

void matrix_push()
{
    int stack = matrices.current_stack;
    if (matrices.depths[stack] >= matrix_stack_depth - 1) {
        log_printf("Error: qzglPushMatrix overflowed\n");
        return;
    }
    // The old top must be taken before the depth grows, since top_matrix then gives the new slot.
    // The copy leaves the top's value as it was, so no dirty bit is needed.
    const float* top = top_matrix(stack);
    matrices.depths[stack]++;
    memcpy(top_matrix(stack), top, 16 * sizeof(float));
}

void matrix_pop()
{
    int stack = matrices.current_stack;
    if (matrices.depths[stack] <= 0) {
        log_printf("Error: qzglPopMatrix with empty stack\n");
        return;
    }
    matrices.depths[stack]--;
    // The uncovered matrix may differ from the one last uploaded.
    mark_current_dirty();
}

void upload_dirty_matrices()
{
    // Locations are cached per stack and program key, because the same name can have another
    // location in each program.
    const int key = current_program_key();
    for (int i = 0; i < matrix_stack_count; i++) {
        if (!(matrices.dirty_mask & (1u << i)))
            continue;
        int32_t& location = matrices.uniform_locations[i][key];
        if (location == -2)
            location = gl.GetUniformLocation(current_program(), matrix_uniform_names[i]);
        // A missing uniform stays cached as -1 and is skipped without asking GL again.
        if (location >= 0)
            gl.UniformMatrix4fv(location, 1, GL_FALSE, top_matrix(i));
    }
    // One mask serves all programs, though each keeps its own uniform values. After a program
    // switch, stacks that are not marked keep whatever values that program last received.
    matrices.dirty_mask = 0;
}

// The deferred GL command queue: state changes, matrix operations and the
// vertex batch's draws are appended as words and reach GL, in order, when the
// queue is played. Every direct GL call of the layer plays it first, so a
// queued command always runs with the state its caller had set up.
#pragma once
#include "render/gl_types.h"

#include <cstdint>

enum : uint32_t {
    command_queue_words = 1u << 20,
};

enum gl_opcode : uint32_t {
    op_active_texture = 1,
    op_bind_texture = 2,
    op_blend_func = 3,
    op_depth_func = 4,
    op_depth_mask = 5,
    op_disable = 6,
    op_draw_arrays = 7,
    op_draw_elements = 8,
    op_enable = 9,
    op_frustum = 10,
    op_load_matrix = 11,
    op_load_identity = 12,
    op_matrix_mode = 13,
    op_mult_matrix = 14,
    op_ortho = 15,
    op_pop_matrix = 16,
    op_push_matrix = 17,
    op_rotate = 18,
    op_scale = 19,
    op_translate = 20,
};

// Words a command of the opcode takes, opcode word included; 0 when invalid.
uint32_t command_length(uint32_t opcode);

// The queue's words and how many are in use (read-only view for tests and
// the vertex batch's room checks).
const uint32_t* command_queue_contents();
uint32_t command_queue_used();
uint32_t command_queue_free();

// Executes every queued command in order and empties the queue. An invalid
// opcode ends the process with "Invalid GL command queued\n".
void qzglPlayQueue();
// Drops the queued commands unplayed (the context is closing).
void drop_command_queue();

// Appends one command; plays the queue first when it does not fit.
void append_command(uint32_t opcode, const uint32_t* operands, uint32_t operand_count);

// The queued operations.
void qzglActiveTexture(GLenum unit);
void qzglBindTexture(GLenum target, GLuint texture);
void qzglBlendFunc(GLenum source, GLenum destination);
void qzglDepthFunc(GLenum function);
void qzglDepthMask(GLboolean flag);
void qzglDisable(GLenum capability);
void qzglEnable(GLenum capability);
void qzglFrustum(double left, double right, double bottom, double top, double near_plane, double far_plane);
void qzglLoadIdentity();
void qzglLoadMatrixf(const float* m);
void qzglMatrixMode(GLenum mode);
void qzglMultMatrixf(const float* m);
void qzglOrtho(double left, double right, double bottom, double top, double near_plane, double far_plane);
void qzglPopMatrix();
void qzglPushMatrix();
void qzglRotatef(float angle_degrees, float x, float y, float z);
void qzglScalef(float x, float y, float z);
void qzglTranslatef(float x, float y, float z);

/*
 * Records GL state, matrix and draw commands as 32-bit words in one static array and runs them
 * later in the order they were queued. The qzgl functions turn their arguments into an opcode and
 * its operands, which append_command stores. Playing uploads the vertex batch, walks the array by
 * command length, hands the commands to GL, the matrix stack or the batch, and then empties both
 * queue and batch. A call therefore takes effect only at the next play, which append_command also
 * starts by itself when a command does not fit.
 */
#include "render/command_queue.h"

#include "render/gl_dispatch.h"
#include "render/gl_direct.h"
#include "render/matrix_stack.h"
#include "render/vertex_batch.h"
#include "platform/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

uint32_t queue[command_queue_words];
// Counts words, not commands; it is also the index where the next opcode goes.
uint32_t queue_used;

uint32_t word_of(float value)
{
    // Copies the bit pattern instead of converting the value, so float_of gives back exactly the
    // same float: 1.0f travels as 0x3f800000.
    uint32_t word;
    memcpy(&word, &value, sizeof word);
    return word;
}

float float_of(uint32_t word)
{
    float value;
    memcpy(&value, &word, sizeof value);
    return value;
}

[[noreturn]] void invalid_command()
{
    const char* text = "Invalid GL command queued\n";
    log_printf("%s", text);
    fputs(text, stderr);
    exit(1);
}

// Runs the command at `words`, whose opcode is known to be valid.
void execute(const uint32_t* words)
{
    const uint32_t* a = words + 1;
    float f[16];
    switch (words[0]) {
    case op_active_texture:
        // The matrix code hears of the unit at the same point in the order as GL, so matrix
        // commands queued after this one find both on the same unit.
        gl.ActiveTexture(a[0]);
        matrix_active_texture(a[0]);
        break;
    case op_bind_texture: gl.BindTexture(a[0], a[1]); break;
    case op_blend_func: gl.BlendFunc(a[0], a[1]); break;
    case op_depth_func: gl.DepthFunc(a[0]); break;
    case op_depth_mask: gl.DepthMask(static_cast<GLboolean>(a[0] & 0xff)); break;
    case op_disable: gl.Disable(a[0]); break;
    case op_draw_arrays:
        draw_batch_arrays(a[0], static_cast<int32_t>(a[1]), static_cast<int32_t>(a[2]));
        break;
    case op_draw_elements:
        draw_batch_elements(static_cast<int32_t>(a[0]), static_cast<int32_t>(a[1]),
                            static_cast<int32_t>(a[2]), static_cast<int32_t>(a[3]));
        break;
    case op_enable: gl.Enable(a[0]); break;
    case op_frustum:
    case op_ortho:
        // Both projections queue the same six floats in the same order, so they share the
        // decoding.
        for (int i = 0; i < 6; i++)
            f[i] = float_of(a[i]);
        if (words[0] == op_frustum)
            matrix_frustum(f[0], f[1], f[2], f[3], f[4], f[5]);
        else
            matrix_ortho(f[0], f[1], f[2], f[3], f[4], f[5]);
        break;
    case op_load_matrix:
    case op_mult_matrix:
        for (int i = 0; i < 16; i++)
            f[i] = float_of(a[i]);
        if (words[0] == op_load_matrix)
            matrix_load(f);
        else
            matrix_multiply(f);
        break;
    case op_load_identity: matrix_load_identity(); break;
    case op_matrix_mode: matrix_mode(a[0]); break;
    case op_pop_matrix: matrix_pop(); break;
    case op_push_matrix: matrix_push(); break;
    case op_rotate: matrix_rotate(float_of(a[0]), float_of(a[1]), float_of(a[2]), float_of(a[3])); break;
    case op_scale: matrix_scale(float_of(a[0]), float_of(a[1]), float_of(a[2])); break;
    case op_translate: matrix_translate(float_of(a[0]), float_of(a[1]), float_of(a[2])); break;
    }
}

void append_floats(uint32_t opcode, const float* values, uint32_t count)
{
    // Holds the largest float command, a 16-value matrix; count must not exceed that.
    uint32_t words[16];
    for (uint32_t i = 0; i < count; i++)
        words[i] = word_of(values[i]);
    append_command(opcode, words, count);
}

void append_box(uint32_t opcode, double left, double right, double bottom, double top, double near_plane,
                double far_plane)
{
    // Operands are single words, so the double arguments are narrowed to float here.
    const float values[6] = {
        static_cast<float>(left),   static_cast<float>(right),      static_cast<float>(bottom),
        static_cast<float>(top),    static_cast<float>(near_plane), static_cast<float>(far_plane),
    };
    append_floats(opcode, values, 6);
}

} // namespace

uint32_t command_length(uint32_t opcode)
{
    // Lengths in words, opcode included, so a matrix with 16 operands takes 17. An entry must
    // equal the operand count its command is queued with plus one, or the player would take an
    // operand for the next opcode.
    static const uint8_t lengths[21] = {
        0, 2, 3, 3, 2, 2, 2, 4, 5, 2, 7, 17, 1, 2, 17, 7, 1, 1, 5, 4, 4,
    };
    return opcode < 21 ? lengths[opcode] : 0;
}

const uint32_t* command_queue_contents()
{
    return queue;
}

uint32_t command_queue_used()
{
    return queue_used;
}

uint32_t command_queue_free()
{
    return command_queue_words - queue_used;
}

void drop_command_queue()
{
    // Forgets the queued commands without running them; the vertex batch is not touched.
    queue_used = 0;
}

void qzglPlayQueue()
{
    // The upload comes before the loop because the queued draws take their vertices from the
    // batch, and the batch is reset only after the last of them has run.
    upload_batch();
    uint32_t index = 0;
    while (index < queue_used) {
        uint32_t length = command_length(queue[index]);
        // A length of 0 would keep the loop on the same word forever, and one beyond the words
        // left would read operands that were never queued: 17 words with 10 left ends the program.
        if (length == 0 || length > queue_used - index)
            invalid_command();
        execute(queue + index);
        index += length;
    }
    queue_used = 0;
    reset_batch();
}

void append_command(uint32_t opcode, const uint32_t* operands, uint32_t operand_count)
{
    // The opcode needs a word too. When space runs short, everything queued so far is played
    // first, which also resets the vertex batch; a single command must fit into the empty queue.
    if (command_queue_free() < operand_count + 1)
        qzglPlayQueue();
    queue[queue_used] = opcode;
    if (operand_count)
        memcpy(queue + queue_used + 1, operands, operand_count * sizeof(uint32_t));
    queue_used += operand_count + 1;
}

void qzglActiveTexture(GLenum unit)
{
    append_command(op_active_texture, &unit, 1);
}

void qzglBindTexture(GLenum target, GLuint texture)
{
    const uint32_t operands[2] = { target, texture };
    append_command(op_bind_texture, operands, 2);
}

void qzglBlendFunc(GLenum source, GLenum destination)
{
    const uint32_t operands[2] = { source, destination };
    append_command(op_blend_func, operands, 2);
}

void qzglDepthFunc(GLenum function)
{
    append_command(op_depth_func, &function, 1);
}

void qzglDepthMask(GLboolean flag)
{
    // GLboolean is narrower than a queue word, so the flag is widened before its address is passed
    // on.
    uint32_t operand = flag;
    append_command(op_depth_mask, &operand, 1);
}

void qzglDisable(GLenum capability)
{
    append_command(op_disable, &capability, 1);
}

void qzglEnable(GLenum capability)
{
    append_command(op_enable, &capability, 1);
}

void qzglFrustum(double left, double right, double bottom, double top, double near_plane, double far_plane)
{
    append_box(op_frustum, left, right, bottom, top, near_plane, far_plane);
}

void qzglOrtho(double left, double right, double bottom, double top, double near_plane, double far_plane)
{
    append_box(op_ortho, left, right, bottom, top, near_plane, far_plane);
}

void qzglLoadIdentity()
{
    append_command(op_load_identity, nullptr, 0);
}

void qzglLoadMatrixf(const float* m)
{
    // The 16 values are copied into the queue now, so the caller may change its array before the
    // queue is played.
    append_floats(op_load_matrix, m, 16);
}

void qzglMatrixMode(GLenum mode)
{
    append_command(op_matrix_mode, &mode, 1);
}

void qzglMultMatrixf(const float* m)
{
    append_floats(op_mult_matrix, m, 16);
}

void qzglPopMatrix()
{
    append_command(op_pop_matrix, nullptr, 0);
}

void qzglPushMatrix()
{
    append_command(op_push_matrix, nullptr, 0);
}

void qzglRotatef(float angle_degrees, float x, float y, float z)
{
    const float values[4] = { angle_degrees, x, y, z };
    append_floats(op_rotate, values, 4);
}

void qzglScalef(float x, float y, float z)
{
    const float values[3] = { x, y, z };
    append_floats(op_scale, values, 3);
}

void qzglTranslatef(float x, float y, float z)
{
    const float values[3] = { x, y, z };
    append_floats(op_translate, values, 3);
}

/*
 * Emulates immediate mode drawing by collecting vertices in one shared store, immediate_batch, and
 * queueing a draw at each qzglEnd. Quads, quad strips and polygons become indexed triangles; other
 * modes are drawn as they are. Queued draws refer to positions in the store, so it can be emptied
 * only once the queue has played. upload_batch sends the store to the GL buffers, the draw_batch
 * functions draw from it, and reset_batch restores the bindings and empties it, in that order.
 */
#include "render/vertex_batch.h"

#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/gl_dispatch.h"
#include "render/matrix_stack.h"

#include <cstddef>
#include <cstring>

// The current colour and texture coordinate start at OpenGL's own initial values, so vertices
// emitted before either is set look as they would in immediate mode.
vertex_batch immediate_batch = {
    .vertices = {},
    .indices = {},
    .first = 0,
    .count = 0,
    .index_first = 0,
    .index_count = 0,
    .mode = 0,
    .current_color = { 1, 1, 1, 1 },
    .current_texcoord = { 0, 0, 0, 1 },
    .loop_vertex = {},
    .loop_pending = 0,
    .vertex_array = 0,
    .vertex_buffer = 0,
    .index_buffer = 0,
    .buffers_created = 0,
    .saved_vertex_array = 0,
    .saved_array_buffer = 0,
    .saved_element_buffer = 0,
};

namespace {

vertex_batch& b = immediate_batch;

// One more than the four operands of op_draw_elements, the longest draw queued here.
const uint32_t largest_draw_command = 5;

// Plays the queue without losing the open primitive: the earlier primitives
// are drawn and the open one moves to the start of the store.
void play_keeping_open_primitive()
{
    int32_t open_first = b.first, open_count = b.count;
    // Hides the open vertices during the play, so that an upload covers just the finished
    // primitives before `first`.
    b.count = 0;
    qzglPlayQueue();
    // Source and destination can overlap when the open primitive is longer than the space before
    // it, hence memmove.
    if (open_first != 0 && open_count > 0)
        memmove(b.vertices, b.vertices + open_first, open_count * sizeof(batch_vertex));
    b.count = open_count;
    b.first = 0;
    b.index_first = 0;
}

// Converts the open primitive into a queued draw (the primitive's vertices
// stay in the store until the next play).
void queue_primitive_draw()
{
    // A draw appended to a full queue would play it first, and the play
    // empties the store the draw refers to: make room beforehand instead.
    if (command_queue_free() < largest_draw_command)
        play_keeping_open_primitive();

    int32_t first = b.first, n = b.count;
    // Indices are absolute positions in the store held in 16 bits, so batch_vertex_capacity must
    // not exceed 65536. No mode here writes more than three indices per vertex, which the index
    // store has to allow for.
    uint16_t* out = b.indices + b.index_first;
    int32_t written = 0;
    switch (b.mode) {
    case GL_QUADS:
        if (n < 4) {
            b.count = 0;
            return;
        }
        // Vertices of an unfinished quad are dropped: 10 become 8. The count stored at the end
        // lets the next primitive reuse their slots.
        n -= n % 4;
        for (int32_t q = 0; q < n; q += 4) {
            // Splits the quad along the diagonal from corner 1 to corner 3, both triangles keeping
            // its winding.
            const int32_t tri[6] = { q, q + 1, q + 3, q + 3, q + 1, q + 2 };
            for (int32_t v : tri)
                out[written++] = static_cast<uint16_t>(first + v);
        }
        break;
    case GL_QUAD_STRIP:
        if (n < 4) {
            b.count = 0;
            return;
        }
        n -= n % 2;
        // Each pair after the first adds a quad. Seven vertices are cut to 6, giving k = 0 and 1,
        // so two quads and 12 indices.
        for (int32_t k = 0; 2 * k + 3 < n; k++) {
            const int32_t tri[6] = { 2 * k, 2 * k + 1, 2 * k + 2, 2 * k + 1, 2 * k + 3, 2 * k + 2 };
            for (int32_t v : tri)
                out[written++] = static_cast<uint16_t>(first + v);
        }
        break;
    case GL_POLYGON:
        if (n < 3) {
            b.count = 0;
            return;
        }
        // A fan around the first vertex: five vertices give 0 1 2, 0 2 3 and 0 3 4.
        for (int32_t i = 2; i < n; i++) {
            out[written++] = static_cast<uint16_t>(first);
            out[written++] = static_cast<uint16_t>(first + i - 1);
            out[written++] = static_cast<uint16_t>(first + i);
        }
        break;
    default: {
        // Modes drawn without indices leave index_count at 0, so the next qzglBegin does not
        // advance in the index store.
        if (n == 0)
            return;
        const uint32_t operands[3] = { static_cast<uint32_t>(b.mode), static_cast<uint32_t>(first),
                                       static_cast<uint32_t>(n) };
        append_command(op_draw_arrays, operands, 3);
        return;
    }
    }
    b.count = n;
    b.index_count = written;
    // The operand order matches the parameters of draw_batch_elements.
    const uint32_t operands[4] = { static_cast<uint32_t>(b.index_first), static_cast<uint32_t>(written),
                                   static_cast<uint32_t>(first), static_cast<uint32_t>(n) };
    append_command(op_draw_elements, operands, 4);
}

// The open primitive fills the whole store: draw what can be drawn now and
// keep the vertices the rest of it still needs at the start of the store.
void cut_primitive()
{
    // Copied out before the play, because the store is emptied and its start rewritten afterwards.
    // The cases below rely on the capacity being a multiple of 4 and two more than a multiple of
    // 3, as 8 or 20 would be.
    batch_vertex carried[2];
    int32_t carried_count = 0;
    switch (b.mode) {
    case GL_LINE_LOOP:
        // The loop is closed at its end with its first vertex.
        b.loop_vertex = b.vertices[b.first];
        b.loop_pending = 1;
        // As a strip the cut part gets no closing line. A second cut then enters at the strip
        // case, so the saved first vertex is not overwritten.
        b.mode = GL_LINE_STRIP;
        [[fallthrough]];
    case GL_LINE_STRIP:
        carried[carried_count++] = b.vertices[b.first + b.count - 1];
        break;
    case GL_TRIANGLES:
        carried[carried_count++] = b.vertices[b.first + b.count - 2];
        carried[carried_count++] = b.vertices[b.first + b.count - 1];
        // The last two vertices start a triangle that is not complete yet, so they are carried and
        // left out of this draw: of 8 vertices, 6 are drawn.
        b.count -= 2;
        break;
    case GL_TRIANGLE_STRIP:
    case GL_QUAD_STRIP:
        // The last edge is drawn in this part and starts the next. An even number of vertices
        // before the cut keeps the alternating winding and the quad pairs in step.
        carried[carried_count++] = b.vertices[b.first + b.count - 2];
        carried[carried_count++] = b.vertices[b.first + b.count - 1];
        break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
        // The hub and the last rim vertex are enough to continue the fan.
        carried[carried_count++] = b.vertices[b.first];
        carried[carried_count++] = b.vertices[b.first + b.count - 1];
        break;
    default: // points, lines and quads end on a whole primitive
        break;
    }
    queue_primitive_draw();
    // Played with `count` still set, unlike in play_keeping_open_primitive, because the draw just
    // queued needs these vertices uploaded.
    qzglPlayQueue();
    memcpy(b.vertices, carried, carried_count * sizeof(batch_vertex));
    b.first = 0;
    b.index_first = 0;
    b.count = carried_count;
}

void emit(float x, float y, float z, float w)
{
    // Must come before the slot is computed, since a flush changes `first` and `count`. Colour and
    // texture coordinate are copied per vertex, so they have to be set before the vertex call.
    if (b.first + b.count == batch_vertex_capacity)
        flush_vertex_batch();
    batch_vertex& v = b.vertices[b.first + b.count];
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.position[3] = w;
    memcpy(v.texcoord, b.current_texcoord, sizeof v.texcoord);
    memcpy(v.color, b.current_color, sizeof v.color);
    b.count++;
}

} // namespace

void create_batch_buffers()
{
    if (b.buffers_created)
        return;
    gl.GenVertexArrays(1, &b.vertex_array);
    gl.GenBuffers(1, &b.vertex_buffer);
    gl.GenBuffers(1, &b.index_buffer);

    GLint old_vertex_array = 0, old_array_buffer = 0;
    gl.GetIntegerv(GL_VERTEX_ARRAY_BINDING, &old_vertex_array);
    gl.GetIntegerv(GL_ARRAY_BUFFER_BINDING, &old_array_buffer);
    gl.BindVertexArray(b.vertex_array);
    // VertexAttribPointer records the buffer bound at that moment, so this bind has to come first.
    gl.BindBuffer(GL_ARRAY_BUFFER, b.vertex_buffer);
    gl.BufferData(GL_ARRAY_BUFFER, batch_vertex_capacity * sizeof(batch_vertex), nullptr, GL_DYNAMIC_DRAW);
    const GLsizei stride = sizeof(batch_vertex);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(batch_vertex, position)));
    gl.EnableVertexAttribArray(8);
    gl.VertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(batch_vertex, texcoord)));
    gl.EnableVertexAttribArray(3);
    gl.VertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(batch_vertex, color)));
    gl.BindVertexArray(static_cast<GLuint>(old_vertex_array));
    // Filled through GL_ARRAY_BUFFER because the element binding is part of the vertex array
    // state, and the caller's vertex array is bound again by now.
    gl.BindBuffer(GL_ARRAY_BUFFER, b.index_buffer);
    gl.BufferData(GL_ARRAY_BUFFER, batch_index_capacity * sizeof(uint16_t), nullptr, GL_DYNAMIC_DRAW);
    gl.BindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(old_array_buffer));
    b.buffers_created = 1;
}

void delete_batch_buffers()
{
    if (b.buffers_created) {
        // The entry points may be null, but the fields are cleared either way, so the next
        // qzglBegin creates new buffers.
        if (gl.DeleteVertexArrays)
            gl.DeleteVertexArrays(1, &b.vertex_array);
        if (gl.DeleteBuffers) {
            gl.DeleteBuffers(1, &b.vertex_buffer);
            gl.DeleteBuffers(1, &b.index_buffer);
        }
    }
    b.vertex_array = b.vertex_buffer = b.index_buffer = 0;
    b.buffers_created = 0;
    b.first = b.count = b.index_first = b.index_count = 0;
    b.loop_pending = 0;
    b.saved_vertex_array = b.saved_array_buffer = b.saved_element_buffer = 0;
}

void qzglBegin(GLenum mode)
{
    if (!b.buffers_created)
        create_batch_buffers();
    // Starts behind the previous primitive, whose queued draw still needs its data: after 8
    // vertices and 12 indices at the start, `first` is 8 and `index_first` 12.
    b.first += b.count;
    b.index_first += b.index_count;
    b.count = 0;
    b.index_count = 0;
    b.mode = static_cast<int32_t>(mode);
    // A loop vertex left by a primitive that was never ended must not close
    // this one.
    b.loop_pending = 0;
}

void qzglVertex2f(float x, float y)
{
    emit(x, y, 0, 1);
}

void qzglVertex2fFront(float x, float y)
{
    emit(x, y, -1, 1);
}

void qzglVertex3f(float x, float y, float z)
{
    emit(x, y, z, 1);
}

void qzglEnd()
{
    if (b.loop_pending) {
        // The closing vertex needs a slot too. If the store has filled up again, the flush makes
        // room and leaves loop_vertex and loop_pending alone.
        if (b.first + b.count == batch_vertex_capacity)
            flush_vertex_batch();
        b.vertices[b.first + b.count] = b.loop_vertex;
        b.count++;
        b.loop_pending = 0;
    }
    queue_primitive_draw();
}

void flush_vertex_batch()
{
    // A count equal to the capacity implies that `first` is 0, so moving the primitive gains
    // nothing and it has to be cut.
    if (b.count == batch_vertex_capacity)
        cut_primitive();
    else
        play_keeping_open_primitive();
}

void upload_batch()
{
    if (b.first + b.count <= 0)
        return;
    // The bindings must be read before they are replaced. reset_batch restores them under the same
    // vertex count test, so `first` and `count` must not change in between.
    gl.GetIntegerv(GL_VERTEX_ARRAY_BINDING, &b.saved_vertex_array);
    gl.GetIntegerv(GL_ARRAY_BUFFER_BINDING, &b.saved_array_buffer);
    gl.GetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &b.saved_element_buffer);
    gl.BindVertexArray(b.vertex_array);
    gl.BindBuffer(GL_ARRAY_BUFFER, b.vertex_buffer);
    // Bound after the vertex array, which records it, and bound anew each time because reset_batch
    // replaces it there.
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.index_buffer);
    // Passing no data gives the buffer fresh storage, so the driver need not wait for draws still
    // reading the old contents.
    gl.BufferData(GL_ARRAY_BUFFER, batch_vertex_capacity * sizeof(batch_vertex), nullptr, GL_DYNAMIC_DRAW);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, batch_index_capacity * sizeof(uint16_t), nullptr, GL_DYNAMIC_DRAW);
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, (b.first + b.count) * sizeof(batch_vertex), b.vertices);
    int32_t indices = b.index_first + b.index_count;
    if (indices > 0)
        gl.BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, indices * sizeof(uint16_t), b.indices);
}

void reset_batch()
{
    if (b.first + b.count > 0) {
        // Changes the batch's own vertex array, which is still bound; the saved vertex array
        // brings back its own element binding two lines further on.
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(b.saved_element_buffer));
        gl.BindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(b.saved_array_buffer));
        gl.BindVertexArray(static_cast<GLuint>(b.saved_vertex_array));
    }
    b.first = 0;
    b.count = 0;
    b.index_first = 0;
    b.index_count = 0;
}

void draw_batch_arrays(GLenum mode, int32_t first_vertex, int32_t vertex_count)
{
    // The program and matrices must be current before the draw, since matrix changes are held back
    // until then.
    require_program();
    upload_dirty_matrices();
    gl.DrawArrays(mode, first_vertex, vertex_count);
}

void draw_batch_elements(int32_t first_index, int32_t index_count, int32_t first_vertex, int32_t vertex_count)
{
    require_program();
    upload_dirty_matrices();
    // The range end is inclusive: 4 vertices from 8 give 8 to 11. The last argument is a byte
    // offset at two bytes per index, so index 12 starts at byte 24.
    gl.DrawRangeElements(GL_TRIANGLES, static_cast<GLuint>(first_vertex),
                         static_cast<GLuint>(first_vertex + vertex_count - 1), index_count, GL_UNSIGNED_SHORT,
                         reinterpret_cast<const void*>(static_cast<uintptr_t>(2 * first_index)));
}

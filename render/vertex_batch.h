// Immediate-mode drawing on core GL: qzglBegin / qzglVertex* / qzglEnd put
// vertices into one CPU-side store and queue a draw per primitive; the queue
// player uploads the store once and runs all of those draws from it. Quads,
// quad strips and polygons become indexed triangles, and a primitive longer
// than the store is cut into pieces that draw the same picture.
#pragma once
#include "render/gl_types.h"

#include <cstdint>

enum {
    batch_vertex_capacity = 8192,
    batch_index_capacity = 3 * batch_vertex_capacity,
    batch_vertex_floats = 12, // position x y z w, texcoord s t r q, colour r g b a
};

struct batch_vertex {
    float position[4];
    float texcoord[4];
    float color[4];
};

struct vertex_batch {
    batch_vertex vertices[batch_vertex_capacity];
    uint16_t indices[batch_index_capacity];
    int32_t first;       // store position of the open (or last ended) primitive
    int32_t count;       // its vertices
    int32_t index_first;
    int32_t index_count;
    int32_t mode;        // GL mode 0..9 of the primitive
    float current_color[4];    // drawing code writes these before emitting
    float current_texcoord[4];
    batch_vertex loop_vertex;  // first vertex of a cut line loop, appended at its end
    int32_t loop_pending;
    GLuint vertex_array, vertex_buffer, index_buffer;
    int32_t buffers_created;
    GLint saved_vertex_array, saved_array_buffer, saved_element_buffer;
};

extern vertex_batch immediate_batch;

// Makes the vertex array and the two buffers (done by qzglInit).
void create_batch_buffers();
// Deletes them and empties the store (the context is closing).
void delete_batch_buffers();

void qzglBegin(GLenum mode);
void qzglVertex2f(float x, float y);
void qzglVertex2fFront(float x, float y);
void qzglVertex3f(float x, float y, float z);
void qzglEnd();

// Makes room when the store is full (first + count = capacity). Drawing code
// with its own vertex forms calls it before writing into a full store.
void flush_vertex_batch();

// The queue player's hooks: upload before a play, draws while it plays,
// reset after it.
void upload_batch();
void reset_batch();
void draw_batch_arrays(GLenum mode, int32_t first_vertex, int32_t vertex_count);
void draw_batch_elements(int32_t first_index, int32_t index_count, int32_t first_vertex, int32_t vertex_count);

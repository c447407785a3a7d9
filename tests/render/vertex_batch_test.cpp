/*
 * Checks immediate-mode drawing by comparing what reaches the recorder with a small model of what
 * GL would rasterise. Vertices carry an integer id as their x coordinate. ideal_primitives turns a
 * mode and a list of ids into points, lines and triangles, and drawn_primitives applies the same
 * model to the recorded draws, so a shape cut into several draws still compares equal to one drawn
 * whole. The vertex store and the command queue are global, and a draw still waiting in the queue
 * is recorded only once qzglPlayQueue runs.
 */
#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/shader_programs.h"
#include "render/vertex_batch.h"
#include "tests/render/gl_recorder.h"

#include <gtest/gtest.h>

#include <random>

namespace {

class VertexBatch : public ::testing::Test {
protected:
    gl_recorder rec;
    void SetUp() override
    {
        start_recorded_layer(rec);
        qzglUseProgram(slot_unlit);
        rec.clear();
    }
    void TearDown() override { qzglPlayQueue(); }
};

// A primitive as GL rasterises it: the ids (x coordinates) of its vertices.
typedef std::vector<int> primitive;

// What GL draws for `mode` over vertices `ids`, with quads, quad strips and
// polygons split into the triangles the layer promises.
std::vector<primitive> ideal_primitives(GLenum mode, const std::vector<int>& ids)
{
    std::vector<primitive> out;
    int n = static_cast<int>(ids.size());
    auto add = [&](std::initializer_list<int> at) {
        primitive p;
        for (int i : at)
            p.push_back(ids[i]);
        out.push_back(p);
    };
    switch (mode) {
    case GL_POINTS:
        for (int i = 0; i < n; i++) add({ i });
        break;
    case GL_LINES:
        for (int i = 0; i + 1 < n; i += 2) add({ i, i + 1 });
        break;
    case GL_LINE_LOOP:
    case GL_LINE_STRIP:
        for (int i = 0; i + 1 < n; i++) add({ i, i + 1 });
        // The closing line runs from the last vertex to the first; two vertices give the same line
        // in both directions, and one gives nothing.
        if (mode == GL_LINE_LOOP && n >= 2) add({ n - 1, 0 });
        break;
    case GL_TRIANGLES:
        for (int i = 0; i + 2 < n; i += 3) add({ i, i + 1, i + 2 });
        break;
    case GL_TRIANGLE_STRIP:
        for (int i = 0; i + 2 < n; i++) {
            // Every second triangle swaps its first two vertices to keep the winding: i = 1 gives
            // 2, 1, 3.
            if (i % 2 == 0) add({ i, i + 1, i + 2 });
            else add({ i + 1, i, i + 2 });
        }
        break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
        for (int i = 2; i < n; i++) add({ 0, i - 1, i });
        break;
    case GL_QUADS:
        // The quad is cut along the diagonal from its second to its fourth vertex. Vertices beyond
        // the last whole quad are dropped: 6 give one quad.
        for (int q = 0; q + 3 < n; q += 4) {
            add({ q, q + 1, q + 3 });
            add({ q + 3, q + 1, q + 2 });
        }
        break;
    case GL_QUAD_STRIP:
        for (int k = 0; 2 * k + 3 < n; k++) {
            add({ 2 * k, 2 * k + 1, 2 * k + 2 });
            add({ 2 * k + 1, 2 * k + 3, 2 * k + 2 });
        }
        break;
    }
    return out;
}

// An id survives the trip through the float x coordinate because whole numbers up to 2^24 are
// exact, and the largest id here is about 1009000.
std::vector<primitive> drawn_primitives(const std::vector<recorded_draw>& draws)
{
    std::vector<primitive> out;
    for (const recorded_draw& d : draws) {
        std::vector<int> ids;
        for (const batch_vertex& v : d.vertices)
            ids.push_back(static_cast<int>(v.position[0]));
        std::vector<primitive> p = ideal_primitives(d.mode, ids);
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// Emits a primitive whose vertices carry ids first_id, first_id + 1, ...
void emit_primitive(GLenum mode, int count, int first_id)
{
    qzglBegin(mode);
    for (int i = 0; i < count; i++)
        qzglVertex3f(static_cast<float>(first_id + i), 1, 2);
    qzglEnd();
}

std::vector<int> ids_from(int first_id, int count)
{
    std::vector<int> ids;
    for (int i = 0; i < count; i++)
        ids.push_back(first_id + i);
    return ids;
}

TEST_F(VertexBatch, EndQueuesOneDrawPerPrimitive)
{
    // Leftover vertices show up in the counts: GL_QUADS with 6 vertices queues 6 indices over 4
    // vertices. Five polygon vertices make a fan of three triangles, 9 indices.
    struct {
        GLenum mode;
        int vertices;
        std::vector<uint32_t> command;   // what qzglEnd queues (empty: nothing)
        std::vector<uint16_t> indices;   // converted triangles
    } cases[] = {
        { GL_TRIANGLES, 0, {}, {} },
        { GL_LINE_STRIP, 5, { op_draw_arrays, GL_LINE_STRIP, 0, 5 }, {} },
        { GL_POINTS, 1, { op_draw_arrays, GL_POINTS, 0, 1 }, {} },
        { GL_QUADS, 3, {}, {} },
        { GL_QUADS, 6, { op_draw_elements, 0, 6, 0, 4 }, { 0, 1, 3, 3, 1, 2 } },
        { GL_QUADS, 8, { op_draw_elements, 0, 12, 0, 8 }, { 0, 1, 3, 3, 1, 2, 4, 5, 7, 7, 5, 6 } },
        { GL_QUAD_STRIP, 3, {}, {} },
        { GL_QUAD_STRIP, 5, { op_draw_elements, 0, 6, 0, 4 }, { 0, 1, 2, 1, 3, 2 } },
        { GL_QUAD_STRIP, 6, { op_draw_elements, 0, 12, 0, 6 }, { 0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4 } },
        { GL_POLYGON, 2, {}, {} },
        { GL_POLYGON, 5, { op_draw_elements, 0, 9, 0, 5 }, { 0, 1, 2, 0, 2, 3, 0, 3, 4 } },
    };
    for (const auto& c : cases) {
        // A primitive in front of it shifts every position by 3.
        emit_primitive(GL_TRIANGLES, 3, 100);
        uint32_t before = command_queue_used();
        emit_primitive(c.mode, c.vertices, 0);
        std::vector<uint32_t> command(command_queue_contents() + before,
                                      command_queue_contents() + command_queue_used());
        // The start position is word 2 of a four-word array draw and word 3 of a five-word element
        // draw; the 3 vertices in front move it from 0 to 3. An empty command matches neither size
        // and stays empty.
        std::vector<uint32_t> want = c.command;
        if (want.size() == 4)
            want[2] += 3;
        else if (want.size() == 5)
            want[3] += 3;
        EXPECT_EQ(command, want) << "mode " << c.mode << ", " << c.vertices << " vertices";
        std::vector<uint16_t> indices(immediate_batch.indices, immediate_batch.indices + immediate_batch.index_count);
        // Indices count from the start of the store, not from the primitive, so the 3 vertices in
        // front are taken off again.
        for (uint16_t& i : indices)
            i -= 3;
        EXPECT_EQ(indices, c.indices) << "mode " << c.mode << ", " << c.vertices << " vertices";
        qzglPlayQueue();
    }
}

TEST_F(VertexBatch, TrimmedVerticesAreOverwrittenByTheNextPrimitive)
{
    emit_primitive(GL_QUADS, 6, 0);
    emit_primitive(GL_POINTS, 1, 50);
    // The quads kept 4 of 6 vertices, so the point goes to slot 4, over the trimmed vertex with id
    // 4.
    EXPECT_EQ(immediate_batch.first, 4);
    EXPECT_EQ(immediate_batch.vertices[4].position[0], 50);
    qzglPlayQueue();
    ASSERT_EQ(rec.draws.size(), 2u);
    EXPECT_EQ(drawn_primitives({ rec.draws[1] }), (std::vector<primitive>{ { 50 } }));
}

TEST_F(VertexBatch, EmittersTakeTheCurrentColourAndTextureCoordinate)
{
    qzglBegin(GL_POINTS);
    immediate_batch.current_color[0] = 0.5f;
    immediate_batch.current_texcoord[1] = 0.25f;
    qzglVertex2f(1, 2);
    qzglVertex2fFront(3, 4);
    qzglEnd();
    const batch_vertex& a = immediate_batch.vertices[0];
    const batch_vertex& b = immediate_batch.vertices[1];
    // A 2D vertex gets z = 0 and w = 1, and the Front variant z = -1. Components the test did not
    // set are expected to be 1 for the colour, and 0, 0 and 1 for the texture coordinate.
    EXPECT_EQ(std::vector<float>(a.position, a.position + 4), (std::vector<float>{ 1, 2, 0, 1 }));
    EXPECT_EQ(std::vector<float>(b.position, b.position + 4), (std::vector<float>{ 3, 4, -1, 1 }));
    EXPECT_EQ(std::vector<float>(a.color, a.color + 4), (std::vector<float>{ 0.5f, 1, 1, 1 }));
    EXPECT_EQ(std::vector<float>(b.texcoord, b.texcoord + 4), (std::vector<float>{ 0, 0.25f, 0, 1 }));
}

TEST_F(VertexBatch, PlayUploadsOnceAndRestoresTheBindings)
{
    rec.vertex_array = 900;
    rec.array_buffer = 901;
    rec.element_buffer = 902;
    emit_primitive(GL_TRIANGLES, 3, 0);
    emit_primitive(GL_QUADS, 4, 3);
    qzglPlayQueue();
    auto data = rec.named("BufferData");
    ASSERT_EQ(data.size(), 2u);
    // Storage is sized for a full batch, 8192 vertices of 48 bytes here and 24576 two-byte indices
    // below, with no data. Just the used part follows in BufferSubData: 7 vertices and 6 indices.
    EXPECT_EQ(data[0].args, (std::vector<double>{ GL_ARRAY_BUFFER, 393216, 0, GL_DYNAMIC_DRAW }));
    EXPECT_EQ(data[1].args, (std::vector<double>{ GL_ELEMENT_ARRAY_BUFFER, 49152, 0, GL_DYNAMIC_DRAW }));
    auto sub = rec.named("BufferSubData");
    ASSERT_EQ(sub.size(), 2u);
    EXPECT_EQ(sub[0].args, (std::vector<double>{ GL_ARRAY_BUFFER, 0, 7 * 48 }));
    EXPECT_EQ(sub[1].args, (std::vector<double>{ GL_ELEMENT_ARRAY_BUFFER, 0, 6 * 2 }));
    auto range = rec.named("DrawRangeElements");
    ASSERT_EQ(range.size(), 1u);
    // The arguments are mode, lowest and highest vertex, index count, type and offset: the quad
    // sits in slots 3 to 6 behind the triangle.
    EXPECT_EQ(range[0].args, (std::vector<double>{ GL_TRIANGLES, 3, 6, 6, GL_UNSIGNED_SHORT, 0 }));
    EXPECT_EQ(rec.vertex_array, 900u);
    EXPECT_EQ(rec.array_buffer, 901u);
    EXPECT_EQ(rec.element_buffer, 902u);
    EXPECT_EQ(drawn_primitives(rec.draws),
              (std::vector<primitive>{ { 0, 1, 2 }, { 3, 4, 6 }, { 6, 4, 5 } }));

    // An empty batch uploads nothing and leaves the bindings alone.
    rec.clear();
    qzglPlayQueue();
    EXPECT_EQ(rec.calls.size(), 0u);
}

// Any primitive, however long and wherever it starts in the store, draws the
// same primitives as one ideal draw of all its vertices.
TEST_F(VertexBatch, LongPrimitivesDrawLikeOneDraw)
{
    std::mt19937 random(8);
    const GLenum modes[] = { GL_POINTS, GL_LINES, GL_LINE_LOOP, GL_LINE_STRIP, GL_TRIANGLES,
                             GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_QUADS, GL_QUAD_STRIP, GL_POLYGON };
    for (GLenum mode : modes) {
        for (int trial = 0; trial < 6; trial++) {
            int lead = trial == 0 ? 0 : static_cast<int>(random() % 9000);
            // Trials 0 to 2 aim at the edges of the 8192-vertex store: exactly 8192 with nothing
            // before it, then 8193 and 24577 (three stores plus one) behind a random lead. The
            // others are random, and a lead of up to 8999 can overfill the store by itself.
            int length = trial < 2 ? 8192 + trial : static_cast<int>(random() % 30000);
            if (trial == 2)
                length = 3 * 8192 + 1;
            rec.clear();
            // Earlier primitives take part of the store (and may fill it).
            emit_primitive(GL_POINTS, lead, 1000000);
            emit_primitive(mode, length, 0);
            qzglPlayQueue();
            std::vector<primitive> want = ideal_primitives(GL_POINTS, ids_from(1000000, lead));
            std::vector<primitive> tail = ideal_primitives(mode, ids_from(0, length));
            want.insert(want.end(), tail.begin(), tail.end());
            EXPECT_EQ(drawn_primitives(rec.draws), want)
                << "mode " << mode << ", " << lead << " vertices before, " << length << " vertices";
        }
    }
}

TEST_F(VertexBatch, TrianglesCutAtTheStoreKeepTheirLastTwoVertices)
{
    qzglBegin(GL_TRIANGLES);
    for (int i = 0; i < 8193; i++)
        qzglVertex3f(static_cast<float>(i), 0, 0);
    // The store filled at 8192: 2730 whole triangles were drawn, and the two
    // vertices left over lead the rest of the primitive.
    ASSERT_EQ(rec.draws.size(), 1u);
    EXPECT_EQ(rec.draws[0].vertices.size(), 8190u);
    EXPECT_EQ(immediate_batch.first, 0);
    // Vertices 8190 and 8191 were moved to the front and 8192 follows them.
    EXPECT_EQ(immediate_batch.count, 3);
    EXPECT_EQ(immediate_batch.vertices[0].position[0], 8190);
    qzglEnd();
}

TEST_F(VertexBatch, FullStoreDrawsEndedPrimitivesAndMovesTheOpenOne)
{
    // The two ended primitives take 8100 of 8192 slots, so the strip of 100 cannot fit in the 92
    // left. Drawing the ended ones makes room and the strip moves to slot 0 in one piece.
    emit_primitive(GL_LINES, 4000, 0);
    emit_primitive(GL_TRIANGLES, 4100, 10000);
    qzglBegin(GL_LINE_STRIP);
    for (int i = 0; i < 100; i++)
        qzglVertex3f(static_cast<float>(20000 + i), 0, 0);
    EXPECT_EQ(rec.draws.size(), 2u);
    EXPECT_EQ(immediate_batch.first, 0);
    EXPECT_EQ(immediate_batch.count, 100);
    EXPECT_EQ(immediate_batch.vertices[99].position[0], 20099);
    qzglEnd();
    qzglPlayQueue();
    ASSERT_EQ(rec.draws.size(), 3u);
    EXPECT_EQ(drawn_primitives({ rec.draws[2] }), ideal_primitives(GL_LINE_STRIP, ids_from(20000, 100)));
}

TEST_F(VertexBatch, LineLoopLongerThanTheStoreCloses)
{
    // While the loop is cut its pieces go out as strips, because a loop would close at the cut.
    // Vertex 8191 is repeated to draw the line to 8192, and vertex 0 is kept aside until qzglEnd
    // closes the loop.
    emit_primitive(GL_LINE_LOOP, 8200, 0);
    qzglPlayQueue();
    ASSERT_EQ(rec.draws.size(), 2u);
    EXPECT_EQ(rec.draws[0].mode, static_cast<GLenum>(GL_LINE_STRIP));
    EXPECT_EQ(rec.draws[0].vertices.size(), 8192u);
    ASSERT_EQ(rec.draws[1].vertices.size(), 10u); // 8191 .. 8199 and back to 0
    EXPECT_EQ(rec.draws[1].vertices.front().position[0], 8191);
    EXPECT_EQ(rec.draws[1].vertices.back().position[0], 0);
    EXPECT_EQ(immediate_batch.loop_pending, 0);
}

TEST_F(VertexBatch, BeginForgetsALoopVertexOfAnUnendedLoop)
{
    qzglBegin(GL_LINE_LOOP);
    for (int i = 0; i < 8195; i++)
        qzglVertex3f(static_cast<float>(i), 0, 0);
    // 8195 vertices are more than the store holds, so the loop has been cut and its first vertex
    // is waiting.
    ASSERT_EQ(immediate_batch.loop_pending, 1);
    emit_primitive(GL_LINE_STRIP, 3, 500); // the loop is abandoned without qzglEnd
    qzglPlayQueue();
    ASSERT_FALSE(rec.draws.empty());
    EXPECT_EQ(drawn_primitives({ rec.draws.back() }), ideal_primitives(GL_LINE_STRIP, ids_from(500, 3)));
}

TEST_F(VertexBatch, PlayInsideAPrimitiveDiscardsItsVertices)
{
    qzglBegin(GL_TRIANGLES);
    qzglVertex3f(1, 0, 0);
    qzglVertex3f(2, 0, 0);
    const float fog[3] = { 0, 0, 0 };
    qzglSetFogColor(fog); // plays the queue
    qzglVertex3f(3, 0, 0);
    qzglEnd();
    qzglPlayQueue();
    // The play dropped vertices 1 and 2, and vertex 3 alone makes no triangle.
    EXPECT_TRUE(drawn_primitives(rec.draws).empty());
}

// A primitive ended when the queue has no room for its draw must still draw
// its own vertices, not whatever a play left in the store.
TEST_F(VertexBatch, EndWithAFullQueueDrawsTheRightVertices)
{
    for (GLenum mode : { GL_TRIANGLES, GL_QUADS }) {
        // An array draw takes four words and an element draw five, so these counts cover, for both
        // modes, a queue too full for the draw and one with just enough room.
        for (uint32_t free_words : { 0u, 1u, 3u, 4u, 5u }) {
            rec.clear();
            emit_primitive(GL_POINTS, 5, 100);
            // qzglEnable takes two words and qzglLoadIdentity one, so the pairs fill the queue and
            // the single word settles an odd remainder.
            while (command_queue_free() > free_words + 1)
                qzglEnable(GL_BLEND);
            if (command_queue_free() > free_words)
                qzglLoadIdentity();
            ASSERT_EQ(command_queue_free(), free_words);
            emit_primitive(mode, 8, 0);
            emit_primitive(GL_POINTS, 2, 200);
            qzglPlayQueue();
            std::vector<primitive> want = ideal_primitives(GL_POINTS, ids_from(100, 5));
            std::vector<primitive> tail = ideal_primitives(mode, ids_from(0, 8));
            want.insert(want.end(), tail.begin(), tail.end());
            want.push_back({ 200 });
            want.push_back({ 201 });
            EXPECT_EQ(drawn_primitives(rec.draws), want) << "mode " << mode << ", " << free_words << " words free";
        }
    }
}

// The cut of a primitive that fills the store queues a draw too.
TEST_F(VertexBatch, CutWithAFullQueueDrawsTheRightVertices)
{
    rec.clear();
    qzglBegin(GL_TRIANGLE_FAN);
    for (int i = 0; i < 8192; i++)
        qzglVertex3f(static_cast<float>(i), 0, 0);
    // The store is now full and the loop leaves at most two words free, less than a draw needs, so
    // the next vertex forces a cut whose draw does not fit.
    while (command_queue_free() > 2)
        qzglEnable(GL_BLEND);
    for (int i = 8192; i < 8300; i++)
        qzglVertex3f(static_cast<float>(i), 0, 0);
    qzglEnd();
    qzglPlayQueue();
    // For the fan to stay whole, the piece after the cut must start with vertex 0 and vertex 8191;
    // without them the triangle 0, 8191, 8192 would be lost.
    EXPECT_EQ(drawn_primitives(rec.draws), ideal_primitives(GL_TRIANGLE_FAN, ids_from(0, 8300)));
}

} // namespace

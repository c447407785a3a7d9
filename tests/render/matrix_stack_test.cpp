/*
 * Calls the qzgl matrix functions, plays the command queue and compares the resulting matrices and
 * the GL calls caught by a recorder. The functions only queue their work, so the tests call
 * qzglPlayQueue before they read the shared matrices state. That state numbers its stacks 0 for
 * modelview, 1 for projection and 2 + unit for textures, and bit n of dirty_mask belongs to stack
 * n. The two tests of refused calls report through exit codes and a captured log.
 */
#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/matrix_stack.h"
#include "render/shader_programs.h"
#include "tests/render/gl_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// SetUp starts the layer anew on this test's recorder, and TearDown plays whatever is still queued
// while that recorder exists.
class MatrixStacks : public ::testing::Test {
protected:
    gl_recorder rec;
    void SetUp() override { start_recorded_layer(rec); }
    void TearDown() override { qzglPlayQueue(); }
};

// Compares all 16 elements and goes on after a mismatch, so one run shows the full set of wrong
// elements by index.
void expect_matrix(const float* got, const std::vector<float>& want, float tolerance = 1e-6f)
{
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(got[i], want[i], tolerance) << "element " << i;
}

// M x (x, y, z, 1) for a column-major M.
std::vector<float> transform(const float* m, float x, float y, float z)
{
    std::vector<float> out(4);
    // Element (row, column) is m[4 * column + row], which puts the translation in m[12] to m[14].
    for (int row = 0; row < 4; row++)
        out[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
    return out;
}

TEST_F(MatrixStacks, TranslateThenScaleAppliesTheScaleFirst)
{
    qzglLoadIdentity();
    qzglTranslatef(1, 2, 3);
    qzglScalef(2, 3, 4);
    qzglPlayQueue();
    // Each call multiplies on the right, giving T x S. The translation 1, 2, 3 therefore stays
    // unscaled in the last column; the other order would give 2, 6, 12.
    expect_matrix(current_matrix(), { 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1 });
    // (1, 1, 1) is scaled to (2, 3, 4) and then moved by (1, 2, 3).
    EXPECT_EQ(transform(current_matrix(), 1, 1, 1), (std::vector<float>{ 3, 5, 7, 1 }));
}

TEST_F(MatrixStacks, RotateNormalisesTheAxisAndTurnsCounterClockwise)
{
    qzglLoadIdentity();
    // The axis has length 5 on purpose: used without normalising, it would not give a pure
    // rotation.
    qzglRotatef(90, 0, 0, 5);
    qzglPlayQueue();
    auto p = transform(current_matrix(), 1, 0, 0);
    EXPECT_NEAR(p[0], 0, 1e-6);
    EXPECT_NEAR(p[1], 1, 1e-6);
    EXPECT_NEAR(p[2], 0, 1e-6);

    // 120 degrees about (1, 1, 1) cycles the axes: x -> y -> z.
    qzglLoadIdentity();
    qzglRotatef(120, 1, 1, 1);
    qzglPlayQueue();
    // Each group of four is the image of one axis: x goes to (0, 1, 0), y to (0, 0, 1) and z to
    // (1, 0, 0).
    expect_matrix(current_matrix(), { 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1 }, 1e-6f);
}

TEST_F(MatrixStacks, FrustumAndOrthoMatchTheFixedFunctionMatrices)
{
    qzglMatrixMode(GL_PROJECTION);
    qzglLoadIdentity();
    qzglFrustum(-1, 1, -0.5, 0.5, 1, 3);
    qzglPlayQueue();
    // With near 1 and far 3 the depth terms are -(3 + 1) / (3 - 1) = -2 and -2 * 3 * 1 / (3 - 1) =
    // -3. The scales are 2 * 1 / 2 = 1 and 2 * 1 / 1 = 2.
    expect_matrix(top_matrix(1), { 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0 });

    qzglLoadIdentity();
    qzglFrustum(0, 2, 0, 4, 2, 10); // off-centre: (r + l) / (r - l) = 1, (t + b) / (t - b) = 1
    qzglPlayQueue();
    // Near 2 and far 10 give -12 / 8 = -1.5 and -40 / 8 = -5. The off-centre terms sit in the
    // third column, where they are multiplied by z.
    expect_matrix(top_matrix(1), { 2, 0, 0, 0, 0, 1, 0, 0, 1, 1, -1.5f, -1, 0, 0, -5, 0 });

    qzglLoadIdentity();
    // Bottom is 480 and top is 0, so y grows downwards: the y scale is negative and the point (0,
    // 0) lands at (-1, 1).
    qzglOrtho(0, 640, 480, 0, -1, 1);
    qzglPlayQueue();
    expect_matrix(top_matrix(1), { 2.0f / 640, 0, 0, 0, 0, -2.0f / 480, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1 });
    EXPECT_EQ(matrices.current_stack, 1);
    // The projection calls must leave the modelview stack as it was.
    expect_matrix(top_matrix(0), { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 });
}

TEST_F(MatrixStacks, LoadAndMultMatrixUseColumnMajorOrder)
{
    const float translate[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1 };
    const float scale[16] = { 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1 };
    qzglLoadMatrixf(translate);
    qzglMultMatrixf(scale);
    qzglPlayQueue();
    // The scale is applied first: 1 * 2 + 5 = 7. The opposite order would give (1 + 5) * 2 = 12.
    EXPECT_EQ(transform(current_matrix(), 1, 1, 1), (std::vector<float>{ 7, 8, 9, 1 }));
    // The 16 matrix elements leave one unit of the length for the command itself.
    EXPECT_EQ(command_length(op_load_matrix), 17u);
}

TEST_F(MatrixStacks, PushTranslatePopRestoresAndMarksDirty)
{
    // Starts from a matrix other than the identity, so that a pop which merely reset the matrix
    // would fail.
    qzglTranslatef(1, 1, 1);
    qzglPlayQueue();
    float before[16];
    memcpy(before, current_matrix(), sizeof before);
    // The translation above has marked the stack dirty; clearing the mask lets the next check see
    // the push alone.
    matrices.dirty_mask = 0;
    qzglPushMatrix();
    qzglPlayQueue();
    EXPECT_EQ(matrices.dirty_mask, 0u) << "a push changes no matrix";
    qzglTranslatef(4, 5, 6);
    qzglPopMatrix();
    qzglPlayQueue();
    EXPECT_EQ(matrices.depths[0], 0);
    // An exact comparison works because a pop brings back the saved matrix and does not undo the
    // translation by arithmetic.
    EXPECT_EQ(memcmp(current_matrix(), before, sizeof before), 0);
    EXPECT_EQ(matrices.dirty_mask, 1u);
}

TEST_F(MatrixStacks, OverflowAndUnderflowChangeNothingAndAreLogged)
{
    int code = -1;
    // The body ends in exit, and its status arrives in code: 3 for a wrong overflow, 4 for a wrong
    // underflow, 0 when both hold. The starting value -1 is none of these.
    std::string log = log_of([] {
        // Thirty-one pushes reach the greatest depth, 31, which makes 32 matrices with the bottom
        // one.
        for (int i = 0; i < 31; i++)
            qzglPushMatrix();
        qzglTranslatef(1, 2, 3);
        qzglPlayQueue();
        float top[16];
        memcpy(top, current_matrix(), sizeof top);
        // The push too many: both the depth and the translated top matrix must stay as they were.
        qzglPushMatrix();
        qzglPlayQueue();
        if (matrices.depths[0] != 31 || memcmp(top, current_matrix(), sizeof top) != 0)
            exit(3);
        for (int i = 0; i < 31; i++)
            qzglPopMatrix();
        qzglPlayQueue();
        // Cleared so that the pop on the empty stack can be seen not to mark anything.
        matrices.dirty_mask = 0;
        qzglPopMatrix();
        qzglPlayQueue();
        if (matrices.depths[0] != 0 || matrices.dirty_mask != 0)
            exit(4);
        exit(0);
    }, &code);
    EXPECT_EQ(code, 0);
    // Exactly one line for each refused call, so the 31 valid pushes and 31 valid pops log
    // nothing.
    EXPECT_EQ(log, "Error: qzglPushMatrix overflowed\nError: qzglPopMatrix with empty stack\n");
}

TEST_F(MatrixStacks, TextureStackFollowsTheActiveUnitOnlyInTextureMode)
{
    qzglActiveTexture(GL_TEXTURE0 + 2);
    qzglMatrixMode(GL_TEXTURE);
    qzglPlayQueue();
    EXPECT_EQ(matrices.current_stack, 4);
    // In texture mode a change of unit also changes the current stack, from 2 + 2 to 2 + 1.
    qzglActiveTexture(GL_TEXTURE0 + 1);
    qzglPlayQueue();
    EXPECT_EQ(matrices.current_stack, 3);
    qzglMatrixMode(GL_MODELVIEW);
    // In modelview mode the unit is only remembered. It takes effect when texture mode is chosen
    // again below, giving stack 2 + 5 = 7.
    qzglActiveTexture(GL_TEXTURE0 + 5);
    qzglPlayQueue();
    EXPECT_EQ(matrices.current_stack, 0);
    EXPECT_EQ(matrices.active_unit, 5);
    qzglMatrixMode(GL_TEXTURE);
    qzglScalef(2, 2, 2);
    qzglPlayQueue();
    EXPECT_EQ(matrices.current_stack, 7);
    EXPECT_EQ(top_matrix(7)[0], 2);
    EXPECT_EQ(matrices.dirty_mask & (1u << 7), 1u << 7);

    qzglMatrixMode(GL_PROJECTION);
    qzglMatrixMode(0x1234); // not a matrix mode: ignored
    qzglPlayQueue();
    EXPECT_EQ(matrices.current_stack, 1);
}

TEST_F(MatrixStacks, ActiveTextureOutOfRangeStillCallsGlButChangesNothing)
{
    int code = -1;
    std::string log = log_of(
        [&] {
            qzglActiveTexture(GL_TEXTURE0 + 3);
            qzglMatrixMode(GL_TEXTURE);
            // The units run from 0 to 7, so 8 is the first one out of range.
            qzglActiveTexture(GL_TEXTURE0 + 8);
            qzglPlayQueue();
            auto calls = recorder().named("ActiveTexture");
            // The size is tested first, so calls[1] is read only when it exists.
            bool called = calls.size() == 2 && calls[1].args[0] == GL_TEXTURE0 + 8;
            // Unit 3 and its stack 2 + 3 = 5 must survive the refused call, although GL itself did
            // receive it.
            exit(called && matrices.active_unit == 3 && matrices.current_stack == 5 ? 0 : 5);
        },
        &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(log, "Error: glActiveTexture out of range\n");
}

TEST_F(MatrixStacks, DrawSendsDirtyMatricesToTheCurrentProgramOnly)
{
    // The unlit program lacks u_texture3; every other uniform is found.
    rec.uniform_location = [](GLuint, const std::string& name) { return name == "u_texture3" ? -1 : 40; };
    // SetUp has already started the layer with the former lookup, so it is started again with the
    // new one.
    start_recorded_layer(rec);
    qzglUseProgram(slot_unlit);
    qzglDrawArrays(GL_TRIANGLES, 0, 3);
    // Ten matrices are dirty at first: modelview, projection and eight texture units. All ten
    // locations are asked for and the nine that exist are sent.
    EXPECT_EQ(rec.count("UniformMatrix4fv"), 9u);
    EXPECT_EQ(rec.count("GetUniformLocation"), 10u);
    // The bit of the missing uniform is cleared too; otherwise every later draw would come back to
    // it.
    EXPECT_EQ(matrices.dirty_mask, 0u);

    // Empties the recording but not the locations the layer has found, which the zero count of
    // lookups below depends on.
    rec.clear();
    qzglMatrixMode(GL_TEXTURE);
    qzglActiveTexture(GL_TEXTURE0 + 1);
    qzglTranslatef(1, 0, 0);
    qzglActiveTexture(GL_TEXTURE0 + 3);
    qzglTranslatef(1, 0, 0);
    qzglDrawArrays(GL_TRIANGLES, 0, 3);
    // u_texture1 is sent; u_texture3 was found missing once and is not asked again.
    ASSERT_EQ(rec.count("UniformMatrix4fv"), 1u);
    // Element 12 is the x translation, so the matrix sent is the changed one.
    EXPECT_EQ(rec.named("UniformMatrix4fv")[0].values[12], 1);
    EXPECT_EQ(rec.count("GetUniformLocation"), 0u);
    EXPECT_EQ(matrices.dirty_mask, 0u);
}

} // namespace

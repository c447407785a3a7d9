/*
 * Drives the qzgl layer against a recorder and checks which calls only wait as words in the
 * command queue and which play it at once. Tests read the waiting words through queued() or the
 * queue counters, and the calls that got through from rec.calls. The queue is shared by the whole
 * process, so the fixture plays what is left after each test. Cases that end the process run in a
 * subprocess and are judged by exit code and output.
 */
#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/shader_programs.h"
#include "tests/render/gl_recorder.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class CommandQueue : public ::testing::Test {
protected:
    gl_recorder rec;
    void SetUp() override { start_recorded_layer(rec); }
    // rec is destroyed after TearDown, so leftover commands must run here while the recorder still
    // exists.
    void TearDown() override { qzglPlayQueue(); }
};

// Float operands are queued as their bit pattern, not converted to an integer: bits(1) is
// 0x3f800000. memcpy reads the pattern without breaking the aliasing rules.
uint32_t bits(float f)
{
    uint32_t w;
    memcpy(&w, &f, sizeof w);
    return w;
}

std::vector<uint32_t> queued()
{
    return std::vector<uint32_t>(command_queue_contents(), command_queue_contents() + command_queue_used());
}

TEST_F(CommandQueue, AppendersWriteOpcodeAndOperands)
{
    qzglActiveTexture(GL_TEXTURE0 + 1);
    qzglBindTexture(GL_TEXTURE_2D, 77);
    qzglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    qzglDepthFunc(GL_LEQUAL);
    qzglDepthMask(GL_FALSE);
    qzglDisable(GL_BLEND);
    qzglEnable(GL_DEPTH_TEST);
    qzglFrustum(-1, 1, -2, 2, 0.5, 100);
    qzglLoadIdentity();
    qzglMatrixMode(GL_PROJECTION);
    qzglPopMatrix();
    qzglPushMatrix();
    qzglRotatef(30, 0, 1, 0);
    qzglScalef(1, 2, 3);
    qzglTranslatef(4, 5, 6);
    // Opcodes are written as numbers, so renumbering one fails here. Each entry is an opcode
    // followed by its operands; Frustum takes seven words, its six bounds stored as 32-bit floats.
    std::vector<uint32_t> want = {
        1, GL_TEXTURE0 + 1, 2, GL_TEXTURE_2D, 77, 3, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 4, GL_LEQUAL,
        5, 0, 6, GL_BLEND, 9, GL_DEPTH_TEST,
        10, bits(-1), bits(1), bits(-2), bits(2), bits(0.5f), bits(100),
        12, 13, GL_PROJECTION, 16, 17, 18, bits(30), bits(0), bits(1), bits(0),
        19, bits(1), bits(2), bits(3), 20, bits(4), bits(5), bits(6),
    };
    EXPECT_EQ(queued(), want);
    EXPECT_EQ(rec.calls.size(), 0u) << "nothing reaches GL before a play";
}

TEST_F(CommandQueue, PlayRunsCommandsInOrderAndEmptiesTheQueue)
{
    qzglEnable(GL_BLEND);
    qzglBindTexture(GL_TEXTURE_2D, 5);
    const uint32_t flag = 0x101; // only the low byte is the flag
    // Appended by hand so that the operand word can hold more than one byte.
    append_command(op_depth_mask, &flag, 1);
    // Clear is not queued: it plays the three waiting commands and then runs itself, as the fourth
    // call.
    qzglClear(GL_COLOR_BUFFER_BIT);
    ASSERT_EQ(rec.calls.size(), 4u);
    EXPECT_EQ(rec.calls[0].name, "Enable");
    EXPECT_EQ(rec.calls[1].name, "BindTexture");
    EXPECT_EQ(rec.calls[1].args, (std::vector<double>{ GL_TEXTURE_2D, 5 }));
    EXPECT_EQ(rec.calls[2].name, "DepthMask");
    EXPECT_EQ(rec.calls[2].args[0], 1);
    EXPECT_EQ(rec.calls[3].name, "Clear");
    EXPECT_EQ(command_queue_used(), 0u);
}

TEST_F(CommandQueue, CommandThatDoesNotFitPlaysTheQueueFirst)
{
    // Fill the queue with Enables until exactly 16 words are free.
    uint32_t enables = (command_queue_words - 16) / 2;
    // An Enable takes two words, its opcode and the capability.
    for (uint32_t i = 0; i < enables; i++)
        qzglEnable(GL_BLEND);
    ASSERT_EQ(command_queue_free(), 16u);
    qzglLoadIdentity(); // fits: 15 left
    qzglDepthFunc(GL_LESS); // fits: 13 left
    EXPECT_EQ(rec.calls.size(), 0u);

    const float m[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    // Only 13 words are free, so the waiting commands run first and the matrix then starts at word
    // 0.
    qzglMultMatrixf(m); // 17 words: no room
    EXPECT_EQ(rec.count("Enable"), enables);
    EXPECT_EQ(rec.count("DepthFunc"), 1u);
    ASSERT_EQ(command_queue_used(), 17u);
    EXPECT_EQ(command_queue_contents()[0], op_mult_matrix);

    // A command that fills the queue exactly does not play it.
    rec.clear();
    // With the records cleared first, this play runs just the waiting matrix. Any Enable counted
    // later would mean the queue was played too early.
    qzglPlayQueue();
    // The queue size is even, so the division drops a half: the Enables leave 18 words free, and
    // the matrix takes 17 of them.
    for (uint32_t i = 0; i < (command_queue_words - 17) / 2; i++)
        qzglEnable(GL_BLEND);
    qzglMultMatrixf(m);
    EXPECT_EQ(command_queue_free(), 1u);
    EXPECT_EQ(rec.count("Enable"), 0u);
}

TEST_F(CommandQueue, InvalidOpcodeEndsTheProcess)
{
    // 20, the opcode of Translate, is the highest in the list above; 0 and 21 lie just outside
    // that range.
    for (uint32_t opcode : { 0u, 21u, 0xffffffffu }) {
        subprocess_result result = run_in_subprocess([&] {
            append_command(opcode, nullptr, 0);
            qzglPlayQueue();
            // Reached only if the play returns, so exit code 0 would mean the opcode was accepted.
            return 0;
        });
        EXPECT_EQ(result.exit_code, 1) << opcode;
        EXPECT_NE(result.output.find("Invalid GL command queued\n"), std::string::npos) << result.output;
    }
}

TEST_F(CommandQueue, DrawingWithoutAProgramEndsTheProcess)
{
    subprocess_result result = run_in_subprocess([] {
        qzglDrawArrays(GL_TRIANGLES, 0, 3);
        return 0;
    });
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.output, "Error: Fixed shader used\n");

    int code = -1;
    std::string log = log_of([] { qzglDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr); }, &code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(log, "Error: Fixed shader used\n");
}

TEST_F(CommandQueue, DirectCallsPlayTheQueueAndPassTheirArguments)
{
    qzglEnable(GL_BLEND);
    GLuint names[2] = {};
    qzglGenTextures(2, names);
    EXPECT_NE(names[0], 0u);
    EXPECT_NE(names[0], names[1]);
    EXPECT_EQ(qzglCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    qzglViewport(1, 2, 300, 400);
    qzglClearColor(0.25f, 0.5f, 0.75f, 1);
    // The queued Enable comes first, played by GenTextures before its own call. The framebuffer
    // check is third, which puts Viewport at index 3 and ClearColor at 4.
    ASSERT_EQ(rec.calls.size(), 5u);
    EXPECT_EQ(rec.calls[0].name, "Enable");
    EXPECT_EQ(rec.calls[3].args, (std::vector<double>{ 1, 2, 300, 400 }));
    // These fractions are exact in binary, so floats and doubles compare equal.
    EXPECT_EQ(rec.calls[4].args, (std::vector<double>{ 0.25, 0.5, 0.75, 1 }));
}

} // namespace

/*
 * Checks how the GL layer starts: reading the version string, filling the table of entry points
 * and setting up the first state. The version cases are pure parsing, while the loading tests pass
 * a lookup function of their own and read what it was asked for. The last test installs a
 * gl_recorder and reads the calls that start_gl_layer made. The gl table, gl_info, immediate_batch
 * and matrices are globals that outlive a test, so a test sets the fields it depends on before it
 * starts the layer.
 */
#include "render/gl_dispatch.h"
#include "render/gl_init.h"
#include "render/matrix_stack.h"
#include "render/vertex_batch.h"
#include "tests/render/gl_recorder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(GlVersion, ReadsDesktopAndEsVersionStrings)
{
    // The rows pin the lowest accepted versions from both sides: desktop 3.1 passes and 3.0 fails,
    // ES 3.2 passes and 3.0 fails. Text that doesn't parse, including "OpenGL ES-CM 1.1", an empty
    // string and null, must give 0.0 without the ES mark, which counts as too old.
    struct { const char* text; int major, minor, es, too_old; } cases[] = {
        { "OpenGL ES 3.2 Mesa 22.3.6", 3, 2, 1, 0 },
        { "OpenGL ES 3.0 Mesa", 3, 0, 1, 1 },
        { "4.6.0 NVIDIA 535.1", 4, 6, 0, 0 },
        { "4.5 (Core Profile) Mesa 22.3.6", 4, 5, 0, 0 },
        { "3.1 Mesa", 3, 1, 0, 0 },
        { "3.0 Mesa", 3, 0, 0, 1 },
        { "2.1 Mesa", 2, 1, 0, 1 },
        { "OpenGL ES-CM 1.1", 0, 0, 0, 1 },
        { "garbage", 0, 0, 0, 1 },
        { "", 0, 0, 0, 1 },
        { nullptr, 0, 0, 0, 1 },
    };
    for (const auto& c : cases) {
        gl_info_record info{};
        parse_gl_version(c.text, &info.major, &info.minor, &info.es);
        const char* label = c.text ? c.text : "(null)";
        EXPECT_EQ(info.major, c.major) << label;
        EXPECT_EQ(info.minor, c.minor) << label;
        EXPECT_EQ(info.es, c.es) << label;
        EXPECT_EQ(gl_version_too_old(info), c.too_old) << label;
    }
}

TEST(GlEntryPoints, MissingEntryPointsAreNamedAndFailTheLoad)
{
    // Starts at -1 so that the check for 0 passes only if log_of stored the child's exit code.
    int code = -1;
    std::string log = log_of(
        [] {
            // Returning the context as the address gives a non-null result for the other names,
            // and shows that the loader hands its context through to the lookup.
            auto lookup = [](void* context, const char* name) -> void* {
                if (!strcmp(name, "glGenerateMipmap") || !strcmp(name, "glViewport"))
                    return nullptr;
                return context;
            };
            static int anything;
            int ok = load_gl_entry_points(lookup, &anything);
            // The load must report failure and still fill the rest of the table, so a gap doesn't
            // stop it at the first missing name. Exit code 9 tells the parent that one of the two
            // conditions didn't hold.
            exit(ok == 0 && gl.DrawArrays != nullptr ? 0 : 9);
        },
        &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(log, "Error: Missing GL entry point glGenerateMipmap\nError: Missing GL entry point glViewport\n");
}

TEST(GlEntryPoints, EveryEntryPointIsLookedUpByItsGlName)
{
    // Static, so the lambda can use it without a capture and still convert to a plain function
    // pointer. It is cleared because a repeated run in the same process would find the old names.
    static std::vector<std::string> names;
    names.clear();
    auto lookup = [](void*, const char* name) -> void* {
        names.push_back(name);
        return reinterpret_cast<void*>(&names);
    };
    // This fills the process's own gl table with the address of a vector, which can't be called. A
    // later test has to install a recorder or load real entries before it makes a GL call.
    EXPECT_EQ(load_gl_entry_points(lookup, nullptr), 1);
    ASSERT_EQ(names.size(), 73u); // 47 entry points of GL 3 and later and 26 of GL 1.1
    EXPECT_EQ(names.front(), "glDrawRangeElements");
    EXPECT_EQ(names[45], "glDepthRangef");
    EXPECT_EQ(names[46], "glVertexAttribPointer");
    EXPECT_EQ(names.back(), "glViewport");
}

TEST(GlStart, FillsInfoMakesDefaultTexturesAndResetsTheStacks)
{
    gl_recorder rec;
    rec.vendor = nullptr;
    install_recorder(rec);
    // Zero makes start_gl_layer create the batch's objects; the odd stack values below make the
    // reset visible.
    immediate_batch.buffers_created = 0;
    matrices.depths[1] = 5;
    matrices.current_stack = 3;
    start_gl_layer();
    EXPECT_STREQ(gl_info.vendor, "NULL");
    EXPECT_STREQ(gl_info.renderer, "Test renderer");
    EXPECT_STREQ(gl_info.extensions, "NULL");
    EXPECT_EQ(gl_info.major, 4);
    EXPECT_EQ(gl_info.minor, 5);
    EXPECT_EQ(immediate_batch.buffers_created, 1);
    EXPECT_EQ(matrices.depths[1], 0);
    EXPECT_EQ(matrices.current_stack, 0);

    // Three 1 x 1 RGB textures, repeating, with the texels they are named for.
    auto images = rec.named("TexImage2D");
    ASSERT_EQ(images.size(), 3u);
    // The last argument is the address of the texels, which differs from run to run, so the
    // comparison leaves it out.
    for (const gl_call& c : images)
        EXPECT_EQ(std::vector<double>(c.args.begin(), c.args.end() - 1),
                  (std::vector<double>{ GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE }));
    EXPECT_NE(white_texture, black_texture);
    EXPECT_NE(black_texture, flat_normal_texture);
    // Three textures with two wrap directions each make six calls.
    EXPECT_EQ(rec.count("TexParameteri"), 6u);
    for (const gl_call& c : rec.named("TexParameteri"))
        EXPECT_EQ(c.args[2], GL_REPEAT);
    auto stores = rec.named("PixelStorei");
    ASSERT_EQ(stores.size(), 2u);
    EXPECT_EQ(stores[0].args, (std::vector<double>{ GL_UNPACK_ALIGNMENT, 1 }));
    EXPECT_EQ(stores[1].args, (std::vector<double>{ GL_PACK_ALIGNMENT, 1 }));

    // The batch's vertex array reads position, texture coordinate and colour
    // from one 48-byte vertex.
    std::vector<std::vector<double>> pointers;
    // Each attribute is four floats, 16 bytes, so the offsets are 0, 16 and 32 and the stride is 3
    // * 16 = 48.
    for (const gl_call& c : rec.named("VertexAttribPointer"))
        pointers.push_back(c.args);
    EXPECT_EQ(pointers, (std::vector<std::vector<double>>{ { 0, 4, GL_FLOAT, 0, 48, 0 },
                                                           { 8, 4, GL_FLOAT, 0, 48, 16 },
                                                           { 3, 4, GL_FLOAT, 0, 48, 32 } }));

    // Before GL 3 the batch's objects wait for the first qzglBegin.
    rec.version = "2.1 Mesa";
    // The recorder is still installed and reads its version field on each GetString call, so
    // changing the field is enough for the second start.
    immediate_batch.buffers_created = 0;
    start_gl_layer();
    EXPECT_EQ(immediate_batch.buffers_created, 0);
}

} // namespace

// Reading ".wq" files: the three header forms, truncated and malformed parts,
// bone weights, tangents, bad and degenerate triangles, the upload, the
// cache with its generations, and the POV-Ray text.
#include "render/model.h"
#include "render/model_lod_files.h"

#include "core/alloc.h"
#include "core/console.h"
#include "core/file_index.h"
#include "core/vfs_stream.h"
#include "render/command_queue.h"
#include "tests/render/gl_recorder.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <zlib.h>

namespace {

// The folder is created on the first call and the static keeps it, so the tests in one process
// share it. A fixture written again under the same name replaces the earlier one.
std::string folder()
{
    static const std::string path = make_temp_folder();
    return path;
}

std::string write_fixture(const std::string& name, const std::string& text)
{
    std::string path = folder() + "/" + name;
    // Binary mode keeps the bytes exactly as given, because the truncated cases depend on where
    // the text stops.
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return path;
}

// Reads without GL.
model* read_text(const std::string& text)
{
    // Every call overwrites the same fixture file. That is fine because the stream is closed
    // before the model is returned, so a model in hand no longer depends on the file.
    std::string path = write_fixture("fixture.wq", text);
    vfs_file* stream = open_model_stream(path.c_str());
    EXPECT_NE(stream, nullptr);
    // The name passed here, not the path, is what ends up in m->name and in the bone warning. The
    // result is null when the read fails; otherwise the caller frees it with free_model.
    model* m = read_model_stream(stream, "fixture.wq");
    close_model_stream(stream);
    return m;
}

// Follows next_part, the parts of one model, and not next_lod, the coarser versions. A null model
// counts as 0 parts.
int part_count(const model* m)
{
    int n = 0;
    for (const mesh_part* p = m; p; p = p->next_part)
        n++;
    return n;
}

// One triangle in the z = 0 plane with u along x and v along y.
const char triangle_vertices[] = "0 0 0  0 0 1  0 0\n"
                                 "1 0 0  0 0 1  1 0\n"
                                 "0 1 0  0 0 1  0 1\n";

// One input text and what its read must give. Cases that succeed all have 3 vertices and 1
// triangle in their first part, so the loop can check those counts without storing them here.
struct header_case {
    const char* label;
    std::string text;
    int parts; // 0: the read fails
    int bones;
};

TEST(ModelFile, HeaderForms)
{
    // The part line holds shininess, reflectivity, three colour values, the vertex count and the
    // triangle count. Each vertex is then eight numbers: position, normal, u and v. The headerless
    // form has just the two counts in place of this line.
    const std::string part = std::string("32 1 1 1 1 3 1\n") + triangle_vertices + "0 1 2\n";
    // With bones, each vertex line goes on after u and v with one weight per bone of the header,
    // here two. The third vertex splits evenly, 0.5 and 0.5.
    const std::string bone_part =
        "32 1 1 1 1 3 1\n0 0 0 0 0 1 0 0 1 0\n1 0 0 0 0 1 1 0 0 1\n0 1 0 0 0 1 0 1 0.5 0.5\n0 1 2\n";
    // A failure in the first part fails the whole read, while a failure in a later part keeps the
    // parts already read: "second part truncated" still gives 1. The huge count would need 24
    // billion bytes for positions alone at 12 bytes each, more than a 32-bit size can hold.
    const header_case cases[] = {
        { "headerless", std::string("3 1\n") + triangle_vertices + "0 1 2\n", 1, 0 },
        { "version 1", "WQ1\n" + part, 1, 0 },
        { "version 1, two parts", "WQ1\n" + part + part, 2, 0 },
        { "version 2 with bones", "WQ2 2 skeleton\n" + bone_part, 1, 2 },
        { "version 2, no bones", "WQ2 0 none\n" + part, 1, 0 },
        { "version 3", "WQ3\n" + part, 0, 0 },
        { "version 2 without the bone line", "WQ2\n", 0, 0 },
        { "33 bones", "WQ2 33 big\n" + part, 0, 0 },
        { "negative bones", "WQ2 -1 bad\n" + part, 0, 0 },
        { "W without Q", "WX1\n" + part, 0, 0 },
        { "empty file", "", 0, 0 },
        { "first part truncated", "WQ1\n32 1 1 1 1 3 1\n0 0 0 0 0 1 0 0\n", 0, 0 },
        { "second part truncated", "WQ1\n" + part + "32 1 1 1 1 3 1\n0 0 0\n", 1, 0 },
        { "bone weights missing", "WQ2 2 s\n32 1 1 1 1 1 0\n0 0 0 0 0 1 0 0 1\n", 0, 0 },
        { "huge vertex count", "WQ1\n32 1 1 1 1 2000000000 1\n", 0, 0 },
        { "negative triangle count", "WQ1\n32 1 1 1 1 3 -1\n", 0, 0 },
        { "headerless truncated", "3 1\n0 0 0", 0, 0 },
    };
    for (const header_case& c : cases) {
        SCOPED_TRACE(c.label);
        model* m = read_text(c.text);
        // A failed read returns null, so there is nothing to free before the next case.
        if (c.parts == 0) {
            EXPECT_EQ(m, nullptr);
            continue;
        }
        // A fatal check, because the lines below dereference m. It leaves the whole test, so later
        // cases do not run after it fails.
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(part_count(m), c.parts);
        EXPECT_EQ(m->bone_count, c.bones);
        EXPECT_EQ(m->vertex_count, 3);
        EXPECT_EQ(m->triangle_count, 1);
        EXPECT_STREQ(m->name, "fixture.wq");
        free_model(m);
    }
}

TEST(ModelFile, PartFieldsAndLayout)
{
    // Two parts that differ in the sign of the shininess. Both give 0.5 as reflectivity, so the
    // checks below show what the sign alone changes.
    model* m = read_text("WQ1\n-1 0.5 0.2 0.4 0.6 3 1\n0 0 0 0 0 1 0.25 0.75\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n"
                         "0 1 2\n"
                         "8 0.5 1 1 1 3 1\n" +
                         std::string(triangle_vertices) + "0 1 2\n");
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->shininess, -1);
    EXPECT_FLOAT_EQ(m->reflectivity, 0.5f) << "kept for a negative shininess";
    EXPECT_FLOAT_EQ(m->colour[1], 0.4f);
    EXPECT_FLOAT_EQ(m->texcoords[0], 0.25f);
    // The file has v = 0.75 for this vertex, so 1 - 0.75 = 0.25 is stored. It equals u by
    // coincidence of the numbers chosen.
    EXPECT_FLOAT_EQ(m->texcoords[1], 0.25f) << "v is stored as 1 - v";
    EXPECT_EQ(m->reflective, 1);
    ASSERT_NE(m->next_part, nullptr);
    // The file says 0.5 here too, but the positive shininess 8 makes the reader store 1 in its
    // place.
    EXPECT_FLOAT_EQ(m->next_part->reflectivity, 1) << "1 for a positive shininess";
    EXPECT_EQ(m->next_part->reflective, 0);
    // One block: positions, normals, tangents, texcoords, triangles, name.
    auto* base = reinterpret_cast<unsigned char*>(m->positions);
    // Offsets are in bytes for 3 vertices without bones. Positions, normals and tangents take 3 x
    // 12 = 36 each, texture coordinates 3 x 8 = 24, and the one triangle 3 x 4 = 12, which puts
    // the name at 144. The upload relies on this order, since it sends the vertex arrays as one
    // run starting at positions.
    EXPECT_EQ(reinterpret_cast<unsigned char*>(m->normals) - base, 36);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(m->tangents) - base, 72);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(m->texcoords) - base, 108);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(m->triangles) - base, 132);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(m->name) - base, 144);
    free_model(m);

    // The first part's flag covers a reflective part later in the chain.
    m = read_text("WQ1\n8 1 1 1 1 3 1\n" + std::string(triangle_vertices) + "0 1 2\n-1 1 1 1 1 3 1\n" +
                  triangle_vertices + "0 1 2\n");
    ASSERT_NE(m, nullptr);
    // The first part has shininess 8, which by itself gives 0 as the second part above showed. The
    // 1 comes from the part after it, so a caller can ask the head of the chain alone.
    EXPECT_EQ(m->reflective, 1);
    free_model(m);
}

TEST(ModelFile, BoneWeightsKeepTheFourStrongestAndWarnOncePerPart)
{
    // Five bones: 0.5, 0.4, 0.3, 0.2, 0.1; two vertices that both overflow.
    const char* vertex = "0 0 0 0 0 1 0 0 0.5 0.4 0.3 0.2 0.1\n";
    // Three vertices and no triangles, which is a valid part. The third vertex has five zero
    // weights; with four slots per vertex its weights are at 8 to 11.
    std::string text = std::string("WQ2 5 s\n32 1 1 1 1 3 0\n") + vertex + vertex + "0 0 0 0 0 1 0 0 0 0 0 0 0\n";
    // The index moves by one for each line printed, so the difference across the read is the
    // number of lines that read added.
    int32_t before = console.write_index;
    model* m = read_text(text);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(console.write_index - before, 1) << "one warning for the part";
    // console_line_back(1) is the newest line. It quotes the name given to read_model_stream, not
    // the path on disk.
    EXPECT_STREQ(console_line_back(1), "Warning: vertex with more than 4 bone influences in 'fixture.wq'");
    const float sum = 0.5f + 0.4f + 0.3f + 0.1f;
    const float expected[4] = { 0.5f / sum, 0.4f / sum, 0.3f / sum, 0.1f / sum };
    const int32_t bones[4] = { 0, 1, 2, 4 };
    for (int k = 0; k < 4; k++) {
        EXPECT_FLOAT_EQ(m->bone_weights[k], expected[k]) << k;
        EXPECT_EQ(m->bone_indices[k], bones[k]) << k;
    }
    // A vertex without weights shares them evenly.
    for (int k = 0; k < 4; k++)
        EXPECT_FLOAT_EQ(m->bone_weights[8 + k], 0.25f);
    free_model(m);

    // Fewer than five never warns; a weight of 0 takes no slot.
    before = console.write_index;
    m = read_text("WQ2 3 s\n32 1 1 1 1 1 0\n0 0 0 0 0 1 0 0 0 0.75 0.25\n");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(console.write_index, before);
    // Bone 0 has weight 0 and is passed over, so slot 0 holds bone 1 and slot 1 holds bone 2. A
    // slot number is therefore not a bone number, and bone_indices must be read along with the
    // weights. The two weights already add up to 1 and stay as they were.
    EXPECT_FLOAT_EQ(m->bone_weights[0], 0.75f);
    EXPECT_EQ(m->bone_indices[0], 1);
    EXPECT_FLOAT_EQ(m->bone_weights[1], 0.25f);
    EXPECT_EQ(m->bone_indices[1], 2);
    free_model(m);
}

TEST(ModelFile, TangentsFollowTheTextureMapping)
{
    // The expected values agree with e1 x dv2 - e2 x dv1, normalised, on the stored v and without
    // dividing by the determinant. In the first case v is stored as 1, 1, 0, so dv1 = 0 and dv2 =
    // -1, which gives -e1 = (-1, 0, 0). Dividing by the determinant, also -1, would turn it back
    // to (1, 0, 0) and lose the mirroring.
    struct tangent_case {
        const char* label;
        const char* vertices;
        float tangent[3];
    } cases[] = {
        // Texture v is stored flipped, so a file whose v runs up the face
        // maps as mirrored and its tangent turns round.
        { "u along x, v up", triangle_vertices, { -1, 0, 0 } },
        { "u along x, v down", "0 0 0 0 0 1 0 1\n1 0 0 0 0 1 1 1\n0 1 0 0 0 1 0 0\n", { 1, 0, 0 } },
        { "u along y", "0 0 0 0 0 1 0 0\n1 0 0 0 0 1 0 -1\n0 1 0 0 0 1 1 0\n", { 0, -1, 0 } },
        // No texture mapping: along the longer edge (e2, length 2).
        { "no mapping", "0 0 0 0 0 1 0 0\n1 0 0 0 0 1 0 0\n0 2 0 0 0 1 0 0\n", { 0, 1, 0 } },
    };
    for (const tangent_case& c : cases) {
        SCOPED_TRACE(c.label);
        model* m = read_text(std::string("WQ1\n32 1 1 1 1 3 1\n") + c.vertices + "0 1 2\n");
        ASSERT_NE(m, nullptr);
        // The single triangle is the only contribution to its three corners, so they must all
        // carry the same unit tangent.
        for (int v = 0; v < 3; v++)
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(m->tangents[3 * v + k], c.tangent[k], 1e-6) << v << "," << k;
        free_model(m);
    }
    // A vertex used by no triangle gets (1, 0, 0).
    model* m = read_text(std::string("WQ1\n32 1 1 1 1 4 1\n") + triangle_vertices + "5 5 5 0 1 0 0 0\n0 1 2\n");
    ASSERT_NE(m, nullptr);
    // The unused vertex is number 3, so its tangent starts at 3 x 3 = 9. With no triangle to add
    // to it the sum stays zero, which has no direction to normalise; hence the fixed value.
    EXPECT_FLOAT_EQ(m->tangents[9], 1);
    EXPECT_FLOAT_EQ(m->tangents[10], 0);
    free_model(m);
}

TEST(ModelFile, BadAndDegenerateTrianglesAreDroppedAndCounted)
{
    // Triangles: good, index == V, negative index, zero area, huge index, good.
    std::string text = std::string("WQ1\n32 1 1 1 1 3 6\n") + triangle_vertices +
                       "0 1 2\n0 1 3\n-1 0 1\n0 0 1\n2 1 2000000000\n2 0 1\n";
    model* m = read_text(text);
    ASSERT_NE(m, nullptr);
    // Valid indices are 0 to 2, so three triangles fail on range and "0 0 1" fails because two of
    // its corners coincide. Both kinds go into the one counter: 6 read, 4 dropped, 2 kept.
    EXPECT_EQ(m->triangle_count, 2);
    EXPECT_EQ(degenerate_triangle_count, 4);
    // The kept triangles close up in file order, so the last one in the file, "2 0 1", now sits
    // directly after the first.
    EXPECT_EQ(m->triangles[3], 2u);
    EXPECT_EQ(m->triangles[4], 0u);
    EXPECT_EQ(m->triangles[5], 1u);
    // The out-of-range triangles contributed nothing to the tangents.
    EXPECT_NEAR(m->tangents[0], -1, 1e-6);
    free_model(m);
}

// Uniform names by location in the recorded calls.
class ModelGl : public ::testing::Test {
protected:
    gl_recorder rec;
    // The recorder has to be in place before a test loads a model, because loading through the
    // layer creates buffers.
    void SetUp() override { start_recorded_layer(rec); }
    void TearDown() override
    {
        // Releases every cached model, whatever its generation, then plays the queue so that the
        // queued deletions reach the recorder while it still exists. The fixture's members are
        // destroyed after TearDown.
        release_models(1);
        qzglPlayQueue();
    }
};

TEST_F(ModelGl, UploadPutsTheVertexRunAndTrianglesIntoStaticBuffers)
{
    std::string path = write_fixture("bones.wq", "WQ2 1 s\n32 1 1 1 1 3 1\n0 0 0 0 0 1 0 0 1\n"
                                                 "1 0 0 0 0 1 1 0 1\n0 1 0 0 0 1 0 1 1\n0 1 2\n");
    model* m = load_model_file(path.c_str());
    ASSERT_NE(m, nullptr);
    // GL calls wait in the command queue, so the recorder sees the upload only once the queue is
    // played.
    qzglPlayQueue();
    auto data = rec.named("BufferData");
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].args[0], GL_ARRAY_BUFFER);
    // A vertex with bones takes 76 bytes: 12 each for position, normal and tangent, 8 for texture
    // coordinates, 16 for four weights and 16 for four bone indices.
    EXPECT_EQ(data[0].args[1], 3 * 76);
    EXPECT_EQ(data[0].args[3], GL_STATIC_DRAW);
    EXPECT_EQ(data[1].args[0], GL_ELEMENT_ARRAY_BUFFER);
    EXPECT_EQ(data[1].args[1], 12);
    // The buffer must equal the memory from positions onward byte for byte, which also shows that
    // weights and bone indices lie in the same run, before the triangles.
    EXPECT_EQ(rec.buffers[m->vertex_buffer].size(), 3u * 76);
    EXPECT_EQ(memcmp(rec.buffers[m->vertex_buffer].data(), m->positions, 3 * 76), 0);
    // Attributes at their arrays' offsets; bone indices as integers, not
    // normalised.
    struct attribute {
        // Each array follows the whole of the one before it. For 3 vertices the weights start at
        // 108 + 24 = 132 and the bone indices at 132 + 48 = 180.
        GLuint index;
        int size;
        GLenum type;
        size_t offset;
    } expected[] = { { 0, 3, GL_FLOAT, 0 }, { 2, 3, GL_FLOAT, 36 }, { 9, 3, GL_FLOAT, 72 },
                     { 8, 2, GL_FLOAT, 108 }, { 10, 4, GL_FLOAT, 132 }, { 11, 4, GL_INT, 180 } };
    auto pointers = rec.named("VertexAttribPointer");
    ASSERT_EQ(pointers.size(), 6u);
    for (size_t i = 0; i < 6; i++) {
        EXPECT_EQ(pointers[i].args[0], expected[i].index);
        EXPECT_EQ(pointers[i].args[1], expected[i].size);
        EXPECT_EQ(pointers[i].args[2], expected[i].type);
        // Normalising would scale an integer bone index into the range -1 to 1. Unnormalised,
        // index 3 reaches the shader as 3.0.
        EXPECT_EQ(pointers[i].args[3], GL_FALSE);
        EXPECT_EQ(pointers[i].args[5], expected[i].offset);
    }
    // An element buffer binding is part of the bound vertex array, so leaving this one bound would
    // let a later bind change the model's triangles.
    EXPECT_EQ(rec.vertex_array, 0u) << "the vertex array is unbound after";
    // A model from load_model_file is freed by its caller. The deletions are queued as well and
    // need the queue played before they are counted.
    free_model(m);
    qzglPlayQueue();
    EXPECT_EQ(rec.count("DeleteVertexArrays"), 1u);
    EXPECT_EQ(rec.count("DeleteBuffers"), 1u);
}

TEST_F(ModelGl, DegenerateCountIsPrintedOnTheConsole)
{
    std::string path =
        write_fixture("degenerate.wq", std::string("3 2\n") + triangle_vertices + "0 1 2\n0 0 0\n");
    model* m = load_model_file(path.c_str());
    ASSERT_NE(m, nullptr);
    // The message carries at most the first 100 characters of the path. A shorter path appears
    // whole, since substr stops at its end.
    EXPECT_EQ(std::string(console_line_back(1)), "1 degenerate triangles deleted in " + path.substr(0, 100));
    free_model(m);
}

TEST_F(ModelGl, CacheFindsByNameStampsAndPurgesByGeneration)
{
    std::string text = std::string("3 1\n") + triangle_vertices + "0 1 2\n";
    std::string a = write_fixture("a.wq", text), b = write_fixture("b.wq", text), c = write_fixture("c.wq", text);
    // Generation 0 is stamped on a, which keeps it through release_models(0) further down.
    model_generation = 0;
    model* ma = get_model(a.c_str());
    ASSERT_NE(ma, nullptr);
    EXPECT_EQ(get_model(a.c_str()), ma) << "cached";
    EXPECT_STREQ(get_model_name(ma), a.c_str());
    EXPECT_EQ(get_model("missing.wq"), nullptr);

    model_generation = 1;
    model* mb = get_model(b.c_str());
    model* mc = get_model(c.c_str());
    // Three and not four: the failed request for "missing.wq" left no entry behind.
    ASSERT_EQ(cached_model_count(), 3);

    // The next track asks for c only, by another case: found with a warning.
    model_generation = 2;
    std::string upper_c = c;
    // The path ends in "c.wq", so the fourth character from the end is the letter to raise.
    upper_c[upper_c.size() - 4] = 'C';
    EXPECT_EQ(find_model(upper_c.c_str()), mc);
    EXPECT_EQ(std::string(console_line_back(1)), "Warning: case mismatch on '" + upper_c + "'");
    // The lookup itself moved c from generation 1 to 2. Without that stamp the release below would
    // drop c together with b.
    EXPECT_EQ(mc->generation, 2);
    (void)mb;
    // With 0, entries go whose generation is neither 0 nor the current 2. That is b alone, stamped
    // 1; its pointer is invalid from here on, so b is looked up by name below.
    release_models(0);
    EXPECT_EQ(cached_model_count(), 2) << "generation 0 and the current one stay";
    EXPECT_EQ(find_model(a.c_str()), ma);
    EXPECT_EQ(find_model(b.c_str()), nullptr);
    EXPECT_EQ(find_model(c.c_str()), mc);
    release_models(1);
    EXPECT_EQ(cached_model_count(), 0);
    // The generation is a global, so it goes back to 0 for whatever test runs next in this
    // process.
    model_generation = 0;
}

TEST(ModelLod, SuffixesAcceptOnlyPlainDecimalNumbers)
{
    // The number needs a leading digit and must end at a dot or at the end of the text. In
    // "2.5.wq" the second dot ends it, giving 2.5. The refused forms include 1e3, 0x10, inf and
    // nan, which strtof would accept.
    struct suffix_case {
        const char* rest;
        int ok;
        float level;
    } cases[] = {
        { "1.wq", 1, 1 },      { "3.wq.gz", 1, 3 }, { "2.5.wq", 1, 2.5f }, { "10", 1, 10 },
        { "x.wq", 0, 0 },      { ".5.wq", 0, 0 },   { "-1.wq", 0, 0 },     { "1e3.wq", 0, 0 },
        { "0x10.wq", 0, 0 },   { "inf.wq", 0, 0 },  { "nan.wq", 0, 0 },    { "1_old.wq", 0, 0 },
        { "", 0, 0 },
    };
    for (const suffix_case& c : cases) {
        // Starts at a value no case expects, so a success that forgot to write the level would
        // show up.
        float level = -99;
        EXPECT_EQ(lod_suffix_number(c.rest, &level), c.ok) << c.rest;
        if (c.ok) {
            EXPECT_FLOAT_EQ(level, c.level) << c.rest;
        }
    }
    // The distance is 2 to the power of the level: 1 gives 2, 3 gives 8, and 0.5 gives about
    // 1.414, so fractional levels fall between whole ones.
    EXPECT_FLOAT_EQ(lod_distance_of(1), 2);
    EXPECT_FLOAT_EQ(lod_distance_of(3), 8);
    EXPECT_NEAR(lod_distance_of(0.5f), std::sqrt(2.0f), 1e-6);
}

// A headerless model of n vertices and n - 2 triangles around vertex 0, for n of at least 3. The x
// of neighbouring vertices alternates between 0 and 1, so two neighbouring spokes are never
// parallel and no triangle is dropped for zero area.
std::string triangle_fan(int vertices)
{
    std::string text = std::to_string(vertices) + " " + std::to_string(vertices - 2) + "\n";
    for (int i = 0; i < vertices; i++)
        text += std::to_string(i % 2) + " " + std::to_string(i / 2) + " " + std::to_string(i) + " 0 0 1 0 0\n";
    for (int i = 2; i < vertices; i++)
        text += "0 " + std::to_string(i - 1) + " " + std::to_string(i) + "\n";
    return text;
}

TEST(ModelLod, CompanionsFromTheFileIndexAtPowersOfTwo)
{
    std::string root = make_temp_folder();
    mkdir((root + "/data").c_str(), 0755);
    mkdir((root + "/data/bikes").c_str(), 0755);
    auto put = [&](const std::string& name, const std::string& text) {
        FILE* f = fopen((root + "/data/" + name).c_str(), "wb");
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    };
    // Every file has its own vertex count, which later tells which ones were read. The 6 has a
    // suffix that is no number, and the 7 belongs to the model "ab", whose name merely begins with
    // "a".
    put("bikes/a.wq", triangle_fan(3));
    put("bikes/a_lod1.wq", triangle_fan(4));
    put("bikes/a_lodx.wq", triangle_fan(6));
    put("bikes/ab_lod2.wq", triangle_fan(7));
    gzFile gz = gzopen((root + "/data/bikes/a_lod3.wq.gz").c_str(), "wb");
    std::string lod3 = triangle_fan(5);
    gzwrite(gz, lod3.data(), static_cast<unsigned>(lod3.size()));
    // gzclose writes out what zlib still buffers, so the file is complete only after it.
    gzclose(gz);
    // The same level twice (plain and compressed): read once.
    gz = gzopen((root + "/data/bikes/a_lod1.wq.gz").c_str(), "wb");
    std::string again = triangle_fan(8);
    gzwrite(gz, again.data(), static_cast<unsigned>(again.size()));
    gzclose(gz);

    // The environment and the file index belong to the whole process. A child keeps these changes
    // away from other tests, and reports back through its exit code and output.
    subprocess_result result = run_in_subprocess([&] {
        setenv("XDG_DATA_HOME", (root + "/home").c_str(), 1);
        setenv("QZ_HOME", (root + "/data").c_str(), 1);
        gl_recorder rec;
        start_recorded_layer(rec);
        file_index_build();
        model* m = get_model("@bikes/a.wq");
        if (!m)
            return 1;
        std::string chain;
        // The chain starts with the base model itself, at distance 0.
        for (const model* l = m; l; l = l->next_lod)
            chain += std::to_string(l->vertex_count) + "@" + std::to_string(l->lod_distance) + " ";
        printf("%s\n", chain.c_str());
        release_models(1);
        return 0;
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;
    // The newline right after the last level pins the end of the chain, so an extra level anywhere
    // fails the match. The 4 at distance 2 shows that the plain level 1 file was taken and the
    // compressed one of 8 vertices was not.
    EXPECT_NE(result.output.find("3@0.000000 4@2.000000 5@8.000000 \n"), std::string::npos) << result.output;
}

TEST(ModelLod, LevelsAreInsertedInAscendingDistance)
{
    model* m = allocate_mesh_part(0, 0, 0, "m");
    model* levels[3];
    // The order exercises each place of insertion: 8 into an empty chain, 2 ahead of it, then 4
    // between the two.
    const float distances[3] = { 8, 2, 4 };
    for (int i = 0; i < 3; i++) {
        levels[i] = allocate_mesh_part(0, 0, 0, "l");
        levels[i]->lod_distance = distances[i];
        insert_lod_level(m, levels[i]);
    }
    EXPECT_EQ(m->next_lod, levels[1]);
    EXPECT_EQ(levels[1]->next_lod, levels[2]);
    EXPECT_EQ(levels[2]->next_lod, levels[0]);
    EXPECT_EQ(levels[0]->next_lod, nullptr);
    free_model(m);
}

// The stream is closed before the file is read back, so buffered text is on disk by then. The same
// output file is overwritten on each call.
std::string pov_text(const model* m)
{
    std::string path = folder() + "/out.pov";
    vfs_file stream;
    EXPECT_EQ(open_physical(&stream, path.c_str(), "wb"), 1);
    write_model_pov(m, &stream);
    close_physical(&stream);
    return read_whole_file(path);
}

TEST(ModelPov, OnePartIsAMesh2AndSeveralAUnion)
{
    model* m = read_text("WQ1\n32 1 1 1 1 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 2\n");
    ASSERT_NE(m, nullptr);
    // Entries are separated by commas with none after the last. The v values come out as stored,
    // 1, 1, 0 for a file that says 0, 0, 1, so the flip made on reading is not undone here.
    const std::string part = "mesh2 {\n"
                             "\tvertex_vectors {\n\t\t3\n"
                             "\t\t<0.000000,0.000000,0.000000>,\n"
                             "\t\t<1.000000,0.000000,0.000000>,\n"
                             "\t\t<0.000000,1.000000,0.000000>\n\t}\n"
                             "\tnormal_vectors {\n\t\t3\n"
                             "\t\t<0.000000,0.000000,1.000000>,\n"
                             "\t\t<0.000000,0.000000,1.000000>,\n"
                             "\t\t<0.000000,0.000000,1.000000>\n\t}\n"
                             "\tuv_vectors {\n\t\t3\n"
                             "\t\t<0.000000,1.000000>,\n"
                             "\t\t<1.000000,1.000000>,\n"
                             "\t\t<0.000000,0.000000>\n\t}\n"
                             "\tface_indices {\n\t\t1\n"
                             "\t\t<0,1,2>\n\t}\n"
                             "}\n";
    EXPECT_EQ(pov_text(m), part);
    free_model(m);

    m = read_text("WQ1\n32 1 1 1 1 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 2\n"
                  "32 1 1 1 1 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 2\n");
    ASSERT_NE(m, nullptr);
    // The parts keep their chain order and their text is the same inside the union, without extra
    // indentation.
    EXPECT_EQ(pov_text(m), "union {\n" + part + part + "}\n");
    free_model(m);
}

} // namespace

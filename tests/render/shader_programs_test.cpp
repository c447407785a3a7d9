/*
 * Checks how the shader layer builds its programs, switches between them and sends their uniforms,
 * by reading the GL calls a recorder took down. The fixture starts the layer on the recorder; a
 * test then calls the layer and inspects the recording by call name or in order. Order matters
 * because a GL uniform call acts on whichever program is current, so several tests replay the
 * UseProgram calls to learn where a value went. The current slot outlives a call, so the slot a
 * test starts from affects what is recorded.
 */
#include "render/command_queue.h"
#include "render/gl_init.h"
#include "render/matrix_stack.h"
#include "render/shader_programs.h"
#include "render/shader_sources.h"
#include "tests/render/gl_recorder.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

class ShaderPrograms : public ::testing::Test {
protected:
    gl_recorder rec;
    void SetUp() override { start_recorded_layer(rec); }
    // Plays whatever is still queued while rec exists: the fixture's members are destroyed only
    // after TearDown.
    void TearDown() override { qzglPlayQueue(); }
};

TEST_F(ShaderPrograms, DesktopSourcesStartAtTheVersion150Line)
{
    for (const char* version : { "4.5 (Core Profile) Mesa", "OpenGL ES 3.2 Mesa" }) {
        // The version string has to be in place before the layer starts again, so that gl_info.es
        // matches the context of this round.
        rec.version = version;
        install_recorder(rec);
        start_gl_layer();
        rec.clear();
        ASSERT_EQ(qzglCreatePrograms(), 1);
        auto sources = rec.named("ShaderSource");
        // The six programs, then the rigid twins of norm_env and
        // norm_spec_lit: the rigid vertex stage over the slot's fragment one.
        ASSERT_EQ(sources.size(), 16u);
        for (size_t i = 0; i < sources.size(); i++) {
            // Sources come in vertex, fragment pairs, and program_sources is indexed by slot - 1.
            // For i = 12 to 15 the index is slot_norm_env - 1, twice, then the entry after it,
            // twice: i = 14 is the second twin's rigid vertex stage and i = 15 its fragment stage.
            const program_source& p = program_sources[i < 12 ? i / 2 : slot_norm_env - 1 + (i - 12) / 2];
            std::string original = i % 2 ? p.fragment : i < 12 ? p.vertex : rigid_model_vertex;
            ASSERT_EQ(original.rfind("#version 300 es\n//#version 150\n#define MAX_BONE 32\n", 0), 0u);
            // An ES context gets the text unchanged. Otherwise the first 18 characters go, 16 for
            // the "#version 300 es" line with its newline and 2 for the slashes, so the text
            // begins at "#version 150".
            if (gl_info.es)
                EXPECT_EQ(sources[i].text, original);
            else
                EXPECT_EQ(sources[i].text, original.substr(18));
        }
    }
}

TEST_F(ShaderPrograms, EveryProgramBindsTheSevenAttributesBeforeLinking)
{
    ASSERT_EQ(qzglCreatePrograms(), 1);
    std::set<std::pair<std::string, double>> want = {
        { "vattr_position", 0 }, { "vattr_normal", 2 },   { "vattr_color", 3 },  { "vattr_texcoord", 8 },
        { "vattr_tangent", 9 },  { "vattr_weights", 10 }, { "vattr_bones", 11 },
    };
    for (int slot = slot_unlit; slot <= slot_tilemap; slot++) {
        std::set<std::pair<std::string, double>> bound;
        // An attribute location takes effect only at the next link, so the calls are walked in
        // order and a bind that follows the link fails.
        bool linked = false;
        for (const gl_call& c : rec.calls) {
            if (c.name == "BindAttribLocation" && c.args[0] == program_table[slot].program) {
                EXPECT_FALSE(linked);
                bound.insert({ c.text, c.args[1] });
            }
            if (c.name == "LinkProgram" && c.args[0] == program_table[slot].program)
                linked = true;
        }
        EXPECT_TRUE(linked);
        EXPECT_EQ(bound, want) << "slot " << slot;
    }
    EXPECT_EQ(current_program_slot(), slot_none);
}

TEST_F(ShaderPrograms, SamplerUnitsAreSetInTheirPrograms)
{
    ASSERT_EQ(qzglCreatePrograms(), 1);
    // Pair each Uniform1i with the program current at the time and the name
    // that location was given for.
    std::set<std::tuple<int, std::string, double>> set;
    GLuint current = 0;
    std::map<std::pair<GLuint, double>, std::string> names;
    for (const gl_call& c : rec.calls) {
        if (c.name == "UseProgram")
            current = static_cast<GLuint>(c.args[0]);
        // Locations mean something only within their program, so the name is filed under program
        // and location together.
        if (c.name == "GetUniformLocation")
            names[{ static_cast<GLuint>(c.args[0]), rec.locations_given[{ static_cast<GLuint>(c.args[0]), c.text }] }] = c.text;
        if (c.name == "Uniform1i") {
            // A rigid twin counts as its slot + 10.
            int slot = 0;
            for (int s = 1; s <= 6; s++) {
                if (program_table[s].program == current)
                    slot = s;
                // A rigid name of 0 means there is no twin to match; without the test for it, such
                // a slot would match whenever no program is current.
                if (rigid_program_name(s) != 0 && rigid_program_name(s) == current)
                    slot = s + 10;
            }
            set.insert({ slot, names[{ current, c.args[0] }], c.args[1] });
        }
    }
    // Slot, sampler name, texture unit: { 13, "u_smap", 2 } is the twin of slot 3 reading u_smap
    // from unit 2. A program matching no slot would show up as slot 0 and break the equality.
    std::set<std::tuple<int, std::string, double>> want = {
        { 2, "u_nmap", 1 }, { 3, "u_nmap", 1 }, { 3, "u_smap", 2 }, { 4, "u_shadows", 1 },
        { 5, "u_nmap", 1 }, { 5, "u_smap", 2 }, { 5, "u_heights", 3 }, { 5, "u_height_steps_x", 4 },
        { 5, "u_height_steps_z", 5 }, { 6, "u_tilemap", 1 }, { 12, "u_nmap", 1 }, { 13, "u_nmap", 1 },
        { 13, "u_smap", 2 },
    };
    EXPECT_EQ(set, want);
    EXPECT_EQ(rec.named("UseProgram").back().args[0], 0);
}

TEST_F(ShaderPrograms, FailedCompileDeletesEverythingAndLogsTheInfoLog)
{
    // Only shaders whose source contains this text fail to compile, so the five programs before
    // tilemap are built first and there is something to clean up.
    rec.failing_source_text = "interp_tilecoord"; // the last program's shaders
    rec.info_log = "0:3(1): error: broken";
    int code = -1;
    std::string log = log_of(
        [&] {
            // The lambda ends in exit, so its verdict comes back as the exit code: 0 when creation
            // failed and the deletions add up, 7 otherwise.
            int built = qzglCreatePrograms();
            // A set counts a name once however often it is deleted, so the 17 are distinct
            // objects.
            std::set<double> deleted;
            for (const gl_call& c : recorder().calls) {
                if (c.name == "DeleteShader" || c.name == "DeleteProgram")
                    deleted.insert(c.args[0]);
            }
            // 6 programs x 2 shaders and the 5 programs that were linked.
            exit(built == 0 && deleted.size() == 17 ? 0 : 7);
        },
        &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(log.find("Creating \"tilemap\" shader\n"), std::string::npos);
    // The info log is printed for shaders that compiled too, hence the line for unlit. For tilemap
    // the failed vertex stage ends the work before a fragment status is logged.
    EXPECT_NE(log.find("vertex shader status for unlit:\n0:3(1): error: broken\n"), std::string::npos) << log;
    EXPECT_NE(log.find("vertex shader status for tilemap:\n0:3(1): error: broken\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("fragment shader status for tilemap"), std::string::npos) << log;
}

TEST_F(ShaderPrograms, UseProgramSkipsTheCurrentSlotAndSlotsOutOfRange)
{
    qzglUseProgram(slot_unlit);
    int switches = gl_info.program_switches;
    // Leaves a command in the queue and a clean dirty mask, so that a skipped switch that still
    // played the queue or marked the matrices would be seen.
    qzglEnable(GL_BLEND);
    matrices.dirty_mask = 0;
    qzglUseProgram(slot_unlit);
    // One past the last slot, slot_tilemap, which is 6.
    qzglUseProgram(7);
    qzglUseProgram(-1);
    EXPECT_EQ(gl_info.program_switches, switches);
    EXPECT_EQ(command_queue_used(), 2u) << "the queue was not played";
    EXPECT_EQ(matrices.dirty_mask, 0u);

    // A real switch plays the queue first, since commands queued earlier belong to the old
    // program. It also sets the ten low bits of the dirty mask, as uniform values are held per
    // program.
    qzglUseProgram(slot_terrain);
    EXPECT_EQ(gl_info.program_switches, switches + 1);
    EXPECT_EQ(command_queue_used(), 0u);
    EXPECT_EQ(matrices.dirty_mask, 0x3ffu);
    EXPECT_EQ(rec.named("UseProgram").back().args[0], program_table[slot_terrain].program);
}

TEST_F(ShaderPrograms, UniformSettersUseTheCurrentProgramsLocations)
{
    // Makes a location out of program and name length, so an expected value can be computed:
    // program 5 and a name of 11 characters give 511. Only u_ambient in the unlit program is
    // reported absent.
    rec.uniform_location = [](GLuint program, const std::string& name) {
        if (program == program_table[slot_unlit].program && name == "u_ambient")
            return -1;
        return static_cast<GLint>(program * 100 + name.size());
    };
    qzglUseProgram(slot_norm_spec_lit);
    const float c3[3] = { 0.1f, 0.2f, 0.3f }, c4[4] = { 1, 2, 3, 4 };
    rec.clear();
    qzglSetFogColor(c3);
    qzglSetFogDensity(0.5f);
    qzglSetAmbient(c4);
    qzglSetDiffuse(c3);
    qzglSetShininess(12);
    qzglSetSpecularColor(c3);
    qzglSetLightPosition(c3);
    // Repeats the first setter, so eight calls must cause only seven lookups.
    qzglSetFogColor(c3);
    GLuint p = program_table[slot_norm_spec_lit].program;
    EXPECT_EQ(rec.count("GetUniformLocation"), 7u) << "looked up once each";
    EXPECT_EQ(rec.named("Uniform3fv")[0].args[0], p * 100 + 11);
    EXPECT_EQ(rec.named("Uniform3fv")[0].values, std::vector<float>(c3, c3 + 3));
    EXPECT_EQ(rec.named("Uniform4fv")[0].values, std::vector<float>(c4, c4 + 4));
    // Entry 0 is the fog density, entry 1 the shininess.
    EXPECT_EQ(rec.named("Uniform1f")[1].args, (std::vector<double>{ p * 100.0 + 11, 12 }));

    // A program that lacks the uniform is asked again every time, and GL is
    // still called (with -1, which it ignores).
    qzglUseProgram(slot_unlit);
    rec.clear();
    qzglSetAmbient(c4);
    qzglSetAmbient(c4);
    EXPECT_EQ(rec.count("GetUniformLocation"), 2u);
    EXPECT_EQ(rec.named("Uniform4fv")[1].args[0], -1);
}

TEST_F(ShaderPrograms, SetBones)
{
    // Data for two bones: two 3-vectors each in c and t, and two 3x3 matrices in r.
    const float c[6] = { 1, 2, 3, 4, 5, 6 }, t[6] = { 7, 8, 9, 10, 11, 12 }, r[18] = { 1 };
    qzglSetBones(2, c, t, r); // slot 0: nothing at all
    EXPECT_EQ(rec.calls.size(), 0u);

    qzglUseProgram(slot_norm_spec_lit);
    rec.clear();
    // No bones: the rigid twin takes the slot's place, and has none to set.
    qzglSetBones(0, c, t, r);
    ASSERT_EQ(rec.count("UseProgram"), 1u);
    EXPECT_EQ(rec.named("UseProgram")[0].args[0], rigid_program_name(slot_norm_spec_lit));
    EXPECT_EQ(rec.count("Uniform1i"), 0u);
    EXPECT_EQ(rec.count("Uniform3fv"), 0u);
    // The slot stays the same although GL now runs the twin: which of the two is bound is tracked
    // apart from the slot.
    EXPECT_EQ(current_program_slot(), slot_norm_spec_lit);
    rec.clear();
    qzglSetBones(0, c, t, r);
    EXPECT_EQ(rec.calls.size(), 0u) << "the twin is bound already";

    // Bones bind the slot's own program again.
    rec.clear();
    qzglSetBones(2, c, t, r);
    ASSERT_EQ(rec.count("UseProgram"), 1u);
    EXPECT_EQ(rec.named("UseProgram")[0].args[0], program_table[slot_norm_spec_lit].program);
    // One lookup each for the bone count and the three arrays.
    EXPECT_EQ(rec.count("GetUniformLocation"), 4u);
    ASSERT_EQ(rec.count("Uniform1i"), 1u);
    EXPECT_EQ(rec.named("Uniform1i")[0].args[1], 2);
    auto v3 = rec.named("Uniform3fv");
    ASSERT_EQ(v3.size(), 2u);
    EXPECT_EQ(v3[0].values, std::vector<float>(c, c + 6));
    EXPECT_EQ(v3[1].values, std::vector<float>(t, t + 6));
    auto m3 = rec.named("UniformMatrix3fv");
    ASSERT_EQ(m3.size(), 1u);
    EXPECT_EQ(m3[0].args[1], 2);
    EXPECT_EQ(m3[0].args[2], GL_FALSE);
}

// What a model slot is given while one of its two programs is bound reaches
// the other when that one takes its place, once, and only what it missed.
TEST_F(ShaderPrograms, ARigidTwinAndItsSlotsProgramHoldTheSameValues)
{
    const float c[3] = {}, t[3] = {}, r[9] = { 1 };
    const float ambient[4] = { 1, 2, 3, 4 }, diffuse[3] = { 5, 6, 7 }, light[3] = { 0, 1, 0 };
    qzglUseProgram(slot_norm_spec_lit);
    qzglSetBones(1, c, t, r);
    qzglSetAmbient(ambient);
    qzglSetLightPosition(light);
    rec.clear();
    qzglSetBones(0, c, t, r);
    const GLuint twin = rigid_program_name(slot_norm_spec_lit), own = program_table[slot_norm_spec_lit].program;
    // Each value sent with the program it went to and the name of its location.
    auto sent = [&] {
        std::map<std::string, std::pair<GLuint, std::vector<float>>> out;
        // This is the program bound now, not when the recording began. It serves recordings
        // without a switch; with one, the recording must be cleared before the switch so that
        // UseProgram precedes the values.
        GLuint current = rec.program;
        for (const gl_call& call : rec.calls) {
            if (call.name == "UseProgram")
                current = static_cast<GLuint>(call.args[0]);
            if (call.name != "Uniform4fv" && call.name != "Uniform3fv" && call.name != "Uniform1f")
                continue;
            for (const auto& [key, location] : rec.locations_given)
                if (key.first == current && location == call.args[0])
                    out[key.second] = { current, call.name == "Uniform1f" ? std::vector<float>{ (float)call.args[1] }
                                                                          : call.values };
        }
        return out;
    };
    auto to_twin = sent();
    // Exactly the ambient colour and the light position: the twin takes no bone uniforms that
    // would add to the count.
    ASSERT_EQ(to_twin.size(), 2u);
    EXPECT_EQ(to_twin["u_ambient"], std::make_pair(twin, std::vector<float>(ambient, ambient + 4)));
    EXPECT_EQ(to_twin["u_light_position"], std::make_pair(twin, std::vector<float>(light, light + 3)));

    // Given to the twin: the slot's own program takes it back with the bones,
    // and nothing it holds already.
    qzglSetDiffuse(diffuse);
    rec.clear();
    qzglSetBones(1, c, t, r);
    auto to_own = sent();
    // Looked up by name instead of by size, because the bone vectors also go out as Uniform3fv and
    // appear in this map.
    ASSERT_EQ(to_own.count("u_diffuse"), 1u);
    EXPECT_EQ(to_own["u_diffuse"], std::make_pair(own, std::vector<float>(diffuse, diffuse + 3)));
    EXPECT_EQ(to_own.count("u_ambient"), 0u);
    EXPECT_EQ(to_own.count("u_light_position"), 0u);
    rec.clear();
    qzglSetBones(0, c, t, r);
    EXPECT_EQ(sent().size(), 0u) << "the twin missed nothing";
}

TEST_F(ShaderPrograms, EnvMatrixIsTransposedIntoNormEnvAndLeavesUnlitCurrent)
{
    // Starts with no program, with the target itself and with an unrelated program, as the
    // switches needed differ.
    for (int before : { slot_none, slot_norm_env, slot_terrain }) {
        qzglUseProgram(before);
        rec.clear();
        // Taken before the call, because no UseProgram need precede the matrix when norm_env is
        // already current.
        GLuint at_send = rec.program;
        const float rows[9] = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
        qzglSetEnvMatrix(rows);
        auto m3 = rec.named("UniformMatrix3fv");
        ASSERT_EQ(m3.size(), 1u);
        // GL reads matrices by column, so the first three values sent are the first column of
        // rows: 1, 4, 7.
        EXPECT_EQ(m3[0].values, (std::vector<float>{ 1, 4, 7, 2, 5, 8, 3, 6, 9 }));
        EXPECT_EQ(current_program_slot(), slot_unlit) << "from slot " << before;
        // The matrix went to norm_env: it was current when it was sent.
        for (const gl_call& c : rec.calls) {
            if (c.name == "UseProgram")
                at_send = static_cast<GLuint>(c.args[0]);
            // Stops at the matrix, so the later switch to unlit does not overwrite at_send.
            if (c.name == "UniformMatrix3fv")
                break;
        }
        EXPECT_EQ(at_send, program_table[slot_norm_env].program);
    }
}

// Each of these uniforms belongs to one program, and is looked up there even
// when another program happens to be current at the first call.
TEST_F(ShaderPrograms, TerrainAndTilemapUniformsAreLookedUpInTheirOwnProgram)
{
    qzglUseProgram(slot_unlit);
    rec.clear();
    const float offset[2] = { 1, 2 };
    qzglSetSpacing(4);
    qzglSetMeshTransform(offset, 3);
    qzglSetTexTransform(offset, 5);
    qzglSetHeightsDimInv(0.25f);
    qzglSetTilemapParams(0.5f, 0.125f, 0.0625f);
    std::map<std::string, std::vector<double>> looked_up;
    for (const gl_call& c : rec.named("GetUniformLocation"))
        looked_up[c.text].push_back(c.args[0]);
    double terrain = program_table[slot_terrain].program, tilemap = program_table[slot_tilemap].program;
    EXPECT_EQ(looked_up["u_spacing"], std::vector<double>{ terrain });
    // Both programs have a uniform of this name, each with its own location, so it is looked up
    // once in each.
    EXPECT_EQ(looked_up["u_spacing_inv"], (std::vector<double>{ terrain, tilemap }));
    EXPECT_EQ(looked_up["u_meshoffset"], std::vector<double>{ terrain });
    EXPECT_EQ(looked_up["u_texscale"], std::vector<double>{ terrain });
    EXPECT_EQ(looked_up["u_heights_dim_inv"], std::vector<double>{ terrain });
    EXPECT_EQ(looked_up["u_atlas_dim_inv"], std::vector<double>{ tilemap });
    auto f1 = rec.named("Uniform1f");
    ASSERT_GE(f1.size(), 2u);
    EXPECT_EQ(f1[0].args[1], 4);
    // The spacing of 4 is followed by its inverse, 1 / 4.
    EXPECT_EQ(f1[1].args[1], 0.25);

    rec.clear();
    qzglSetSpacing(2);
    EXPECT_EQ(rec.count("GetUniformLocation"), 0u) << "cached after the first call";
}

} // namespace

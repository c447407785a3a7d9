/*
 * Builds one GL program per slot, plus a twin without skinning for two model slots, and tracks
 * which program is bound. Selecting a slot or setting a uniform first plays the command queue, so
 * draws already queued still use the old state. Uniform values belong to a single GL program, so
 * the setters shared by the model slots go through a record from which a switch between a program
 * and its twin sends the values missed. The terrain and tilemap setters write straight to the
 * bound program, so their slot must be selected beforehand. Locations are looked up on first use
 * and forgotten when the programs are created again.
 */
#include "render/shader_programs.h"

#include "render/command_queue.h"
#include "render/gl_dispatch.h"
#include "render/gl_init.h"
#include "render/matrix_stack.h"
#include "render/shader_sources.h"
#include "core/alloc.h"
#include "platform/log.h"

#include <cstdio>
#include <cstring>

// Indexed by slot. The entry of slot_none is never built and stays zero, so selecting that slot
// binds GL's program 0.
program_entry program_table[7];

namespace {

// Mirrors GL's binding together with rigid_bound, so that selecting the same slot again costs
// nothing. Code that calls gl.UseProgram directly has to leave the two in agreement.
int32_t current_slot;
// 1 while the current slot's rigid twin is bound in its place.
int32_t rigid_bound;

// The rigid twins of the two model programs (zeros elsewhere): the same
// fragment stage over the unskinned vertex stage alone. qzglSetBones(0)
// binds a slot's twin and any bones bind the slot's own program again.
program_entry rigid_table[7];

bool has_twin(int32_t slot)
{
    return slot == slot_norm_env || slot == slot_norm_spec_lit;
}

// Uniforms looked up per program slot; -1 = not looked up (so a program
// without the uniform is asked again at every call).
enum cached_uniform {
    // The order must match cached_uniform_names below, and the same numbers index the first rows
    // of given_values.
    u_nbones, u_bone_c, u_bone_t, u_bone_r, u_fog_color, u_fog_density, u_ambient, u_diffuse,
    u_shininess, u_specular_color, u_light_position, cached_uniform_count,
};
const char* const cached_uniform_names[cached_uniform_count] = {
    "u_nbones", "u_bone_c", "u_bone_t", "u_bone_r", "u_fog_color", "u_fog_density",
    "u_ambient", "u_diffuse", "u_shininess", "u_specular_color", "u_light_position",
};
// Per uniform, slot and variant (0 the slot's program, 1 its rigid twin).
GLint slot_locations[cached_uniform_count][7][2];

// The last value each uniform setter gave a twinned slot, and whether each
// of the slot's two programs holds it: a program bound in its twin's place
// first takes the values it missed.
enum uniform_kind { kind_1f, kind_3fv, kind_4fv, kind_matrix3 };
// Nine floats hold the largest kind, a 3x3 matrix. held[0] stands for the slot's own program and
// held[1] for its twin.
struct given_value {
    uniform_kind kind;
    float values[9];
    bool given;
    bool held[2];
};
// Continues the numbering of the cached uniforms, so that one index covers both groups: with 11
// cached uniforms, given_envmat is 11 and given_opacity 12.
enum { given_envmat = cached_uniform_count, given_opacity, given_count };
given_value given_values[7][given_count];

// Uniforms of one program each, looked up in that program.
struct single_uniform {
    const char* name;
    int32_t slot;
    GLint location;
    GLint rigid_location; // in the slot's rigid twin, when it has one
};
// The order must match the rows of single_uniforms. u_spacing_inv appears in both the terrain and
// the tilemap program, and each needs an entry of its own because locations differ between
// programs.
enum {
    s_spacing, s_spacing_inv, s_meshoffset, s_meshscale, s_texoffset, s_texscale, s_heights_dim_inv,
    s_tilemap_spacing_inv, s_tilemap_dim_inv, s_atlas_dim_inv, s_envmat, s_opacity, single_uniform_count,
};
single_uniform single_uniforms[single_uniform_count] = {
    { "u_spacing", slot_terrain, -1, -1 },        { "u_spacing_inv", slot_terrain, -1, -1 },
    { "u_meshoffset", slot_terrain, -1, -1 },     { "u_meshscale", slot_terrain, -1, -1 },
    { "u_texoffset", slot_terrain, -1, -1 },      { "u_texscale", slot_terrain, -1, -1 },
    { "u_heights_dim_inv", slot_terrain, -1, -1 }, { "u_spacing_inv", slot_tilemap, -1, -1 },
    { "u_tilemap_dim_inv", slot_tilemap, -1, -1 }, { "u_atlas_dim_inv", slot_tilemap, -1, -1 },
    { "u_envmat", slot_norm_env, -1, -1 },
    { "u_opacity", slot_norm_spec_lit, -1, -1 },
};

// The same locations for every program, so a vertex layout set up once fits whichever program is
// bound.
const struct {
    const char* name;
    GLuint location;
} attribute_locations[] = {
    { "vattr_position", 0 }, { "vattr_normal", 2 },   { "vattr_color", 3 },   { "vattr_texcoord", 8 },
    { "vattr_tangent", 9 },  { "vattr_weights", 10 }, { "vattr_bones", 11 },
};

// Lists only samplers on units other than 0, which is where GL starts each sampler. A sampler used
// by several programs needs a row for each.
const struct {
    int32_t slot;
    const char* sampler;
    GLint unit;
} sampler_units[] = {
    { slot_norm_env, "u_nmap", 1 },       { slot_norm_spec_lit, "u_nmap", 1 }, { slot_norm_spec_lit, "u_smap", 2 },
    { slot_terrain_normals, "u_shadows", 1 }, { slot_terrain, "u_nmap", 1 },   { slot_terrain, "u_smap", 2 },
    { slot_terrain, "u_heights", 3 },     { slot_terrain, "u_height_steps_x", 4 },
    { slot_terrain, "u_height_steps_z", 5 }, { slot_tilemap, "u_tilemap", 1 },
};

GLuint bound_program()
{
    return rigid_bound ? rigid_table[current_slot].program : program_table[current_slot].program;
}

GLint cached_location(cached_uniform which, int32_t slot, int32_t variant)
{
    GLint& location = slot_locations[which][slot][variant];
    if (location == -1) {
        const GLuint program = variant ? rigid_table[slot].program : program_table[slot].program;
        location = gl.GetUniformLocation(program, cached_uniform_names[which]);
    }
    return location;
}

GLint slot_location(cached_uniform which)
{
    // rigid_bound doubles as the variant index, so the lookup goes to the program that is really
    // bound.
    return cached_location(which, current_slot, rigid_bound);
}

// Asks the program of the uniform's own slot, whichever slot is selected. Sending a value to the
// location still needs that program bound.
GLint single_location_in(int which, int32_t variant)
{
    single_uniform& u = single_uniforms[which];
    GLint& location = variant ? u.rigid_location : u.location;
    if (location == -1)
        location = gl.GetUniformLocation(variant ? rigid_table[u.slot].program : program_table[u.slot].program,
                                         u.name);
    return location;
}

GLint single_location(int which)
{
    return single_location_in(which, 0);
}

// Acts on the bound program. GL ignores a location of -1, so a program without the uniform needs
// no test here.
void send_value(GLint location, const given_value& v)
{
    switch (v.kind) {
    case kind_1f: gl.Uniform1f(location, v.values[0]); break;
    case kind_3fv: gl.Uniform3fv(location, 1, v.values); break;
    case kind_4fv: gl.Uniform4fv(location, 1, v.values); break;
    case kind_matrix3: gl.UniformMatrix3fv(location, 1, GL_FALSE, v.values); break;
    }
}

// Joins the two location caches behind the numbering of given_values.
GLint given_location(int which, int32_t slot, int32_t variant)
{
    if (which == given_envmat) return single_location_in(s_envmat, variant);
    if (which == given_opacity) return single_location_in(s_opacity, variant);
    return cached_location((cached_uniform)which, slot, variant);
}

// Sends a value to the program bound for `slot` (current) and notes it for
// the slot's other program when the slot has a twin.
void give(int which, int32_t slot, uniform_kind kind, const float* values, int count)
{
    // rigid_bound describes the selected slot only; for another slot the variant is its own
    // program.
    const int32_t variant = slot == current_slot ? rigid_bound : 0;
    given_value v = { kind, {}, true, { false, false } };
    memcpy(v.values, values, sizeof(float) * (size_t)count);
    // The other variant's flag stays false, which marks the value as missed there. A fog density
    // given while the twin is bound is noted as held { false, true }, and bind_variant(0) sends it
    // to the slot's own program.
    v.held[variant] = true;
    send_value(given_location(which, slot, variant), v);
    if (has_twin(slot))
        given_values[slot][which] = v;
}

// Binds the current slot's program (0) or its rigid twin (1), which first
// takes every value the slot was given while the other was bound.
void bind_variant(int32_t variant)
{
    if (rigid_bound == variant) return;
    // Must change before the bind, because bound_program() reads it. The bind in turn must precede
    // the values below, since GL sends uniforms to the bound program.
    rigid_bound = variant;
    gl.UseProgram(bound_program());
    // The matrix uniforms are per program too, so the newly bound one needs them sent again.
    mark_all_matrices_dirty();
    gl_info.program_switches++;
    for (int which = 0; which < given_count; which++) {
        // A reference, so that the held mark lasts. GL programs keep their uniforms while unbound,
        // so a value that was sent once isn't repeated until a new one is given.
        given_value& v = given_values[current_slot][which];
        if (!v.given || v.held[variant]) continue;
        send_value(given_location(which, current_slot, variant), v);
        v.held[variant] = true;
    }
}

// Locations and recorded values are tied to particular program objects and mean nothing for new
// ones, so they are dropped before a build.
void reset_locations()
{
    for (auto& per_uniform : slot_locations)
        for (auto& per_slot : per_uniform)
            for (GLint& location : per_slot)
                location = -1;
    for (single_uniform& u : single_uniforms)
        u.location = u.rigid_location = -1;
    for (auto& per_slot : given_values)
        for (given_value& v : per_slot)
            v = given_value{};
    reset_matrix_uniform_locations();
}

// Logs a non-empty info log; the result is 1 when GL reported success.
int check_status(GLuint object, int is_program, const char* what, const char* program)
{
    GLint ok = 0, length = 0;
    if (is_program) {
        gl.GetProgramiv(object, GL_LINK_STATUS, &ok);
        gl.GetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        gl.GetShaderiv(object, GL_COMPILE_STATUS, &ok);
        gl.GetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    // GL counts the terminator in the length, so 1 is an empty log.
    if (length > 1) {
        char* text = static_cast<char*>(xmalloc(static_cast<uint32_t>(length) + 1));
        GLsizei written = 0;
        if (is_program)
            gl.GetProgramInfoLog(object, length, &written, text);
        else
            gl.GetShaderInfoLog(object, length, &written, text);
        // The written count leaves out the terminator. The extra byte allocated above keeps the
        // index in range even when it equals the length.
        text[written < length ? written : length] = 0;
        if (text[0])
            log_printf("%s for %s:\n%s\n", what, program, text);
        checked_free(text);
    }
    return ok != 0;
}

// Off ES, skips a leading ES version line along with the "//" after it, so that what the comment
// marks hid becomes the first line. A source without that exact start passes unchanged. The result
// points into the source and is not a copy.
const char* desktop_source(const char* source)
{
    static const char es_prefix[] = "#version 300 es\n//";
    if (!gl_info.es && strncmp(source, es_prefix, sizeof es_prefix - 1) == 0)
        return source + (sizeof es_prefix - 1);
    return source;
}

// Stores each GL name in the entry as soon as it exists. A failure returns 0 and leaves them
// there, for the caller to release through delete_programs().
int build_program(program_entry& entry, const program_source& source)
{
    log_printf("Creating \"%s\" shader\n", source.name);
    entry.vertex_shader = gl.CreateShader(GL_VERTEX_SHADER);
    entry.fragment_shader = gl.CreateShader(GL_FRAGMENT_SHADER);
    const char* vertex = desktop_source(source.vertex);
    const char* fragment = desktop_source(source.fragment);
    gl.ShaderSource(entry.vertex_shader, 1, &vertex, nullptr);
    gl.ShaderSource(entry.fragment_shader, 1, &fragment, nullptr);

    gl.CompileShader(entry.vertex_shader);
    if (!check_status(entry.vertex_shader, 0, "vertex shader status", source.name))
        return 0;
    gl.CompileShader(entry.fragment_shader);
    if (!check_status(entry.fragment_shader, 0, "fragment shader status", source.name))
        return 0;

    entry.program = gl.CreateProgram();
    gl.AttachShader(entry.program, entry.vertex_shader);
    gl.AttachShader(entry.program, entry.fragment_shader);
    // Must come before the link, as GL applies these bindings only when linking.
    for (const auto& attribute : attribute_locations)
        gl.BindAttribLocation(entry.program, attribute.location, attribute.name);
    gl.LinkProgram(entry.program);
    return check_status(entry.program, 1, "link status", source.name);
}

// The slot is selected because gl.Uniform1i reaches only the bound program. A sampler that the
// linker dropped has location -1 and is skipped.
void set_sampler_unit(int32_t slot, const char* sampler, GLint unit)
{
    qzglUseProgram(slot);
    GLint location = gl.GetUniformLocation(program_table[slot].program, sampler);
    if (location >= 0)
        gl.Uniform1i(location, unit);
    qzglUseProgram(slot_none);
}

// The rigid twins: built, their samplers on the units of their slot's, and
// the lit one opaque.
int build_rigid_twins()
{
    for (int32_t slot = slot_unlit; slot <= slot_tilemap; slot++) {
        if (!has_twin(slot))
            continue;
        const program_source& own = program_sources[slot - 1];
        char name[40];
        snprintf(name, sizeof name, "%s rigid", own.name);
        if (!build_program(rigid_table[slot], program_source{ name, rigid_model_vertex, own.fragment }))
            return 0;
        // Bound directly, since qzglUseProgram() only binds a slot's own program. The bind of 0 at
        // the end of the pass matches current_slot, which is still slot_none here.
        gl.UseProgram(rigid_table[slot].program);
        for (const auto& s : sampler_units) {
            GLint location = s.slot == slot ? gl.GetUniformLocation(rigid_table[slot].program, s.sampler) : -1;
            if (location >= 0)
                gl.Uniform1i(location, s.unit);
        }
        // GL starts uniforms at 0, which would leave the twin fully transparent. The value
        // bypasses the record: the slot's own program gets the same 1 in qzglCreatePrograms(), so
        // neither has missed anything.
        if (slot == slot_norm_spec_lit)
            gl.Uniform1f(single_location_in(s_opacity, 1), 1);
        gl.UseProgram(0);
    }
    return 1;
}

// Copes with a half-built entry, because each name is tested separately; shaders left by a failed
// compile have no program to be detached from. Without a context only the entry is cleared.
void delete_program_entry(program_entry& entry, bool context)
{
    if (context) {
        if (entry.program) {
            if (entry.vertex_shader)
                gl.DetachShader(entry.program, entry.vertex_shader);
            if (entry.fragment_shader)
                gl.DetachShader(entry.program, entry.fragment_shader);
        }
        if (entry.vertex_shader)
            gl.DeleteShader(entry.vertex_shader);
        if (entry.fragment_shader)
            gl.DeleteShader(entry.fragment_shader);
        if (entry.program)
            gl.DeleteProgram(entry.program);
    }
    entry = program_entry{};
}

} // namespace

int32_t current_program_slot()
{
    return current_slot;
}

GLuint program_name(int32_t slot)
{
    return program_table[slot].program;
}

GLuint rigid_program_name(int32_t slot)
{
    return rigid_table[slot].program;
}

GLuint current_program()
{
    return bound_program();
}

// Tells a slot's program from its twin: slot 2 gives 2, or 9 with the twin bound. Adding 7, the
// size of the tables, keeps the two ranges apart.
int32_t current_program_key()
{
    return current_slot + (rigid_bound ? 7 : 0);
}

// Returns 1 when every program and twin was built, or 0 after releasing whatever was. The tables
// are wiped without deleting their contents, so programs of an earlier call must go through
// delete_programs() first.
int qzglCreatePrograms()
{
    memset(program_table, 0, sizeof program_table);
    memset(rigid_table, 0, sizeof rigid_table);
    current_slot = slot_none;
    rigid_bound = 0;
    reset_locations();
    // program_sources has no row for slot_none, hence the index one lower than the slot.
    for (int32_t slot = slot_unlit; slot <= slot_tilemap; slot++) {
        if (!build_program(program_table[slot], program_sources[slot - 1])) {
            delete_programs();
            return 0;
        }
    }
    if (!build_rigid_twins()) {
        delete_programs();
        return 0;
    }
    for (const auto& s : sampler_units)
        set_sampler_unit(s.slot, s.sampler, s.unit);
    // Lit models are opaque unless a ghost is being drawn.
    qzglUseProgram(slot_norm_spec_lit);
    // Sent to the slot's own program, which is the one bound right after its selection.
    gl.Uniform1f(single_location(s_opacity), 1);
    qzglUseProgram(slot_none);
    return 1;
}

void delete_programs()
{
    // Without a dispatch table the context, and its programs, are gone.
    const bool context = gl.DeleteProgram != nullptr;
    // With the mirror back at slot_none, the next selection of a slot is not mistaken for a
    // repeat.
    current_slot = slot_none;
    rigid_bound = 0;
    for (program_entry& entry : program_table)
        delete_program_entry(entry, context);
    for (program_entry& entry : rigid_table)
        delete_program_entry(entry, context);
}

void qzglUseProgram(int32_t slot)
{
    // Slots out of range are ignored. Selecting the current slot again changes nothing, so a twin
    // bound by qzglSetBones() stays bound.
    if (slot < slot_none || slot > slot_tilemap || slot == current_slot)
        return;
    // Must run before the switch, so that queued draws go out with the program they were queued
    // for.
    qzglPlayQueue();
    current_slot = slot;
    // A newly selected slot starts on its own program; only qzglSetBones() moves it to the twin.
    rigid_bound = 0;
    gl.UseProgram(program_table[slot].program);
    mark_all_matrices_dirty();
    gl_info.program_switches++;
}

// Reaches the selected slot alone, with its twin served later through the record. Other slots keep
// their own fog colour, so each slot that shows fog has to be given it.
void qzglSetFogColor(const float* rgb)
{
    qzglPlayQueue();
    give(u_fog_color, current_slot, kind_3fv, rgb, 3);
}

void qzglSetFogDensity(float density)
{
    qzglPlayQueue();
    give(u_fog_density, current_slot, kind_1f, &density, 1);
}

// Four floats here, where the diffuse and specular colours take three. The kind has to match the
// type declared in the shader, or GL rejects the call.
void qzglSetAmbient(const float* rgba)
{
    qzglPlayQueue();
    give(u_ambient, current_slot, kind_4fv, rgba, 4);
}

void qzglSetDiffuse(const float* rgb)
{
    qzglPlayQueue();
    give(u_diffuse, current_slot, kind_3fv, rgb, 3);
}

void qzglSetShininess(float shininess)
{
    qzglPlayQueue();
    give(u_shininess, current_slot, kind_1f, &shininess, 1);
}

void qzglSetSpecularColor(const float* rgb)
{
    qzglPlayQueue();
    give(u_specular_color, current_slot, kind_3fv, rgb, 3);
}

void qzglSetLightPosition(const float* xyz)
{
    qzglPlayQueue();
    give(u_light_position, current_slot, kind_3fv, xyz, 3);
}

// Uploads the bone arrays for the next draws, or chooses the rigid twin when n is 0, in which case
// the pointers aren't read. A slot without a twin gets a bone count of 0 instead. For n = 2 it
// reads 6 floats each from centres and translations and 18 from rotations.
void qzglSetBones(int32_t n, const float* centres, const float* translations, const float* rotations)
{
    if (current_slot == slot_none)
        return;
    qzglPlayQueue();
    // An unskinned draw goes through the rigid twin, which has no bones.
    if (has_twin(current_slot))
        bind_variant(n == 0 ? 1 : 0);
    if (rigid_bound)
        return;
    // The location of u_nbones stands for all four, which are looked up together. The twin is
    // ruled out by now, so slot_location() asks the slot's own program.
    if (slot_locations[u_nbones][current_slot][0] == -1) {
        slot_location(u_nbones);
        slot_location(u_bone_c);
        slot_location(u_bone_t);
        slot_location(u_bone_r);
    }
    gl.Uniform1i(slot_locations[u_nbones][current_slot][0], n);
    if (n >= 1) {
        gl.Uniform3fv(slot_locations[u_bone_c][current_slot][0], n, centres);
        gl.Uniform3fv(slot_locations[u_bone_t][current_slot][0], n, translations);
        gl.UniformMatrix3fv(slot_locations[u_bone_r][current_slot][0], n, GL_FALSE, rotations);
    }
}

// Selects the slot it needs by itself and ends on slot_unlit, not on the slot that was current
// before, so the caller must select its own again.
void qzglSetEnvMatrix(const float* rows)
{
    qzglPlayQueue();
    qzglUseProgram(slot_norm_env);
    float columns[9];
    // GL takes the matrix by columns when the transpose flag is false, so the rows are turned
    // round: rows[1], row 0 and column 1, lands in columns[3].
    for (int row = 0; row < 3; row++)
        for (int column = 0; column < 3; column++)
            columns[column * 3 + row] = rows[row * 3 + column];
    give(given_envmat, slot_norm_env, kind_matrix3, columns, 9);
    qzglUseProgram(slot_unlit);
}

// Does nothing unless the lit slot is selected. The value lasts until the next call, so after a
// translucent draw 1 must be set again.
void qzglSetOpacity(float opacity)
{
    if (current_slot != slot_norm_spec_lit)
        return;
    qzglPlayQueue();
    give(given_opacity, slot_norm_spec_lit, kind_1f, &opacity, 1);
}

// Sends the inverse along with the spacing so that the two always agree: 2 goes with 0.5. The
// spacing must not be 0.
void qzglSetSpacing(float spacing)
{
    qzglPlayQueue();
    gl.Uniform1f(single_location(s_spacing), spacing);
    gl.Uniform1f(single_location(s_spacing_inv), 1.0f / spacing);
}

// The offset is two floats. The locations are those of the terrain program, which must be the one
// bound.
void qzglSetMeshTransform(const float* offset, float scale)
{
    qzglPlayQueue();
    gl.Uniform2fv(single_location(s_meshoffset), 1, offset);
    gl.Uniform1f(single_location(s_meshscale), scale);
}

void qzglSetTexTransform(const float* offset, float scale)
{
    qzglPlayQueue();
    gl.Uniform2fv(single_location(s_texoffset), 1, offset);
    gl.Uniform1f(single_location(s_texscale), scale);
}

void qzglSetHeightsDimInv(float value)
{
    qzglPlayQueue();
    gl.Uniform1f(single_location(s_heights_dim_inv), value);
}

// Needs the tilemap slot selected. The inverse spacing set here is separate from the terrain's,
// although the shaders use one name for both.
void qzglSetTilemapParams(float spacing_inv, float tilemap_dim_inv, float atlas_dim_inv)
{
    qzglPlayQueue();
    gl.Uniform1f(single_location(s_tilemap_spacing_inv), spacing_inv);
    gl.Uniform1f(single_location(s_tilemap_dim_inv), tilemap_dim_inv);
    gl.Uniform1f(single_location(s_atlas_dim_inv), atlas_dim_inv);
}

#include "render/shader_programs.h"

#include "render/command_queue.h"
#include "render/gl_dispatch.h"
#include "render/gl_init.h"
#include "render/matrix_stack.h"
#include "render/shader_sources.h"
#include "core/alloc.h"
#include "platform/log.h"

#include <cstring>

program_entry program_table[7];

namespace {

int32_t current_slot;

// Uniforms looked up per program slot; -1 = not looked up (so a program
// without the uniform is asked again at every call).
enum cached_uniform {
    u_nbones, u_bone_c, u_bone_t, u_bone_r, u_fog_color, u_fog_density, u_ambient, u_diffuse,
    u_shininess, u_specular_color, u_light_position, cached_uniform_count,
};
const char* const cached_uniform_names[cached_uniform_count] = {
    "u_nbones", "u_bone_c", "u_bone_t", "u_bone_r", "u_fog_color", "u_fog_density",
    "u_ambient", "u_diffuse", "u_shininess", "u_specular_color", "u_light_position",
};
GLint slot_locations[cached_uniform_count][7];

// Uniforms of one program each, looked up in that program.
struct single_uniform {
    const char* name;
    int32_t slot;
    GLint location;
};
enum {
    s_spacing, s_spacing_inv, s_meshoffset, s_meshscale, s_texoffset, s_texscale, s_heights_dim_inv,
    s_tilemap_spacing_inv, s_tilemap_dim_inv, s_atlas_dim_inv, s_envmat, s_opacity, single_uniform_count,
};
single_uniform single_uniforms[single_uniform_count] = {
    { "u_spacing", slot_terrain, -1 },        { "u_spacing_inv", slot_terrain, -1 },
    { "u_meshoffset", slot_terrain, -1 },     { "u_meshscale", slot_terrain, -1 },
    { "u_texoffset", slot_terrain, -1 },      { "u_texscale", slot_terrain, -1 },
    { "u_heights_dim_inv", slot_terrain, -1 }, { "u_spacing_inv", slot_tilemap, -1 },
    { "u_tilemap_dim_inv", slot_tilemap, -1 }, { "u_atlas_dim_inv", slot_tilemap, -1 },
    { "u_envmat", slot_norm_env, -1 },
    { "u_opacity", slot_norm_spec_lit, -1 },
};

const struct {
    const char* name;
    GLuint location;
} attribute_locations[] = {
    { "vattr_position", 0 }, { "vattr_normal", 2 },   { "vattr_color", 3 },   { "vattr_texcoord", 8 },
    { "vattr_tangent", 9 },  { "vattr_weights", 10 }, { "vattr_bones", 11 },
};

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

GLint slot_location(cached_uniform which)
{
    GLint& location = slot_locations[which][current_slot];
    if (location == -1)
        location = gl.GetUniformLocation(program_table[current_slot].program, cached_uniform_names[which]);
    return location;
}

GLint single_location(int which)
{
    single_uniform& u = single_uniforms[which];
    if (u.location == -1)
        u.location = gl.GetUniformLocation(program_table[u.slot].program, u.name);
    return u.location;
}

void reset_locations()
{
    for (auto& per_slot : slot_locations)
        for (GLint& location : per_slot)
            location = -1;
    for (single_uniform& u : single_uniforms)
        u.location = -1;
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
    if (length > 1) {
        char* text = static_cast<char*>(xmalloc(static_cast<uint32_t>(length) + 1));
        GLsizei written = 0;
        if (is_program)
            gl.GetProgramInfoLog(object, length, &written, text);
        else
            gl.GetShaderInfoLog(object, length, &written, text);
        text[written < length ? written : length] = 0;
        if (text[0])
            log_printf("%s for %s:\n%s\n", what, program, text);
        checked_free(text);
    }
    return ok != 0;
}

const char* desktop_source(const char* source)
{
    static const char es_prefix[] = "#version 300 es\n//";
    if (!gl_info.es && strncmp(source, es_prefix, sizeof es_prefix - 1) == 0)
        return source + (sizeof es_prefix - 1);
    return source;
}

int build_program(int32_t slot, const program_source& source)
{
    program_entry& entry = program_table[slot];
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
    for (const auto& attribute : attribute_locations)
        gl.BindAttribLocation(entry.program, attribute.location, attribute.name);
    gl.LinkProgram(entry.program);
    return check_status(entry.program, 1, "link status", source.name);
}

void set_sampler_unit(int32_t slot, const char* sampler, GLint unit)
{
    qzglUseProgram(slot);
    GLint location = gl.GetUniformLocation(program_table[slot].program, sampler);
    if (location >= 0)
        gl.Uniform1i(location, unit);
    qzglUseProgram(slot_none);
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

int qzglCreatePrograms()
{
    memset(program_table, 0, sizeof program_table);
    current_slot = slot_none;
    reset_locations();
    for (int32_t slot = slot_unlit; slot <= slot_tilemap; slot++) {
        if (!build_program(slot, program_sources[slot - 1])) {
            delete_programs();
            return 0;
        }
    }
    for (const auto& s : sampler_units)
        set_sampler_unit(s.slot, s.sampler, s.unit);
    // Lit models are opaque unless a ghost is being drawn.
    qzglUseProgram(slot_norm_spec_lit);
    gl.Uniform1f(single_location(s_opacity), 1);
    qzglUseProgram(slot_none);
    return 1;
}

void delete_programs()
{
    // Without a dispatch table the context, and its programs, are gone.
    const bool context = gl.DeleteProgram != nullptr;
    current_slot = slot_none;
    for (program_entry& entry : program_table) {
        if (!context) {
            entry = program_entry{};
            continue;
        }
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
        entry = program_entry{};
    }
}

void qzglUseProgram(int32_t slot)
{
    if (slot < slot_none || slot > slot_tilemap || slot == current_slot)
        return;
    qzglPlayQueue();
    current_slot = slot;
    gl.UseProgram(program_table[slot].program);
    mark_all_matrices_dirty();
    gl_info.program_switches++;
}

void qzglSetFogColor(const float* rgb)
{
    qzglPlayQueue();
    gl.Uniform3fv(slot_location(u_fog_color), 1, rgb);
}

void qzglSetFogDensity(float density)
{
    qzglPlayQueue();
    gl.Uniform1f(slot_location(u_fog_density), density);
}

void qzglSetAmbient(const float* rgba)
{
    qzglPlayQueue();
    gl.Uniform4fv(slot_location(u_ambient), 1, rgba);
}

void qzglSetDiffuse(const float* rgb)
{
    qzglPlayQueue();
    gl.Uniform3fv(slot_location(u_diffuse), 1, rgb);
}

void qzglSetShininess(float shininess)
{
    qzglPlayQueue();
    gl.Uniform1f(slot_location(u_shininess), shininess);
}

void qzglSetSpecularColor(const float* rgb)
{
    qzglPlayQueue();
    gl.Uniform3fv(slot_location(u_specular_color), 1, rgb);
}

void qzglSetLightPosition(const float* xyz)
{
    qzglPlayQueue();
    gl.Uniform3fv(slot_location(u_light_position), 1, xyz);
}

void qzglSetBones(int32_t n, const float* centres, const float* translations, const float* rotations)
{
    if (current_slot == slot_none)
        return;
    qzglPlayQueue();
    if (slot_locations[u_nbones][current_slot] == -1) {
        slot_location(u_nbones);
        slot_location(u_bone_c);
        slot_location(u_bone_t);
        slot_location(u_bone_r);
    }
    gl.Uniform1i(slot_locations[u_nbones][current_slot], n);
    if (n >= 1) {
        gl.Uniform3fv(slot_locations[u_bone_c][current_slot], n, centres);
        gl.Uniform3fv(slot_locations[u_bone_t][current_slot], n, translations);
        gl.UniformMatrix3fv(slot_locations[u_bone_r][current_slot], n, GL_FALSE, rotations);
    }
}

void qzglSetEnvMatrix(const float* rows)
{
    qzglPlayQueue();
    qzglUseProgram(slot_norm_env);
    float columns[9];
    for (int row = 0; row < 3; row++)
        for (int column = 0; column < 3; column++)
            columns[column * 3 + row] = rows[row * 3 + column];
    gl.UniformMatrix3fv(single_location(s_envmat), 1, GL_FALSE, columns);
    qzglUseProgram(slot_unlit);
}

void qzglSetOpacity(float opacity)
{
    if (current_slot != slot_norm_spec_lit)
        return;
    qzglPlayQueue();
    gl.Uniform1f(single_location(s_opacity), opacity);
}

void qzglSetSpacing(float spacing)
{
    qzglPlayQueue();
    gl.Uniform1f(single_location(s_spacing), spacing);
    gl.Uniform1f(single_location(s_spacing_inv), 1.0f / spacing);
}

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

void qzglSetTilemapParams(float spacing_inv, float tilemap_dim_inv, float atlas_dim_inv)
{
    qzglPlayQueue();
    gl.Uniform1f(single_location(s_tilemap_spacing_inv), spacing_inv);
    gl.Uniform1f(single_location(s_tilemap_dim_inv), tilemap_dim_inv);
    gl.Uniform1f(single_location(s_atlas_dim_inv), atlas_dim_inv);
}

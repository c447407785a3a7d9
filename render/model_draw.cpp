/*
 * Every draw call first picks one level of detail from the camera distance, then hands the bones
 * to GL and walks that level's parts, setting uniforms before each indexed draw. Ordinary and
 * reflective parts go through separate calls, so a model with both needs two passes. The camera
 * position, lighting colours, opacity and specular map flag are globals that must be set before
 * the calls that read them. The wireframe bypasses all this and reads the positions kept in
 * memory.
 */
#include "render/model_draw.h"

#include "render/gl_direct.h"
#include "render/render_options.h"
#include "render/shader_programs.h"
#include "render/vertex_batch.h"

#include <algorithm>

float model_camera_position[3] = { 0, 0, 0 };
model_light_colours model_lighting = { { 1, 1, 1 }, { 0, 0, 0 }, { 0, 0, 0 } };
int32_t specular_map_bound = 0;
float model_opacity = 1;
int32_t model_triangle_count = 0;
int32_t model_vertex_count = 0;

// Compares squares to spare a root, and relies on the chain being sorted by ascending distance.
// With levels at 4 and 8, scale 1, bias 0 and an object 5 away, 16 > 25 fails and 64 > 25 stops
// the walk, so the level at 4 is drawn.
const model* choose_model_level(const model* m, const float* position, float scale, float bias)
{
    float dx = position[0] - model_camera_position[0];
    float dy = position[1] - model_camera_position[1];
    float dz = position[2] - model_camera_position[2];
    float d2 = (dx * dx + dy * dy + dz * dz) * scale * scale;
    const model* level = m;
    for (const model* next = m->next_lod; next; next = next->next_lod) {
        // A bias at or above the level's distance selects that level however near the object is.
        // Without the sign test, the square of a negative reach would count as a distance.
        float reach = next->lod_distance - bias;
        if (reach > 0 && reach * reach > d2)
            break;
        level = next;
    }
    return level;
}

namespace {

const model* level_to_draw(const model* m, const float* position)
{
    return choose_model_level(m, position, render_options.model_lod_scale, render_options.model_lod_bias);
}

void draw_part(const mesh_part* part)
{
    model_triangle_count += part->triangle_count;
    model_vertex_count += part->vertex_count;
    qzglBindVertexArray(part->vertex_array);
    // The null pointer is an offset of 0 into the index buffer that upload_part_buffers recorded
    // in the vertex array.
    qzglDrawElements(GL_TRIANGLES, 3 * part->triangle_count, GL_UNSIGNED_INT, nullptr);
    qzglBindVertexArray(0);
}

void set_part_lighting(const mesh_part* part)
{
    qzglSetOpacity(model_opacity);
    // The part's colour goes in as ambient light and the sun's terms are black, so the track
    // lighting has no say.
    if (part->shininess == shininess_self_lit) {
        const float ambient[4] = { part->colour[0], part->colour[1], part->colour[2], 1 };
        const float zero[3] = { 0, 0, 0 };
        qzglSetAmbient(ambient);
        qzglSetDiffuse(zero);
        qzglSetSpecularColor(zero);
        qzglSetShininess(1);
        return;
    }
    const model_light_colours& l = model_lighting;
    const float ambient[4] = { l.ambient[0] + l.global_ambient[0], l.ambient[1] + l.global_ambient[1],
                               l.ambient[2] + l.global_ambient[2], 1 };
    qzglSetAmbient(ambient);
    qzglSetDiffuse(l.sun);
    // Without a map the part's colour tints the highlight: sun 0.8 and colour 0.5 give 0.4. With a
    // map the sun's colour goes in untinted.
    if (specular_map_bound) {
        qzglSetSpecularColor(l.sun);
    } else {
        const float specular[3] = { l.sun[0] * part->colour[0], l.sun[1] * part->colour[1],
                                    l.sun[2] * part->colour[2] };
        qzglSetSpecularColor(specular);
    }
    // Keeps the exponent positive; a file value of 0 becomes 0.125.
    qzglSetShininess(std::max(part->shininess, 0.125f));
}

} // namespace

void draw_model_skinned(const model* m, const float* position, int32_t bone_count, const float* bone_centres,
                        const float* bone_translations, const float* bone_rotations)
{
    const model* level = level_to_draw(m, position);
    qzglSetBones(bone_count, bone_centres, bone_translations, bone_rotations);
    for (const mesh_part* part = level; part; part = part->next_part) {
        // The reflective part ends the ordinary ones of a level.
        if (part->shininess == shininess_reflective)
            break;
        set_part_lighting(part);
        draw_part(part);
    }
}

void draw_model_reflective_skinned(const model* m, const float* position, int32_t bone_count,
                                   const float* bone_centres, const float* bone_translations,
                                   const float* bone_rotations)
{
    const model* level = level_to_draw(m, position);
    qzglSetBones(bone_count, bone_centres, bone_translations, bone_rotations);
    for (const mesh_part* part = level; part; part = part->next_part) {
        // Skips rather than stops, so reflective parts are found wherever they stand in the chain.
        if (part->shininess != shininess_reflective)
            continue;
        const float specular[3] = { part->colour[0] * part->reflectivity, part->colour[1] * part->reflectivity,
                                    part->colour[2] * part->reflectivity };
        qzglSetSpecularColor(specular);
        draw_part(part);
    }
}

void draw_model(const model* m, const float* position)
{
    draw_model_skinned(m, position, 0, nullptr, nullptr, nullptr);
}

void draw_model_reflective(const model* m, const float* position)
{
    draw_model_reflective_skinned(m, position, 0, nullptr, nullptr, nullptr);
}

// The flag on m gathers the parts of the full-detail level; coarser levels are not consulted.
int model_has_reflective_parts(const model* m)
{
    return render_options.reflections && m->reflective ? 1 : 0;
}

void draw_model_wireframe(const model* m)
{
    // The chain is sorted by distance, so its last level is the coarsest.
    const model* level = m;
    while (level->next_lod)
        level = level->next_lod;
    const float* p = level->positions;
    // qzglVertex3f makes room in the store when it fills, so a part of any
    // size is drawn whole.
    qzglBegin(GL_LINES);
    for (int32_t i = 0; i < level->triangle_count; i++) {
        const uint32_t* t = level->triangles + 3 * i;
        // Six end points make three lines; an edge shared by two triangles is drawn twice.
        const uint32_t edges[6] = { t[0], t[1], t[1], t[2], t[2], t[0] };
        for (uint32_t v : edges)
            qzglVertex3f(p[3 * v], p[3 * v + 1], p[3 * v + 2]);
    }
    qzglEnd();
}

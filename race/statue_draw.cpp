// Drawing the statues: a lit pass over every textured statue, binding each
// texture only when it changes, then an additive reflection pass over the
// statues with reflective parts.
#include <cmath>
#include <initializer_list>

#include "race/lighting.h"
#include "race/statues.h"
#include "render/command_queue.h"
#include "render/model.h"
#include "render/model_draw.h"
#include "render/render_options.h"
#include "render/shader_programs.h"
#include "render/vertex_batch.h"

// Upright (y straight up), its z axis level from the statue toward the
// camera; row-major like a statue's orientation.
static void facing_orientation(float* o, const float* position, const float* camera)
{
    float dx = camera[0] - position[0], dz = camera[2] - position[2];
    // Only the level distance counts, so the statue never leans toward a camera above or below it.
    // A camera straight overhead gives length 0, and the z axis then falls back to world z.
    float length = std::sqrt(dx * dx + dz * dz);
    if (length > 0) {
        dx /= length;
        dz /= length;
    } else {
        dx = 0;
        dz = 1;
    }
    // The columns are the axes: a camera toward +x gives z axis (1, 0, 0) and x axis (0, 0, -1).
    const float rows[9] = {dz, 0, dx, 0, 1, 0, -dx, 0, dz};
    for (int k = 0; k < 9; k++) o[k] = rows[k];
}

void draw_statue(int32_t index, const float* camera, int reflection)
{
    const statue* s = statue_at(index);
    const statue_art* art = statue_art_at(index);
    float dx = s->position[0] - camera[0], dy = s->position[1] - camera[1], dz = s->position[2] - camera[2];
    float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (statue_model_detail <= 10) {
        // Detail 5 draws statues out to 500 units and detail 10 out to 2000; above 10 there is no
        // limit. The early return comes before the matrix push, which keeps the stack balanced.
        float limit = 20.0f * (float)statue_model_detail * (float)statue_model_detail;
        if (distance > limit) return;
    }
    qzglPushMatrix();
    qzglTranslatef(s->position[0], s->position[1], s->position[2]);
    float orientation[9];
    const float* o = s->orientation;
    float near = distance * render_options.model_lod_scale, far = s->upright - render_options.model_lod_bias;
    // Beyond its own upright distance, adjusted by the detail options, a statue is turned to face
    // the camera; an upright value of 0 keeps its stored orientation at any range.
    if (s->upright != 0 && near * near > far * far) {
        facing_orientation(orientation, s->position, camera);
        o = orientation;
    }
    float m[16] = {};
    // OpenGL expects column-major matrices, so the row-major orientation is transposed while it is
    // copied.
    for (int column = 0; column < 3; column++)
        for (int row = 0; row < 3; row++) m[column * 4 + row] = o[row * 3 + column];
    m[15] = 1;
    qzglMultMatrixf(m);
    float* colour = immediate_batch.current_color;
    // The current colour is shared with other drawing, so it is put back to white for each statue.
    colour[0] = colour[1] = colour[2] = colour[3] = 1;
    if (reflection)
        draw_model_reflective_skinned(art->shown, s->position, art->bone_count, art->rest_centres, art->bone_centres,
                                      art->bone_rotations);
    else
        draw_model_skinned(art->shown, s->position, art->bone_count, art->rest_centres, art->bone_centres,
                           art->bone_rotations);
    qzglPopMatrix();
}

// Binds the texture on the unit unless it is bound there already.
static int bind_changed(GLenum unit, texture_id texture, texture_id* last)
{
    if (texture == *last) return 0;
    // The active unit changes only when a bind is needed, so callers select unit 0 themselves
    // before drawing.
    qzglActiveTexture(unit);
    qzglBindTexture(GL_TEXTURE_2D, texture);
    gl_info.texture_changes++;
    *last = texture;
    return 1;
}

void draw_statues(const float* camera)
{
    qzglUseProgram(slot_norm_spec_lit);
    qzglEnable(GL_BLEND);
    qzglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    texture_id last_diffuse = 0, last_normal = 0, last_specular = 0;
    for (int32_t i = 0; i < statue_count(); i++) {
        const statue_art* art = statue_art_at(i);
        if (!art->shown || !art->diffuse) continue;
        bind_changed(GL_TEXTURE0, art->diffuse, &last_diffuse);
        // Statues without a map get a neutral texture, so one program serves them all and no map
        // from the statue before lingers on the unit.
        bind_changed(GL_TEXTURE1, art->normal_map ? art->normal_map : flat_normal_texture, &last_normal);
        if (bind_changed(GL_TEXTURE2, art->specular ? art->specular : white_texture, &last_specular))
            specular_map_bound = art->specular ? 1 : 0;
        qzglActiveTexture(GL_TEXTURE0);
        draw_statue(i, camera, 0);
    }
    // Going from the highest unit down leaves unit 0 active at the end.
    for (GLenum unit : {GL_TEXTURE2, GL_TEXTURE1, GL_TEXTURE0}) {
        qzglActiveTexture(unit);
        qzglBindTexture(GL_TEXTURE_2D, 0);
    }

    qzglUseProgram(slot_norm_env);
    // Reflections are added in full to the lit colours already drawn.
    qzglBlendFunc(GL_ONE, GL_ONE);
    qzglActiveTexture(GL_TEXTURE0);
    // Unit 0 holds the sky map for the whole pass, so only the normal map on unit 1 changes
    // between statues.
    qzglBindTexture(GL_TEXTURE_2D, track_sky.sky_env);
    // Unit 1 was unbound above. Without this reset, a first statue using the normal map bound last
    // would skip its bind and be drawn with none.
    last_normal = 0;
    for (int32_t i = 0; i < statue_count(); i++) {
        const statue_art* art = statue_art_at(i);
        if (!art->shown || !art->diffuse || !model_has_reflective_parts(art->shown)) continue;
        bind_changed(GL_TEXTURE1, art->normal_map ? art->normal_map : flat_normal_texture, &last_normal);
        qzglActiveTexture(GL_TEXTURE0);
        draw_statue(i, camera, 1);
    }
    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
        qzglActiveTexture(unit);
        qzglBindTexture(GL_TEXTURE_2D, 0);
    }
    // Later drawing gets blending switched off and the unlit program back.
    qzglDisable(GL_BLEND);
    qzglUseProgram(slot_unlit);
}

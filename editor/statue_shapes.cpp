// Statue wireframes and collision spheres in the editor view.
#include "editor/statue_shapes.h"

#include "bike/collision_shape.h"
#include "editor/ground_marks.h"
#include "race/statues.h"
#include "render/command_queue.h"
#include "render/model_draw.h"
#include "render/shader_programs.h"
#include "render/vertex_batch.h"

int statue_sphere_at(int32_t index, int32_t sphere, float centre[3], float* radius)
{
    if (index < 0 || index >= statue_count()) return 0;
    const statue* s = statue_at(index);
    if (!s->shape) return 0;
    // A statue's copy has its centres placed in the world by the last
    // contact test; the master holds them in the shape's own frame.
    const shape_set* own = s->shape->master ? s->shape->master : s->shape;
    float c[3];
    if (!shape_sphere(own, sphere, c, radius)) return 0;
    const float* o = s->orientation;
    for (int row = 0; row < 3; row++)
        centre[row] = o[row * 3] * c[0] + o[row * 3 + 1] * c[1] + o[row * 3 + 2] * c[2] + s->position[row];
    return 1;
}

void draw_statue_wireframes()
{
    qzglUseProgram(slot_unlit);
    qzglActiveTexture(GL_TEXTURE0);
    set_mark_colour(0, 0, 0, 1);
    for (int32_t i = 0; i < statue_count(); i++) {
        const statue* s = statue_at(i);
        const statue_art* art = statue_art_at(i);
        if (!art->shown) continue;
        qzglBindTexture(GL_TEXTURE_2D, art->diffuse);
        qzglPushMatrix();
        qzglTranslatef(s->position[0], s->position[1], s->position[2]);
        // The stored rows are the rows of the model matrix's upper left.
        float m[16] = {};
        for (int column = 0; column < 3; column++)
            for (int row = 0; row < 3; row++) m[column * 4 + row] = s->orientation[row * 3 + column];
        m[15] = 1;
        qzglMultMatrixf(m);
        draw_model_wireframe(art->shown);
        qzglPopMatrix();
    }
    qzglBindTexture(GL_TEXTURE_2D, 0);
    set_mark_colour(1, 1, 1, 1);
}

void draw_collision_spheres()
{
    qzglUseProgram(slot_unlit);
    qzglActiveTexture(GL_TEXTURE0);
    // Over the ground and the statues: the circles lie at height 0, which
    // the terrain and the statues' bodies would hide.
    qzglDepthFunc(GL_ALWAYS);
    begin_marks();
    set_mark_colour(0, 0, 0, 1);
    for (int32_t i = 0; i < statue_count(); i++) {
        float centre[3], radius;
        for (int32_t k = 0; statue_sphere_at(i, k, centre, &radius); k++) draw_circle(centre[0], centre[2], radius);
    }
    end_marks();
    qzglDepthFunc(GL_LEQUAL);
}

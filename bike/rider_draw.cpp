/*
 * Draws one rider and bike from the poses of their physics bodies. The poses are first copied into
 * a rider_drawing, where the torso is tilted and the skeleton and head are posed, and both passes
 * then read only that copy and the slot's models and textures. The normal pass must come first,
 * because the reflection pass adds light on top of it and relies on blending being enabled. The
 * view type and a running crash decide which parts are left out. Line markers can follow as a
 * debugging aid.
 */
#include "bike/rider_draw.h"

#include <cmath>
#include <cstring>

#include "bike/bike_info.h"
#include "bike/race_shared.h"
#include "bike/rider_body.h"
#include "bike/rider_pose.h"
#include "bike/rider_services.h"
#include "bike/rider_slot.h"
#include "core/vecmath.h"
#include "render/command_queue.h"
#include "render/gl_init.h"
#include "render/matrix_stack.h"
#include "render/model.h"
#include "render/model_draw.h"
#include "render/render_options.h"
#include "render/shader_programs.h"
#include "render/view_planes.h"
#include "render/vertex_batch.h"

namespace {

// What one drawing of a rider works from: copies of the bodies' poses (the
// rider's tilted) and the posed skeleton.
struct rider_drawing {
    rider_slot* slot;
    const bike_info* row;
    int view;
    // Set for the views other than outside while no crash is running; the passes then leave out
    // some parts of the bike.
    bool close;
    drawn_pose poses[RIDER_BODIES];
    rider_skeleton skeleton;
    float head_position[3];
    float head_rotation[9];
};

void bind_group(const texture_id maps[TEXTURE_MAPS])
{
    // Unit 2 takes the specular map, unit 1 the normal map and unit 0 the colour map. A missing
    // map gets a plain texture so that nothing from the previous group shows through. Unit 0 is
    // left active for the code that follows.
    qzglActiveTexture(GL_TEXTURE2);
    if (maps[TEXTURE_SPECULAR_MAP]) {
        qzglBindTexture(GL_TEXTURE_2D, maps[TEXTURE_SPECULAR_MAP]);
        specular_map_bound = 1;
    } else {
        qzglBindTexture(GL_TEXTURE_2D, white_texture);
        specular_map_bound = 0;
    }
    qzglActiveTexture(GL_TEXTURE1);
    qzglBindTexture(GL_TEXTURE_2D, maps[TEXTURE_NORMAL_MAP] ? maps[TEXTURE_NORMAL_MAP] : flat_normal_texture);
    qzglUseProgram(slot_norm_spec_lit);
    qzglActiveTexture(GL_TEXTURE0);
    qzglBindTexture(GL_TEXTURE_2D, maps[TEXTURE_MAP] ? maps[TEXTURE_MAP] : white_texture);
}

// The pose as a column-major 4 x 4 matrix.
void pose_matrix(const float position[3], const float rotation[9], float m[16])
{
    for (int column = 0; column < 3; column++) {
        // The rotation is stored by rows and OpenGL wants columns, so the indexes are swapped; the
        // position goes into elements 12 to 14.
        for (int row = 0; row < 3; row++) m[column * 4 + row] = rotation[row * 3 + column];
        m[column * 4 + 3] = 0;
    }
    for (int row = 0; row < 3; row++) m[12 + row] = position[row];
    m[15] = 1;
}

void draw_placed(const model* m, const float position[3], const float rotation[9], bool reflective)
{
    // A slot need not have every model: a missing one is simply not drawn.
    if (!m) return;
    float matrix[16];
    pose_matrix(position, rotation, matrix);
    qzglPushMatrix();
    qzglMultMatrixf(matrix);
    if (reflective)
        draw_model_reflective(m, position);
    else
        draw_model(m, position);
    qzglPopMatrix();
}

void draw_on_body(const rider_drawing& d, const model* m, int body, bool reflective)
{
    draw_placed(m, d.poses[body].position, d.poses[body].rotation, reflective);
}

void draw_skinned(const rider_drawing& d, const model* m, bool reflective)
{
    if (!m) return;
    const rider_skeleton& s = d.skeleton;
    // The bones carry the model into the world: no body matrix.
    const float* position = d.poses[BODY_RIDER].position;
    if (reflective)
        draw_model_reflective_skinned(m, position, RIDER_BONES, &s.rest[0][0], &s.pivot[0][0], &s.axes[0][0]);
    else
        draw_model_skinned(m, position, RIDER_BONES, &s.rest[0][0], &s.pivot[0][0], &s.axes[0][0]);
}

void prepare(rider_drawing& d, rider_slot* slot, int view)
{
    d.slot = slot;
    d.row = rider_get_bike_info(slot);
    d.view = view;
    // A crash ends the close view, so the swingarm and rear wheel are drawn again even when the
    // view type has not changed.
    d.close = view != RIDER_VIEW_OUTSIDE && slot->crash_tics == 0;
    for (int i = 0; i < RIDER_BODIES; i++) read_drawn_pose(slot->bodies[i], &d.poses[i]);
    // The tilt writes its result into the rider's own entry, so it needs a separate copy of the
    // untilted pose to read from. Everything posed below uses the tilted one.
    drawn_pose upright = d.poses[BODY_RIDER];
    tilted_torso(d.row, &upright, &d.poses[BODY_FORK_UPPER], &d.poses[BODY_RIDER]);

    float left[3], right[3], left_weight = 0, right_weight = 0;
    foot_targets(slot, left, &left_weight, right, &right_weight);
    pose_rider_skeleton(d.row, &d.poses[BODY_RIDER], &d.poses[BODY_FORK_UPPER], left, left_weight, right,
                        right_weight, slot->controls.throttle, &d.skeleton);

    // The head is placed by a point fixed on the tilted torso, but its rotation is worked out
    // separately, from the torso pose and the rider's velocity.
    pose_point(&d.poses[BODY_RIDER], d.row->head_point, d.head_position);
    const dReal* v = dBodyGetLinearVel(slot->bodies[BODY_RIDER]);
    const float velocity[3] = {(float)v[0], (float)v[1], (float)v[2]};
    head_look_rotation(&d.poses[BODY_RIDER], velocity, d.head_rotation);
}

const model* drawn_rider_model(const rider_drawing& d)
{
    const rider_slot* s = d.slot;
    // Without a first-person model the ordinary body model is used in that view too.
    if (d.view == RIDER_VIEW_FIRST_PERSON && s->rider_body_fp_model) return s->rider_body_fp_model;
    return s->rider_body_model;
}

void normal_pass(const rider_drawing& d)
{
    const rider_slot* s = d.slot;
    qzglEnable(GL_BLEND);
    qzglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // Parts are grouped by texture set so that each set is bound once: bike, wheels, rider, head,
    // plates.
    bind_group(s->bike_texture);
    draw_on_body(d, s->frame_model, BODY_FRAME, false);
    draw_on_body(d, s->fork_upper_model, BODY_FORK_UPPER, false);
    draw_on_body(d, s->fork_lower_model, BODY_FORK_LOWER, false);
    if (!d.close) draw_on_body(d, s->swingarm_model, BODY_SWINGARM, false);

    bind_group(s->wheel_texture);
    draw_on_body(d, s->front_wheel_model, BODY_FRONT_WHEEL, false);
    if (!d.close) draw_on_body(d, s->rear_wheel_model, BODY_REAR_WHEEL, false);

    // The ordinary body model decides whether a rider is drawn at all, even when the first-person
    // model is the one used.
    if (d.view != RIDER_VIEW_BIKE_ONLY && s->rider_body_model) {
        bind_group(s->rider_texture);
        draw_skinned(d, drawn_rider_model(d), false);
    }
    if (d.view == RIDER_VIEW_OUTSIDE && s->head_model) {
        bind_group(s->head_texture);
        draw_placed(s->head_model, d.head_position, d.head_rotation, false);
    }

    // Plates have a single texture; the zero entries make bind_group fall back to its plain ones.
    const texture_id plate[TEXTURE_MAPS] = {s->plate_texture, 0, 0};
    bind_group(plate);
    draw_on_body(d, s->front_plate_model, BODY_FORK_UPPER, false);
    draw_on_body(d, s->side_plates_model, BODY_FRAME, false);
    // This plate is skinned, so it moves with the rider's bones and not with one body.
    if (d.view == RIDER_VIEW_OUTSIDE) draw_skinned(d, s->rider_plate_model, false);
}

// Selects the environment-mapped program before the first reflective model.
struct reflection_state {
    bool started = false;
    void begin()
    {
        // Later calls return at once, so the program is selected one time per pass, and not at all
        // when no model has reflective parts.
        if (started) return;
        started = true;
        qzglActiveTexture(GL_TEXTURE1);
        qzglActiveTexture(GL_TEXTURE0);
        qzglUseProgram(slot_norm_env);
    }
};

void reflect_on_body(const rider_drawing& d, reflection_state& state, const model* m, int body)
{
    // The test comes before begin, so a model without reflective parts causes no program change.
    if (!m || !model_has_reflective_parts(m)) return;
    state.begin();
    draw_on_body(d, m, body, true);
}

void reflect_skinned(const rider_drawing& d, reflection_state& state, const model* m)
{
    if (!m || !model_has_reflective_parts(m)) return;
    state.begin();
    draw_skinned(d, m, true);
}

void reflection_pass(const rider_drawing& d)
{
    const rider_slot* s = d.slot;
    // Both factors are one, so the reflection is added to the colour already on screen and can
    // only brighten it.
    qzglBlendFunc(GL_ONE, GL_ONE);
    qzglActiveTexture(GL_TEXTURE2);
    qzglBindTexture(GL_TEXTURE_2D, 0);
    qzglActiveTexture(GL_TEXTURE0);
    // The environment texture stays on unit 0 for the whole pass; no group textures are bound
    // here.
    qzglBindTexture(GL_TEXTURE_2D, rider_environment_texture);

    reflection_state state;
    reflect_on_body(d, state, s->frame_model, BODY_FRAME);
    reflect_on_body(d, state, s->fork_upper_model, BODY_FORK_UPPER);
    // Close views drop more here than in the normal pass: the lower fork and front wheel are drawn
    // there but get no reflection.
    if (!d.close) {
        reflect_on_body(d, state, s->fork_lower_model, BODY_FORK_LOWER);
        reflect_on_body(d, state, s->swingarm_model, BODY_SWINGARM);
        reflect_on_body(d, state, s->front_wheel_model, BODY_FRONT_WHEEL);
        reflect_on_body(d, state, s->rear_wheel_model, BODY_REAR_WHEEL);
    }
    if (d.view != RIDER_VIEW_BIKE_ONLY && s->rider_body_model) reflect_skinned(d, state, drawn_rider_model(d));
    if (d.view == RIDER_VIEW_OUTSIDE && s->head_model && model_has_reflective_parts(s->head_model)) {
        state.begin();
        draw_placed(s->head_model, d.head_position, d.head_rotation, true);
    }
    reflect_on_body(d, state, s->front_plate_model, BODY_FORK_UPPER);
    reflect_on_body(d, state, s->side_plates_model, BODY_FRAME);
    if (d.view == RIDER_VIEW_OUTSIDE) reflect_skinned(d, state, s->rider_plate_model);

    // Leaves unit 0 active, the unlit program selected and ordinary alpha blending set, which the
    // line markers drawn afterwards can use.
    qzglActiveTexture(GL_TEXTURE1);
    qzglBindTexture(GL_TEXTURE_2D, 0);
    qzglActiveTexture(GL_TEXTURE0);
    qzglUseProgram(slot_unlit);
    qzglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void set_colour(float r, float g, float b)
{
    float* c = immediate_batch.current_color;
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = 1;
}

// A horizontal square of half side h at height y, facing up or down.
void horizontal_square(float x, float y, float z, float h, bool up)
{
    qzglBegin(GL_QUADS);
    // The corner order sets which side is the front: the first order faces up, the second is its
    // reverse and faces down.
    if (up) {
        qzglVertex3f(x - h, y, z - h);
        qzglVertex3f(x - h, y, z + h);
        qzglVertex3f(x + h, y, z + h);
        qzglVertex3f(x + h, y, z - h);
    } else {
        qzglVertex3f(x - h, y, z - h);
        qzglVertex3f(x + h, y, z - h);
        qzglVertex3f(x + h, y, z + h);
        qzglVertex3f(x - h, y, z + h);
    }
    qzglEnd();
}

// The racing line the auto pilot follows, as markers on the ground.
void draw_line_markers(const rider_slot* slot)
{
    qzglDisable(GL_BLEND);
    qzglActiveTexture(GL_TEXTURE0);
    qzglBindTexture(GL_TEXTURE_2D, white_texture);
    // The batch's current texture coordinate is set once for all markers; with a white texture
    // only the colour shows.
    float* t = immediate_batch.current_texcoord;
    t[0] = t[1] = t[2] = 0;
    t[3] = 1;
    const growable_array& points = slot->line_points;
    const int current = slot->line_index;
    for (int32_t i = 0; i < points.count; i++) {
        // The step between points comes from the array, so a point may be larger than the four
        // floats read here: the position and a value whose sign picks the colour.
        const float* p = (const float*)((const char*)points.items + (size_t)i * points.element_size);
        // The black square reaches 1.5 from the centre and the coloured one 1, which leaves a
        // black border 0.5 wide.
        set_colour(0, 0, 0);
        horizontal_square(p[0], p[1], p[2], 1.5f, true);
        horizontal_square(p[0], p[1], p[2], 1.5f, false);
        // The coloured squares sit this far above and below the black ones, so the two do not
        // fight for the same depth. The current point gets twice the gap.
        float m = 0.125f;
        if (i == current) {
            set_colour(1, 1, 1);
            m = 0.25f;
        } else if (p[3] < 0) {
            set_colour(0.5f, 0.5f, 1);
        } else {
            set_colour(0.5f, 0.5f, 0.5f);
        }
        horizontal_square(p[0], p[1] + m, p[2], 1, true);
        horizontal_square(p[0], p[1] - m, p[2], 1, false);
    }
}

// How far any drawn part reaches past its body's centre: a part model, the
// rider's limbs on their bones, the head.
const float part_reach = 8;

// 1 when no part of the rider can be in the view: behind the camera, past
// the far plane or beside the view.
bool rider_out_of_view(const rider_drawing& d)
{
    // The sphere is centred on the frame and reaches the farthest body, so it grows when rider or
    // feet are thrown clear. A body 12 away gives a radius of 20 with the reach added.
    const float* centre = d.poses[BODY_FRAME].position;
    float radius = 0;
    for (const drawn_pose& pose : d.poses) {
        const float e[3] = {pose.position[0] - centre[0], pose.position[1] - centre[1], pose.position[2] - centre[2]};
        const float distance = std::sqrt(vec_dot(e, e));
        if (!(distance == distance)) return false; // a pose that is not a number: draw as ever
        radius = std::fmax(radius, distance);
    }
    return sphere_outside_view(centre, radius + part_reach);
}

} // namespace

void rider_draw(rider_slot* slot, int view_type)
{
    // Without a frame body there is no pose to draw from, and the line markers are skipped too.
    if (!slot || !slot->bodies[BODY_FRAME]) return;
    rider_drawing d;
    prepare(d, slot, view_type);
    // The test needs the copied poses, so it can only come after prepare; it saves the drawing,
    // not the posing.
    if (!rider_out_of_view(d)) {
        normal_pass(d);
        reflection_pass(d);
    }
    // Outside the view test, because the line can be in sight when the rider is not.
    if (render_options.verbose == 2) draw_line_markers(slot);
}

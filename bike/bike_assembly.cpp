/*
 * Builds a rider and bike as ODE bodies held together by joints, from one row of bike data, and
 * resets, moves and frees them. create_rider picks the row, loads shapes and assets, has
 * assemble_rider_bodies make the bodies, masses and joints, fills in the default setup and ends
 * with reset_rider, which can later be called alone to start again. The order matters: bodies must
 * stand in their start poses before joints are attached, since ODE records anchors and zero
 * positions from the poses of that moment. The rider slot holds it all, and free_rider gives back
 * the bodies, joints, arrays, plate and shapes.
 */
#include "bike/bike_assembly.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "bike/bike_info.h"
#include "bike/collision_shape.h"
#include "bike/race_shared.h"
#include "bike/rider_assets.h"
#include "bike/rider_body.h"
#include "bike/rider_controls.h"
#include "bike/rider_slot.h"
#include "core/alloc.h"
#include "core/array.h"
#include "core/console.h"

static const double pi = 3.14159265358979323846;
// Element size shared by both learning buffers and line_points; it must match the record stored in
// them.
static const int line_point_bytes = 20;

// ODE takes a mass only when its centre sits exactly at the body's origin:
// a sum of parts is moved by minus its centre, and the rounding left over
// is cleared.
static void centre_mass(dMass* mass)
{
    dMassTranslate(mass, -mass->c[0], -mass->c[1], -mass->c[2]);
    mass->c[0] = mass->c[1] = mass->c[2] = 0;
}

// The rider's mass is split: two thirds ride rigidly with the frame and one third is the separate
// rider body. With a frame of 220 and a rider of 180 the frame body weighs 340 and the rider body
// 60, together 400.
void frame_mass(const bike_info* row, dMass* mass)
{
    dMassSetBoxTotal(mass, row->frame_mass + row->rider_mass * 2 / 3, row->frame_box[0], row->frame_box[1],
                     row->frame_box[2]);
}

void rider_body_mass(const bike_info* row, dMass* mass)
{
    dMassSetSphereTotal(mass, row->rider_mass / 3, 1);
}

// Sums a hub sphere and a ring of small spheres. The ring lies in the y-z plane because the wheel
// turns about x, and it gives the wheel more inertia about its axle than the hub alone would.
void wheel_mass(const bike_info* row, int rear, dMass* mass)
{
    const wheel_spec* wheel = rear ? &row->rear_wheel : &row->front_wheel;
    dMassSetSphereTotal(mass, wheel->hub_mass, wheel->hub_radius);
    // The tyre: sixteen spheres round the rim.
    for (int i = 0; i < 16; i++) {
        // Steps of 22.5 degrees: ball 0 sits at +y, ball 4 at +z, ball 8 at -y. Opposite balls
        // balance, so the centre stays at the hub apart from rounding.
        double angle = i * pi / 8;
        dMass ball;
        dMassSetSphereTotal(&ball, wheel->tyre_mass / 16, wheel->tyre_minor_radius);
        dMassTranslate(&ball, 0, wheel->tyre_major_radius * std::cos(angle), wheel->tyre_major_radius * std::sin(angle));
        dMassAdd(mass, &ball);
    }
    centre_mass(mass);
}

// Turns the whole mass, its centre included, about the x axis through the origin, so parts have to
// be moved into place beforehand.
static void rotate_mass_about_x(dMass* mass, double angle)
{
    dMatrix3 rotation;
    dRFromAxisAndAngle(rotation, 1, 0, 0, angle);
    dMassRotate(mass, rotation);
}

// Mass of one fork body: two upright cylinders side by side, each with half of fork_mass, tilted
// to the fork's rake. assemble_rider_bodies uses the result for the upper and the lower body
// alike, so each of them weighs fork_mass.
void fork_mass(const bike_info* row, dMass* mass)
{
    float spacing = row->fork_leg_spacing;
    dMass legs[2];
    for (int side = 0; side < 2; side++) {
        // Direction 2 is ODE's y axis, the length of the leg before the tilt.
        dMassSetCylinderTotal(&legs[side], row->fork_mass / 2, 2, spacing / 8, row->fork_length * 2 / 3);
        dMassTranslate(&legs[side], side ? -spacing / 2 : spacing / 2, 0, 0);
    }
    *mass = legs[0];
    dMassAdd(mass, &legs[1]);
    const float* upper = row->fork_upper_position;
    const float* lower = row->fork_lower_position;
    // Leans the y axis onto the line from the lower to the upper fork position. If the upper one
    // is 2 higher and 0.5 further along z, the angle is atan(0.25), about 0.245 radians. The two
    // positions must differ in height.
    rotate_mass_about_x(mass, std::atan((upper[2] - lower[2]) / (upper[1] - lower[1])));
    centre_mass(mass);
}

// Two long boxes, one on either side of the frame, as long as the distance from pivot to rear axle
// and tilted to lie along that line.
void swingarm_mass(const bike_info* row, dMass* mass)
{
    const float* wheel = row->rear_wheel.position;
    const float* pivot = row->swingarm_pivot;
    double dx = wheel[0] - pivot[0], dy = wheel[1] - pivot[1], dz = wheel[2] - pivot[2];
    double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    double width = row->frame_box[0] / 4;
    dMass arms[2];
    for (int side = 0; side < 2; side++) {
        dMassSetBoxTotal(&arms[side], row->swingarm_mass, width, width, length);
        dMassTranslate(&arms[side], side ? -row->frame_box[0] / 2 : row->frame_box[0] / 2, 0, 0);
    }
    *mass = arms[0];
    dMassAdd(mass, &arms[1]);
    // The boxes lie along z, and a positive turn about x takes +z towards -y, hence the minus.
    // With dy = -0.5 and dz = -2 the angle is -0.245, which lays the boxes along the line from
    // pivot to wheel.
    rotate_mass_about_x(mass, -std::atan(dy / dz));
    centre_mass(mass);
}

// Start position of a body from the bike's row. BODY_RIDER has no case of its own and comes out of
// the default, as would a body added without one.
static const float* start_position(const bike_info* row, int body)
{
    switch (body) {
    case BODY_FRAME: return row->frame_position;
    case BODY_FRONT_WHEEL: return row->front_wheel.position;
    case BODY_REAR_WHEEL: return row->rear_wheel.position;
    case BODY_FORK_UPPER: return row->fork_upper_position;
    case BODY_FORK_LOWER: return row->fork_lower_position;
    case BODY_SWINGARM: return row->swingarm_position;
    default: return row->rider_position;
    }
}

// The order in which bodies go back to their start poses.
static const int placing_order[RIDER_BODIES] = {BODY_FORK_UPPER,  BODY_FORK_LOWER,  BODY_SWINGARM, BODY_FRAME,
                                                BODY_FRONT_WHEEL, BODY_REAR_WHEEL, BODY_RIDER};

// Puts the bodies at their start positions, both before the joints are made and at each reset, so
// a reset returns them to the pose in which the joints were defined.
static void place_bodies(rider_slot* slot, const bike_info* row)
{
    for (int body : placing_order) body_place(slot->bodies[body], start_position(row, body));
}

// Anchor and axis are world coordinates that ODE converts to the bodies' own frames, so the joint
// must be attached first and both bodies must already be in place. The axis needs no unit length,
// as ODE normalises it. The joint belongs to no group and has to be destroyed singly, as
// free_rider does.
static dJointID make_hinge(dWorldID world, dBodyID first, dBodyID second, const float anchor[3], const float axis[3])
{
    dJointID joint = dJointCreateHinge(world, nullptr);
    dJointAttach(joint, first, second);
    dJointSetHingeAnchor(joint, anchor[0], anchor[1], anchor[2]);
    dJointSetHingeAxis(joint, axis[0], axis[1], axis[2]);
    return joint;
}

static void make_joints(rider_slot* slot, const bike_info* row, dWorldID world)
{
    dBodyID* b = slot->bodies;
    static const float x_axis[3] = {1, 0, 0};
    const float* upper = row->fork_upper_position;
    const float* lower = row->fork_lower_position;
    // Points up the fork from lower to upper; it serves as the steering axis and as the line the
    // fork slides along.
    float steering_axis[3] = {upper[0] - lower[0], upper[1] - lower[1], upper[2] - lower[2]};

    dJointID* j = slot->joints;
    j[JOINT_FRONT_AXLE] = make_hinge(world, b[BODY_FORK_LOWER], b[BODY_FRONT_WHEEL], row->front_wheel.position, x_axis);
    j[JOINT_REAR_AXLE] = make_hinge(world, b[BODY_SWINGARM], b[BODY_REAR_WHEEL], row->rear_wheel.position, x_axis);

    j[JOINT_STEERING_HEAD] = make_hinge(world, b[BODY_FORK_UPPER], b[BODY_FRAME], upper, steering_axis);
    // The start pose is angle zero, so the steering turns 45 degrees to either side.
    dJointSetHingeParam(j[JOINT_STEERING_HEAD], dParamLoStop, -pi / 4);
    dJointSetHingeParam(j[JOINT_STEERING_HEAD], dParamHiStop, pi / 4);

    dJointID slider = dJointCreateSlider(world, nullptr);
    dJointAttach(slider, b[BODY_FORK_UPPER], b[BODY_FORK_LOWER]);
    dJointSetSliderAxis(slider, steering_axis[0], steering_axis[1], steering_axis[2]);
    dJointSetSliderParam(slider, dParamBounce, 0);
    // Position zero is the start pose, and the upper body moving down towards the lower one counts
    // as negative. The fork therefore starts at full extension and can only shorten, by up to
    // fork_travel.
    dJointSetSliderParam(slider, dParamLoStop, -row->fork_travel);
    dJointSetSliderParam(slider, dParamHiStop, 0);
    j[JOINT_FORK_SLIDER] = slider;

    j[JOINT_SWINGARM] = make_hinge(world, b[BODY_SWINGARM], b[BODY_FRAME], row->swingarm_pivot, x_axis);
    dJointSetHingeParam(j[JOINT_SWINGARM], dParamBounce, 0);
    // Also one-sided: the start pose is one end of the range. The stops of a hinge are angles, so
    // swingarm_travel is in radians, while fork_travel is a length.
    dJointSetHingeParam(j[JOINT_SWINGARM], dParamLoStop, -row->swingarm_travel);
    dJointSetHingeParam(j[JOINT_SWINGARM], dParamHiStop, 0);

    // The rider hinge-2 only carries the seat's suspension; its first axis
    // is locked.
    dJointID rider = dJointCreateHinge2(world, nullptr);
    dJointAttach(rider, b[BODY_RIDER], b[BODY_FRAME]);
    // The anchor lies far away along z, so a small turn about the x axis moves the rider almost
    // straight up or down. At a distance of 50, a turn of 0.01 radians lifts it by about 0.5 and
    // shifts it along z by only 0.0025.
    dJointSetHinge2Anchor(rider, 0, row->rider_position[1], -50);
    dReal axis1[3] = {0, 1, 1}, axis2[3] = {1, 0, 0};
    dJointSetHinge2Axes(rider, axis1, axis2);
    dJointSetHinge2Param(rider, dParamLoStop, 0);
    dJointSetHinge2Param(rider, dParamHiStop, 0);
    j[JOINT_RIDER] = rider;

    // ODE keeps these pointers and writes the joint forces through them at each step, so the slot
    // must stay where it is as long as the joints exist. Every entry of j must have been set
    // above.
    for (int i = 0; i < RIDER_JOINTS; i++) dJointSetFeedback(j[i], &slot->joint_feedback[i]);
}

// The contact only borrows the body; free_rider clears the pointer when the body is destroyed. The
// axle point lies on x, the axis of the axle hinges.
static void set_up_wheel_contact(wheel_contact* contact, dBodyID body, const wheel_spec* wheel)
{
    contact->wheel = body;
    contact->axle_point[0] = 1;
    contact->axle_point[1] = 0;
    contact->axle_point[2] = 0;
    contact->major_radius = wheel->tyre_major_radius;
    contact->minor_radius = wheel->tyre_minor_radius;
}

// Needs a slot without bodies, since the old handles are overwritten. Returns the summed mass of
// all bodies, which create_rider keeps as total_mass.
float assemble_rider_bodies(rider_slot* slot, const bike_info* row, dWorldID world)
{
    for (dBodyID& body : slot->bodies) body = dBodyCreate(world);
    // Wheels spin fast, and ODE's finite rotation update stays accurate at such speeds where the
    // default one drifts.
    dBodySetFiniteRotationMode(slot->bodies[BODY_FRONT_WHEEL], 1);
    dBodySetFiniteRotationMode(slot->bodies[BODY_REAR_WHEEL], 1);
    place_bodies(slot, row);

    dMass masses[RIDER_BODIES];
    frame_mass(row, &masses[BODY_FRAME]);
    rider_body_mass(row, &masses[BODY_RIDER]);
    wheel_mass(row, 0, &masses[BODY_FRONT_WHEEL]);
    wheel_mass(row, 1, &masses[BODY_REAR_WHEEL]);
    fork_mass(row, &masses[BODY_FORK_UPPER]);
    masses[BODY_FORK_LOWER] = masses[BODY_FORK_UPPER];
    swingarm_mass(row, &masses[BODY_SWINGARM]);
    double total = 0;
    for (int i = 0; i < RIDER_BODIES; i++) {
        // ODE expects the centre of mass at the body's origin. Boxes and spheres start out that
        // way, and the composed masses went through centre_mass.
        dBodySetMass(slot->bodies[i], &masses[i]);
        total += masses[i].mass;
    }

    set_up_wheel_contact(&slot->front_contact, slot->bodies[BODY_FRONT_WHEEL], &row->front_wheel);
    set_up_wheel_contact(&slot->rear_contact, slot->bodies[BODY_REAR_WHEEL], &row->rear_wheel);
    make_joints(slot, row, world);
    return (float)total;
}

// The slot owns the loaded shapes. A shape added here also needs its free_shape call in
// free_rider.
static void load_rider_shapes(rider_slot* slot, const bike_info* row)
{
    slot->frame_shape = load_shape(row->frame_shape);
    slot->fork_upper_shape = load_shape(row->fork_upper_shape);
    slot->fork_lower_shape = load_shape(row->fork_lower_shape);
    slot->swingarm_shape = load_shape(row->swingarm_shape);
    slot->rider_shape = load_shape(row->rider_shape);
    slot->front_wheel_shape = load_shape(row->front_wheel_shape);
    slot->rear_wheel_shape = load_shape(row->rear_wheel_shape);
}

// Step 2 of the build clears all twelve textures; the models go too, so a
// rider rebuilt without the GL layer keeps nothing of its last build.
static void clear_rider_assets(rider_slot* slot)
{
    memset(slot->bike_texture, 0, sizeof slot->bike_texture);
    memset(slot->wheel_texture, 0, sizeof slot->wheel_texture);
    memset(slot->head_texture, 0, sizeof slot->head_texture);
    memset(slot->rider_texture, 0, sizeof slot->rider_texture);
    model** models[] = {&slot->frame_model,       &slot->fork_upper_model,  &slot->fork_lower_model,
                        &slot->swingarm_model,    &slot->front_wheel_model, &slot->rear_wheel_model,
                        &slot->head_model,        &slot->rider_body_model,  &slot->rider_body_fp_model,
                        &slot->side_plates_model, &slot->front_plate_model, &slot->rider_plate_model};
    // Only forgets the pointers and releases nothing. The plate is released earlier, by
    // free_rider_plate in free_rider.
    for (model** m : models) *m = nullptr;
    slot->plate_texture = 0;
    slot->plate_texture_bytes = 0;
}

static void set_setup_defaults(rider_slot* slot, const bike_info* row)
{
    // Sprockets count as whole teeth and at least 3, which also rules out a division by zero. A
    // front of 13.7 and a rear of 50.2 become 13 and 50, a final drive of about 3.85; a front of 0
    // becomes 3.
    float front = std::fmax(3.0f, std::floor(row->front_sprocket));
    float rear = std::fmax(3.0f, std::floor(row->rear_sprocket));
    slot->final_drive = rear / front;
    rider_set_fork_setup(slot, 1, 0, 1, 0, 0.5f, 0.5f, 0);
    rider_set_shock_setup(slot, 2, 0, 2, 1, 0.5f, 0.5f);
    rider_set_springs(slot, 0.5f, 0.5f);
    rider_set_dampings(slot, 0.75f, 0.75f);

    rider_set_leveling(slot, 20);
    rider_set_roll_damping(slot, 60);
    rider_set_roll_limit_angle(slot, (float)(pi / 4));
    rider_set_roll_limit_factor(slot, 10);
    rider_set_steering_damping(slot, 45);
    rider_set_steering_strength(slot, 75);
    rider_set_max_steering_force(slot, 400);
    rider_set_auto_clutch_rpms(slot, 5000);
    rider_set_brake_torque(slot, 250);
    rider_set_rear_brake_torque(slot, 250);
    rider_set_max_dab_speed(slot, 30);
    rider_set_direct_steering(slot, 1);
    rider_set_slow_damping_speed(slot, 0);
    rider_set_slow_damping_factor(slot, 1);
    rider_set_land_damping_rampup(slot, 0.0625f);
    rider_set_land_damping_falloff(slot, 0.25f);
    rider_set_land_damping_factor(slot, 2);
    rider_set_arcade(slot, 0);
    rider_set_full_lock_speed(slot, 10);
    rider_set_restricted_lock_speed(slot, 50);
    rider_set_restricted_lock(slot, 0.08726646f);

    // Replaces the whole field, so it has to come before the assist setters; placed after them it
    // would wipe out anything they had stored there.
    slot->assists = ASSIST_BUILT;
    rider_set_stop_wheelies(slot, 2);
    rider_set_front_antilock(slot, 1);
    rider_set_rear_antilock(slot, 0);
    rider_set_auto_shift(slot, 0);
    rider_set_auto_dab(slot, 0);
    rider_set_auto_align(slot, 1);
}

// Falls back to a row of the bike's class when the name is unknown. The result is used without a
// check, so the fallback has to find a row for any name, null included.
static const bike_info* choose_row(const char* bike_name)
{
    const bike_info* row = bike_info_lookup(bike_name);
    if (row) return row;
    row = bike_info_class_fallback(bike_name);
    char line[96];
    // Each name is cut to 20 characters, so the message takes at most 84 bytes with its terminator
    // and fits the buffer.
    snprintf(line, sizeof line, "bike info for '%.20s' not found using '%.20s' instead", bike_name ? bike_name : "",
             row->name);
    console_print(line);
    return row;
}

// Returns null only for a slot index out of range; an unknown bike name gets a substitute row
// instead. race.world must exist by now, because the bodies are created in it.
rider_slot* create_rider(const char* bike_name, int slot_index, int contacts_flag, const char* number,
                         const char* rider_texture, const char* head_texture, const char* bike_texture,
                         const char* wheel_texture)
{
    if (slot_index < 0 || slot_index >= RIDER_SLOTS) return nullptr;
    rider_slot* slot = &rider_slots[slot_index];
    // Building over a rider still in the world would leave its bodies there.
    if (slot->bodies[BODY_FRAME]) free_rider(slot);
    const bike_info* row = choose_row(bike_name);

    load_rider_shapes(slot, row);
    clear_rider_assets(slot);
    snprintf(slot->number, sizeof slot->number, "%s", number ? number : "");
    if (rider_assets_can_load())
        load_rider_assets(slot, row, rider_texture, head_texture, bike_texture, wheel_texture);
    // Has to be set before reset_rider below, which is handed only the slot and asks
    // rider_get_bike_info for the row.
    slot->bike = bike_info_index(row);

    slot->total_mass = assemble_rider_bodies(slot, row, race.world);

    array_init(&slot->gate_tics, sizeof(int32_t), 16);
    array_init(&slot->learning_buffers[0], line_point_bytes, 16);
    array_init(&slot->learning_buffers[1], line_point_bytes, 16);
    array_init(&slot->line_points, line_point_bytes, 16);
    set_setup_defaults(slot, row);

    // Runs last because it empties the arrays and places the bodies made above.
    reset_rider(slot);
    slot->slot = slot_index;
    slot->contacts_external = contacts_flag ? 1 : 0;
    return slot;
}

// Drops the elements but leaves the array's storage with it, so a reset allocates and frees
// nothing here.
static void empty_array(growable_array* array)
{
    array->count = 0;
}

// Takes a built rider back to the start: bodies, controls, progress, crash and contact state. The
// setup values from set_setup_defaults are not assigned again here, and neither models nor shapes
// are loaded anew.
void reset_rider(rider_slot* slot)
{
    const bike_info* row = rider_get_bike_info(slot);
    place_bodies(slot, row);

    memset(&slot->controls, 0, sizeof slot->controls);
    slot->gear = 0;
    slot->engine_angle = 0;
    slot->shift_latch = 0;
    slot->engine_speed = 0;
    slot->gates_passed = 0;
    empty_array(&slot->gate_tics);
    empty_array(&slot->learning_buffers[0]);
    empty_array(&slot->learning_buffers[1]);
    empty_array(&slot->line_points);
    slot->tainted_buffers = 0;
    slot->line_index = slot->lines_picked = slot->last_progress_tic = slot->recovery_count = 0;
    slot->start_timer = slot->throttle_ramp = 0;
    memset(slot->recent_line_ids, 0, sizeof slot->recent_line_ids);
    // Lies far before any tic, so at tic 0 the limit already appears a million tics old. The -1
    // values below likewise come before the first tic.
    slot->lean_limited_tic = -1000000;
    slot->rider_touch_tic = -1;
    slot->touched_ground = 0;
    slot->finished = 0;
    slot->contact_tic = -1;
    slot->land_damping_level = 1;
    slot->fall_tic = slot->land_tic = slot->crash_tics = slot->crash_count = 0;
    memset(slot->crash_anchors, 0, sizeof slot->crash_anchors);
    memset(slot->velocity_ring, 0, sizeof slot->velocity_ring);
    slot->rider_hit_timer = 0;
    slot->steering_load = 0;
    // Stored directly: whoever resets the rider shows or hides it.
    slot->presence = 1;

    reseat_rider(slot);
    // ODE refreshes these only when the world is stepped; without the clearing, the forces from
    // before the reset could still be read until then.
    memset(slot->joint_feedback, 0, sizeof slot->joint_feedback);
    wheel_erosion_reset(&slot->erosion[0]);
    wheel_erosion_reset(&slot->erosion[1]);
    for (auto& state : slot->treadmark_state) {
        state[0] = 0;
        state[1] = 1;
        state[2] = 0;
    }
}

// Moves all bodies by the same amount, so their relative positions, and with them the joints, stay
// as they were. Velocities are left alone.
void translate_rider(rider_slot* slot, float dx, float dy, float dz)
{
    for (dBodyID body : slot->bodies) {
        const dReal* p = dBodyGetPosition(body);
        dBodySetPosition(body, p[0] + dx, p[1] + dy, p[2] + dz);
    }
}

// Turns the rider about the world origin, not about its own centre, so a rider at the start pose
// should be turned first and translated afterwards. A quarter turn about y takes a body from (0,
// 1, 2) to (2, 1, 0).
void rotate_rider(rider_slot* slot, float ax, float ay, float az, float angle)
{
    dMatrix3 rotation;
    dRFromAxisAndAngle(rotation, ax, ay, az, angle);
    for (dBodyID body : slot->bodies) {
        const dReal* p = dBodyGetPosition(body);
        dReal turned[3];
        // A dMatrix3 has rows of four, hence the i * 4. The sums go to a separate array because p
        // points at the body's own position and each row needs all three old coordinates.
        for (int i = 0; i < 3; i++)
            turned[i] = rotation[i * 4] * p[0] + rotation[i * 4 + 1] * p[1] + rotation[i * 4 + 2] * p[2];
        // Sets the orientation outright instead of adding to it: afterwards every body has this
        // same rotation, whatever it had before. That agrees with the joints only when the bodies
        // start unrotated.
        dBodySetRotation(body, rotation);
        dBodySetPosition(body, turned[0], turned[1], turned[2]);
    }
}

static void free_shape(shape_set** shape)
{
    if (*shape) checked_free(*shape);
    *shape = nullptr;
}

// Empties the slot but not the slot record itself. The joints go first and one by one, as ODE does
// not destroy them along with their bodies.
void free_rider(rider_slot* slot)
{
    for (dJointID& joint : slot->joints) {
        if (joint) dJointDestroy(joint);
        joint = nullptr;
    }
    for (dBodyID& body : slot->bodies) {
        if (body) dBodyDestroy(body);
        // A null frame body is how create_rider recognises an empty slot.
        body = nullptr;
    }
    slot->front_contact.wheel = slot->rear_contact.wheel = nullptr;
    array_free(&slot->gate_tics);
    array_free(&slot->learning_buffers[0]);
    array_free(&slot->learning_buffers[1]);
    array_free(&slot->line_points);
    free_rider_plate(slot);
    free_shape(&slot->frame_shape);
    free_shape(&slot->fork_upper_shape);
    free_shape(&slot->fork_lower_shape);
    free_shape(&slot->swingarm_shape);
    free_shape(&slot->rider_shape);
    free_shape(&slot->front_wheel_shape);
    free_shape(&slot->rear_wheel_shape);
}

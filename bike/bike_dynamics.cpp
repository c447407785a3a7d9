/*
 * Runs a rider's riding physics for one tic. bike_dynamics_tic first updates timers and the crash
 * state, then lets the slow-speed assists overwrite control channels, and only then runs the
 * springs, steering, driveline and brakes that read them. It ends by putting the player's own
 * channel values back and storing the rider body's velocity. All of the steps share the
 * rider_slot, so their order decides which values each one sees. orientation_step_velocity stands
 * apart and needs only two orientations and the tic length.
 */
#include "bike/bike_dynamics.h"

#include <cmath>

#include "bike/body_pose.h"
#include "bike/drivetrain.h"
#include "bike/race_shared.h"
#include "bike/rider_body.h"
#include "bike/rider_controls.h"
#include "bike/rider_slot.h"
#include "bike/riding_assists.h"
#include "bike/steering.h"
#include "bike/suspension.h"
#include "core/vecmath.h"

// Sets the mark once, when the frame moves slower than 5 more than 2 seconds after the gate drop.
// With a tic length of 0.01 that means from the 201st tic after the drop.
static void down_mark(rider_slot* slot)
{
    double h = race.tic_length;
    if (slot->touched_ground == 0 && race.current_tic * h > race.gate_drop_tic * h + 2 && body_speed(slot->bodies[BODY_FRAME]) < 5)
        slot->touched_ground = 1;
}

static void count_down_rider_hit(rider_slot* slot)
{
    slot->rider_hit_timer = slot->rider_hit_timer > 1 ? slot->rider_hit_timer - 1 : 0;
}

// The two tic stamps also hold the state: land_tic below fall_tic means falling. With land_tic 90,
// both wheels clear and the frame sinking at tic 100 sets fall_tic to 100; a wheel contact at 130
// sets land_tic to 130. Later tics of the same fall or landing leave the stamps alone.
static void fall_and_landing(rider_slot* slot)
{
    if (slot->front_contact.depth == 0 && slot->rear_contact.depth == 0) {
        if (dBodyGetLinearVel(slot->bodies[BODY_FRAME])[1] < 0 && slot->land_tic >= slot->fall_tic)
            slot->fall_tic = race.current_tic;
    } else if (slot->land_tic < slot->fall_tic) {
        slot->land_tic = race.current_tic;
    }
}

static void slow_speed_assists(rider_slot* slot)
{
    if (slot->controls.back_up > 0 && body_speed(slot->bodies[BODY_FRAME]) < 5)
        back_up_walk(slot);
    else if (slot->assists & ASSIST_AUTO_DAB)
        auto_dab(slot);
}

// The output must not overlap an input, since each component is written before the next is
// computed.
static void cross(const dReal a[3], const dReal b[3], dReal out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void joint_force_correction(rider_slot* slot)
{
    dBodyID ends[RIDER_JOINTS][2];
    for (int j = 0; j < RIDER_JOINTS; j++) {
        ends[j][0] = dJointGetBody(slot->joints[j], 0);
        ends[j][1] = dJointGetBody(slot->joints[j], 1);
        // A joint with a missing body ends the whole correction before any force is added, because
        // a partial sum would not balance.
        if (!ends[j][0] || !ends[j][1]) return;
    }
    const dReal* p = dBodyGetPosition(slot->bodies[BODY_FRAME]);
    dReal F[3] = {0, 0, 0}, T[3] = {0, 0, 0};
    for (int j = 0; j < RIDER_JOINTS; j++) {
        const dJointFeedback* fb = &slot->joint_feedback[j];
        const dReal* p1 = dBodyGetPosition(ends[j][0]);
        const dReal* p2 = dBodyGetPosition(ends[j][1]);
        dReal r1[3] = {p1[0] - p[0], p1[1] - p[1], p1[2] - p[2]};
        dReal r2[3] = {p2[0] - p[0], p2[1] - p[1], p2[2] - p[2]};
        dReal m1[3], m2[3];
        cross(r1, fb->f1, m1);
        cross(r2, fb->f2, m2);
        // Equal and opposite joint forces cancel in F. The moments use each body's offset from the
        // frame, so forces that cancel can still leave a torque in T.
        for (int i = 0; i < 3; i++) {
            F[i] += fb->f1[i] + fb->f2[i];
            T[i] += fb->t1[i] + fb->t2[i] + m1[i] + m2[i];
        }
    }
    dBodyAddForce(slot->bodies[BODY_FRAME], -F[0], -F[1], -F[2]);
    dBodyAddTorque(slot->bodies[BODY_FRAME], -T[0], -T[1], -T[2]);
}

void bike_dynamics_tic(rider_slot* slot)
{
    down_mark(slot);
    // At a presence of 0.25 or less only the feet are updated; timers, crash state, forces and the
    // velocity ring all stay as they were.
    if (slot->presence <= 0.25f) {
        update_feet(slot);
        return;
    }
    count_down_rider_hit(slot);
    fall_and_landing(slot);
    update_crash(slot);

    // The assists may take over the dab and brake channels, for this tic
    // only.
    float dab = slot->controls.dab;
    float front_brake = slot->controls.front_brake, rear_brake = slot->controls.rear_brake;
    slow_speed_assists(slot);
    update_rider_springs(slot);
    update_suspension_motors(slot);
    steering_step(slot);
    if (slot->assists & ASSIST_AUTO_SHIFT) auto_shift_step(slot);
    driveline_step(slot);
    brakes_step(slot);
    wobble_damping_step(slot);
    if (race.current_tic >= 2 && !rider_is_crashed(slot)) joint_force_correction(slot);
    if (rider_is_crashed(slot))
        raise_crash_pose(slot);
    else if (slot->controls.dab != 0)
        dab_hold(slot);

    // The saved values replace whatever the assists wrote: a dab of 0.4 raised to 1 for this tic
    // ends as 0.4 again. This has to come after brakes_step and dab_hold, which run on the
    // assisted values. A crashed rider loses the dab.
    slot->controls.dab = rider_is_crashed(slot) ? 0 : clamp_to_range(dab, 0, 1);
    slot->controls.front_brake = clamp_to_range(front_brake, 0, 1);
    slot->controls.rear_brake = clamp_to_range(rear_brake, 0, 1);
    update_feet(slot);
    // The double modulo keeps the index in 0..3 for negative tics too: -1 gives 3.
    float* ring = slot->velocity_ring[((race.current_tic % 4) + 4) % 4];
    body_velocity(slot->bodies[BODY_RIDER], ring);
}

// Expects a unit quaternion; any other length would give a matrix that also scales. The result is
// row-major.
static void quaternion_matrix(const double q[4], float m[9])
{
    float w = (float)q[0], x = (float)q[1], y = (float)q[2], z = (float)q[3];
    m[0] = 1 - 2 * (y * y + z * z);
    m[1] = 2 * (x * y - w * z);
    m[2] = 2 * (x * z + w * y);
    m[3] = 2 * (x * y + w * z);
    m[4] = 1 - 2 * (x * x + z * z);
    m[5] = 2 * (y * z - w * x);
    m[6] = 2 * (x * z - w * y);
    m[7] = 2 * (y * z + w * x);
    m[8] = 1 - 2 * (x * x + y * y);
}

void orientation_step_velocity(float velocity[3], const double a[4], const double b[4])
{
    float Ra[9], Rb[9];
    quaternion_matrix(a, Ra);
    quaternion_matrix(b, Rb);
    float c[3][3], D[3][3];
    for (int k = 0; k < 3; k++)
        for (int i = 0; i < 3; i++) {
            // c[k] is column k of the first rotation, the world direction of local axis k, and
            // D[k] is how far that axis moves.
            c[k][i] = Ra[i * 3 + k];
            D[k][i] = Rb[i * 3 + k] - c[k][i];
        }
    float A[3][3];
    vec_cross(D[0], D[1], A[0]);
    vec_cross(D[1], D[2], A[1]);
    vec_cross(D[2], D[0], A[2]);
    float L[3] = {vec_dot(A[0], A[0]), vec_dot(A[1], A[1]), vec_dot(A[2], A[2])};
    velocity[0] = velocity[1] = velocity[2] = 0;
    // No usable axis, as with two equal orientations, leaves the velocity at zero and avoids
    // dividing by a zero length below.
    if (L[0] == 0 && L[1] == 0 && L[2] == 0) return;
    // The cross product of two column changes is along the rotation axis;
    // the pair with the longest one is the best conditioned.
    int k = L[0] >= L[1] && L[0] >= L[2] ? 0 : L[1] >= L[0] && L[1] >= L[2] ? 1 : 2;
    const float* axis = A[k];
    float length = std::sqrt(L[k]);
    float n[3] = {axis[0] / length, axis[1] / length, axis[2] / length};
    float along = vec_dot(c[k], n);
    float cp[3], moved[3];
    for (int i = 0; i < 3; i++) {
        cp[i] = c[k][i] - along * n[i];
        moved[i] = cp[i] + D[k][i];
    }
    float turn[3];
    vec_cross(axis, cp, turn);
    // The cross product gives the same axis for a turn either way: +90 and -90 degrees about Z
    // both give (0, 0, 2). Comparing the motion it predicts with the real change D[k] settles the
    // sign.
    if (vec_dot(turn, D[k]) < 0)
        for (float& x : n) x = -x;
    float cp_length = std::sqrt(vec_dot(cp, cp)), moved_length = std::sqrt(vec_dot(moved, moved));
    // Rounding can push the quotient just past 1, where acos would return NaN.
    float cosine = clamp_to_range(vec_dot(cp, moved) / (cp_length * moved_length), -1, 1);
    float angle = std::acos(cosine);
    float h = (float)race.tic_length;
    for (int i = 0; i < 3; i++) velocity[i] = n[i] * angle / h;
}

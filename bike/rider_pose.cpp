/*
 * Works out the poses a rider is drawn with from copies of the body poses, without writing to the
 * physics. pose_point and pose_axis carry points and axes from a body's frame to the world; on
 * them rest the tilt of the torso, the look of the head and the skeleton, whose elbows and knees
 * come from two_bone. A drawn_pose and the head rotation keep their axes in the columns of a
 * row-major matrix, while the skeleton's bones list X, Y and Z one after another, so the two
 * layouts must not be mixed.
 */
#include "bike/rider_pose.h"

#include <cmath>
#include <cstring>

#include "core/vecmath.h"

void read_drawn_pose(dBodyID body, drawn_pose* pose)
{
    const dReal* p = dBodyGetPosition(body);
    const dReal* r = dBodyGetRotation(body);
    for (int i = 0; i < 3; i++) pose->position[i] = (float)p[i];
    // ODE pads each matrix row to four values; the fourth is dropped here.
    for (int row = 0; row < 3; row++)
        for (int column = 0; column < 3; column++) pose->rotation[row * 3 + column] = (float)r[row * 4 + column];
}

void pose_point(const drawn_pose* pose, const float local[3], float world[3])
{
    // world must not be the same array as local: world[0] is written before local[0] is read for
    // the next row.
    const float* R = pose->rotation;
    for (int i = 0; i < 3; i++)
        world[i] = R[3 * i] * local[0] + R[3 * i + 1] * local[1] + R[3 * i + 2] * local[2] + pose->position[i];
}

void pose_axis(const drawn_pose* pose, int k, float axis[3])
{
    for (int i = 0; i < 3; i++) axis[i] = pose->rotation[3 * i + k];
}

static void set_axes(float rotation[9], const float X[3], const float Y[3], const float Z[3])
{
    for (int i = 0; i < 3; i++) {
        rotation[3 * i] = X[i];
        rotation[3 * i + 1] = Y[i];
        rotation[3 * i + 2] = Z[i];
    }
}

// Some unit vector at right angles to the unit vector n.
static void any_perpendicular(const float n[3], float out[3])
{
    // x is given up once n lies near it, as the cross product would shrink toward zero. With
    // |n[0]| at 0.9 or more, |n[1]| is at most about 0.44, so y is well clear.
    static const float x_axis[3] = {1, 0, 0}, y_axis[3] = {0, 1, 0};
    vec_cross(n, std::fabs(n[0]) < 0.9f ? x_axis : y_axis, out);
    vec_normalize(out);
}

// Finds the elbow or knee between S and E for bones of length l1 and l2, bent toward the pole P.
// S, E and the joint form a triangle whose sides are known, so the joint lies a fixed way along
// the line from S to E and a fixed way off it.
void two_bone(const float S[3], float l1, const float E[3], float l2, const float P[3], float joint[3])
{
    float d[3], n[3];
    vec_sub(E, S, d);
    float length = vec_length(d);
    if (length > 0) {
        vec_scale(d, 1 / length, n);
    } else {
        // With both ends in one place there is no line to follow, so straight down stands in.
        n[0] = 0;
        n[1] = -1;
        n[2] = 0;
    }
    float to_pole[3], q[3];
    vec_sub(P, S, to_pole);
    float along_pole = vec_dot(to_pole, n);
    // Only the part of the pole square to the line says which way to bend; a pole on the line
    // itself says nothing, and any perpendicular is taken.
    for (int i = 0; i < 3; i++) q[i] = to_pole[i] - along_pole * n[i];
    if (vec_dot(q, q) > 0)
        vec_normalize(q);
    else
        any_perpendicular(n, q);
    // The reach stays within what the two bones can span, so the square
    // root below never sees a negative number.
    float longest = 0.95f * (l1 + l2);
    float shortest = std::fabs(l1 - l2) + 0.05f * (l1 + l2);
    float r = clampf(length, shortest, longest);
    // Bones of 0.5 and 0.5 with a reach of 0.6 give 0.3 along and 0.4 across. At a true distance
    // of 1.2 the reach is held at 0.95: the joint stays 0.5 from S, but the second bone then falls
    // short of E.
    float along = (l1 * l1 - l2 * l2 + r * r) / (2 * r);
    float across = std::sqrt(std::fmax(0.0f, l1 * l1 - along * along));
    for (int i = 0; i < 3; i++) joint[i] = S[i] + n[i] * along + q[i] * across;
}

void tilted_torso(const bike_info* row, const drawn_pose* rider, const drawn_pose* fork_upper, drawn_pose* out)
{
    *out = *rider;
    // Both points are taken on the centre line, x = 0, so the measured distance does not depend on
    // the left or right hand.
    const float shoulder[3] = {0, row->shoulder_points[0][1], row->shoulder_points[0][2]};
    const float grip[3] = {0, row->grip_points[0][1], row->grip_points[0][2]};
    float S[3], G[3], d[3];
    pose_point(rider, shoulder, S);
    pose_point(fork_upper, grip, G);
    vec_sub(S, G, d);
    // No tilt from a distance of 1.25 upward, the full tilt at 0.25 or less. At 0.85, a is 0.4 and
    // Y gains 0.15 of Z; the most is 0.375, about 20 degrees.
    float a = clampf(1.25f - vec_length(d), 0, 1);
    if (!(a > 0)) return;
    float X[3], Y[3], Z[3];
    pose_axis(rider, 0, X);
    pose_axis(rider, 1, Y);
    pose_axis(rider, 2, Z);
    // Z points backward: a rider crowding the bars sits up.
    for (int i = 0; i < 3; i++) Y[i] += 0.375f * a * Z[i];
    vec_normalize(Y);
    // Y moved only within the plane of Y and Z, so X still is square to it and the tilt is a pure
    // turn about X.
    vec_cross(X, Y, Z);
    vec_cross(Z, X, Y);
    set_axes(out->rotation, X, Y, Z);
    // Turned about the left hip, which stays where it was.
    float hip[3], turned[3];
    // The old hip is read from rider after out has been turned, so out must not be the same object
    // as rider.
    pose_point(rider, row->hip_points[0], hip);
    // With a zero position pose_point gives the turned hip alone, and the difference is the
    // position that brings it back.
    out->position[0] = out->position[1] = out->position[2] = 0;
    pose_point(out, row->hip_points[0], turned);
    vec_sub(hip, turned, out->position);
}

// Builds the head's axes with Z facing backward, away from where the rider looks. A backward
// direction B is made from the body and its travel, held within reach of the neck, then squared up
// against an upward reference.
void head_look_rotation(const drawn_pose* rider, const float velocity[3], float rotation[9])
{
    float X[3], Y[3], Z[3], v[3];
    pose_axis(rider, 0, X);
    pose_axis(rider, 1, Y);
    pose_axis(rider, 2, Z);
    vec_copy(velocity, v);
    // Only travel toward the front counts.
    float back = vec_dot(v, Z);
    if (back >= 0)
        for (int i = 0; i < 3; i++) v[i] -= back * Z[i];
    float d[3];
    vec_sub(Z, v, d);
    // Below a length of 32 the velocity counts only in part, so a slow bike hardly turns the head.
    // At speed 7 straight ahead the length is 8 and the velocity counts a quarter; at 32 the two
    // cases meet.
    if (vec_dot(d, d) < 1024) {
        float scale = vec_length(d) / 32;
        for (int i = 0; i < 3; i++) d[i] = Z[i] - v[i] * scale;
    }
    // The height of d is dropped and rebuilt from its level length g. The rise over g goes from
    // about 0.6 near zero, through 0.425 at 30, to 0.25 from 60 on; as B points backward, this
    // looks down nearer the bike when slow.
    float g = std::sqrt(d[0] * d[0] + d[2] * d[2]);
    float B[3] = {d[0], std::fmax(0.0f, (60 - g) * 0.0058333333f * g) + 0.25f * g, d[2]};
    // With the back upright and no travel there is no direction to look in:
    // the body's own backward axis stands in.
    if (vec_dot(B, B) > 1e-12f)
        vec_normalize(B);
    else
        vec_copy(Z, B);
    // The length of 1.5 Y + Z, which makes U and F unit vectors: the body's up leaned backward and
    // forward.
    const float s = std::sqrt(3.25f);
    float U[3], F[3];
    for (int i = 0; i < 3; i++) {
        U[i] = (1.5f * Y[i] + Z[i]) / s;
        F[i] = (1.5f * Y[i] - Z[i]) / s;
    }
    const float up[3] = {0, 1, 0};
    float W[3], to_up[3];
    vec_sub(up, F, to_up);
    // The upward reference starts at F and goes at most 0.5 toward world up. For an upright rider
    // the gap is about 0.58, so it stops just short; a rider far over keeps the head leaning with
    // the body.
    float gap = vec_length(to_up);
    if (gap <= 0.5f)
        vec_copy(up, W);
    else
        for (int i = 0; i < 3; i++) W[i] = F[i] + 0.5f * to_up[i] / gap;
    float B1[3], off[3];
    // The part of B along F is tripled here and cut to a third again at B2, so a direction within
    // the limit comes out unchanged: 0.3 becomes 0.9, then 0.3. The limit in between thus allows
    // 0.75 across F but only 0.25 along it.
    float fb = vec_dot(F, B);
    for (int i = 0; i < 3; i++) B1[i] = B[i] + 2 * fb * F[i];
    vec_sub(B1, U, off);
    float spread = vec_length(off);
    if (spread > 0.75f)
        for (int i = 0; i < 3; i++) B1[i] = U[i] + 0.75f * off[i] / spread;
    float B2[3];
    float fb1 = vec_dot(F, B1);
    for (int i = 0; i < 3; i++) B2[i] = B1[i] - (2.0f / 3) * fb1 * F[i];
    float HX[3], HY[3], HZ[3];
    vec_cross(W, B2, HX);
    // When the upward reference and B2 are in line their cross product vanishes, and the body's
    // own X stands in.
    if (vec_dot(HX, HX) > 1e-12f)
        vec_normalize(HX);
    else
        vec_copy(X, HX);
    vec_cross(B2, HX, HY);
    vec_normalize(HY);
    vec_copy(B2, HZ);
    vec_normalize(HZ);
    set_axes(rotation, HX, HY, HZ);
}

// A bone's rotation as the skinned drawing takes it: X, Y and Z one after
// the other (the columns of the matrix, in GL's column-major order).
static void set_bone_axes(float axes[9], const float X[3], const float Y[3], const float Z[3])
{
    vec_copy(X, axes);
    vec_copy(Y, axes + 3);
    vec_copy(Z, axes + 6);
}

// Leg frame: Y from the end up to the pivot, Z across it from the
// reference, X completing the frame.
static void leg_axes(const float pivot[3], const float end[3], const float r[3], float axes[9])
{
    // Whatever part of r runs along the bone has no effect; r only must not be parallel to it. X
    // needs no normalising, as Y and Z are unit vectors at right angles.
    float X[3], Y[3], Z[3];
    vec_sub(pivot, end, Y);
    vec_normalize(Y);
    vec_cross(r, Y, Z);
    vec_normalize(Z);
    vec_cross(Y, Z, X);
    set_bone_axes(axes, X, Y, Z);
}

// The shin's reference: the hip vector, swung toward the leg's own bend by
// the leg's weight, unless the leg is straight.
static void shin_reference(const float hip[3], const float knee[3], const float foot[3], const float h[3],
                           float weight, float r[3])
{
    float up[3], down[3], n[3];
    vec_sub(hip, knee, up);
    vec_sub(foot, knee, down);
    vec_cross(up, down, n);
    // The normal of a nearly straight leg has no dependable direction and would make the shin
    // spin.
    if (vec_dot(n, n) < 0.001f) {
        vec_copy(h, r);
        return;
    }
    // Weight 0 keeps the hip vector, 1 takes the bend's normal. The normal is not of unit length,
    // so a slightly bent leg pulls less.
    for (int i = 0; i < 3; i++) r[i] = h[i] + weight * (n[i] - h[i]);
}

// Feet are world points. The elbows and knees are solved first, then each bone gets its pivot and
// axes from the joints at its ends.
void pose_rider_skeleton(const bike_info* row, const drawn_pose* rider, const drawn_pose* fork_upper,
                         const float left_foot[3], float left_weight, const float right_foot[3], float right_weight,
                         float throttle, rider_skeleton* out)
{
    memcpy(out->rest, row->rest_pivots, sizeof out->rest);
    const float(*shoulders)[3] = row->shoulder_points;
    const float(*hips)[3] = row->hip_points;

    // Spine from the left hip to the left shoulder, in world axes.
    float spine_local[3] = {0, shoulders[0][1] - hips[0][1], shoulders[0][2] - hips[0][2]};
    // Only turned, not moved, since it is a direction; its x is 0, so the X column is left out.
    float s[3];
    for (int i = 0; i < 3; i++)
        s[i] = rider->rotation[3 * i + 1] * spine_local[1] + rider->rotation[3 * i + 2] * spine_local[2];

    float LS[3], RS[3], LG[3], RG[3], b[3];
    pose_point(rider, shoulders[0], LS);
    pose_point(rider, shoulders[1], RS);
    pose_point(fork_upper, row->grip_points[0], LG);
    pose_point(fork_upper, row->grip_points[1], RG);
    vec_sub(RG, LG, b);

    // Elbows bend out, down and back, the lower shoulder's more.
    float local[3], pole[3], EL[3], ER[3];
    local[0] = shoulders[0][0] - 0.5f;
    // With the left shoulder 0.2 below the right, the pole drops a further 0.3.
    local[1] = shoulders[0][1] - 1 - 1.5f * std::fmax(0.0f, RS[1] - LS[1]);
    local[2] = shoulders[0][2] + 2;
    pose_point(rider, local, pole);
    // Shifts the pole outward along the line of the grips, so the elbows follow the bars as they
    // turn.
    for (int i = 0; i < 3; i++) pole[i] += LG[i] - RG[i];
    two_bone(LS, row->upper_arm_length, LG, row->forearm_length, pole, EL);
    local[0] = shoulders[1][0] + 0.5f;
    // Full throttle lowers the right elbow's pole by another 0.125; the left arm takes no part in
    // it.
    local[1] = shoulders[1][1] - 0.9f - 1.5f * std::fmax(0.0f, LS[1] - RS[1]) - 0.125f * throttle;
    local[2] = shoulders[1][2] + 2;
    pose_point(rider, local, pole);
    for (int i = 0; i < 3; i++) pole[i] += RG[i] - LG[i];
    two_bone(RS, row->upper_arm_length, RG, row->forearm_length, pole, ER);

    float LH[3], RH[3], h[3];
    pose_point(rider, hips[0], LH);
    pose_point(rider, hips[1], RH);
    // Runs from left to right; it is the sideways reference for all four leg bones.
    vec_sub(RH, LH, h);

    // Knees bend forward and out.
    float KL[3], KR[3];
    const float left_pole_local[3] = {hips[0][0] - 0.5f, hips[0][1], hips[0][2] - 2};
    pose_point(rider, left_pole_local, pole);
    two_bone(LH, row->thigh_length, left_foot, row->shin_length, pole, KL);
    const float right_pole_local[3] = {hips[1][0] + 0.5f, hips[1][1], hips[1][2] - 2};
    pose_point(rider, right_pole_local, pole);
    two_bone(RH, row->thigh_length, right_foot, row->shin_length, pole, KR);

    float X[3], Y[3], Z[3];
    // 0 left forearm.
    vec_copy(EL, out->pivot[0]);
    // X runs from grip to elbow here but from elbow to grip on the right, so with arms spread both
    // point to the rider's right.
    vec_sub(EL, LG, X);
    vec_normalize(X);
    vec_cross(X, b, Y);
    vec_normalize(Y);
    vec_cross(X, Y, Z);
    set_bone_axes(out->axes[0], X, Y, Z);
    // 1 right forearm.
    vec_copy(ER, out->pivot[1]);
    vec_sub(RG, ER, X);
    vec_normalize(X);
    // The factors are swapped against the left arm because X runs the other way; Y then points up
    // on both forearms when they reach forward.
    vec_cross(b, X, Y);
    vec_normalize(Y);
    vec_cross(X, Y, Z);
    set_bone_axes(out->axes[1], X, Y, Z);
    // 2 left upper arm.
    vec_copy(LS, out->pivot[2]);
    vec_sub(LS, EL, X);
    vec_normalize(X);
    // The spine is the reference for the upper arms: Z is square to both, and Y comes out as the
    // side nearest the spine's direction.
    vec_cross(X, s, Z);
    vec_normalize(Z);
    vec_cross(Z, X, Y);
    set_bone_axes(out->axes[2], X, Y, Z);
    // 3 right upper arm.
    vec_copy(RS, out->pivot[3]);
    vec_sub(ER, RS, X);
    vec_normalize(X);
    vec_cross(X, s, Z);
    vec_normalize(Z);
    vec_cross(Z, X, Y);
    set_bone_axes(out->axes[3], X, Y, Z);
    // 6 and 7 thighs.
    vec_copy(LH, out->pivot[6]);
    leg_axes(LH, KL, h, out->axes[6]);
    vec_copy(RH, out->pivot[7]);
    leg_axes(RH, KR, h, out->axes[7]);
    // 4 and 5 shins.
    float r[3];
    // The shins hang from the knees, so their pivots are the solved joints rather than points of
    // the body.
    vec_copy(KL, out->pivot[4]);
    shin_reference(LH, KL, left_foot, h, left_weight, r);
    leg_axes(KL, left_foot, r, out->axes[4]);
    vec_copy(KR, out->pivot[5]);
    shin_reference(RH, KR, right_foot, h, right_weight, r);
    leg_axes(KR, right_foot, r, out->axes[5]);
    // 8 torso, from the hip midpoint toward the shoulder midpoint.
    const float hip_mid[3] = {0, hips[0][1], hips[0][2]};
    // The left side's height and depth with x = 0 serve as the midpoint, which supposes that both
    // sides match.
    const float shoulder_mid[3] = {0, shoulders[0][1], shoulders[0][2]};
    float HM[3], SM[3];
    pose_point(rider, hip_mid, HM);
    pose_point(rider, shoulder_mid, SM);
    vec_copy(HM, out->pivot[8]);
    pose_axis(rider, 0, X);
    vec_sub(SM, HM, Y);
    vec_normalize(Y);
    // Already of unit length: Y joins two points with x = 0 and so is square to the body's X.
    vec_cross(X, Y, Z);
    set_bone_axes(out->axes[8], X, Y, Z);
}

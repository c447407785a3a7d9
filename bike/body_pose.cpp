/*
 * Copies positions, directions and velocities out of ODE bodies into caller-owned float arrays,
 * and derives speed and lean from them. Nothing here changes a body, and the results are snapshots
 * that do not follow later world steps.
 */
#include "bike/body_pose.h"

#include <cmath>

void body_rotation(dBodyID body, float rotation[9])
{
    const dReal* r = dBodyGetRotation(body);
    // ODE pads each matrix row to four values, hence the stride of 4 on the source and 3 on the
    // result.
    for (int row = 0; row < 3; row++)
        for (int column = 0; column < 3; column++) rotation[row * 3 + column] = (float)r[row * 4 + column];
}

void body_position(dBodyID body, float position[3])
{
    const dReal* p = dBodyGetPosition(body);
    for (int i = 0; i < 3; i++) position[i] = (float)p[i];
}

void body_velocity(dBodyID body, float velocity[3])
{
    const dReal* v = dBodyGetLinearVel(body);
    for (int i = 0; i < 3; i++) velocity[i] = (float)v[i];
}

float body_speed(dBodyID body)
{
    float v[3];
    body_velocity(body, v);
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

void body_point_world(dBodyID body, const float local[3], float world[3])
{
    dVector3 w;
    dBodyGetRelPointPos(body, local[0], local[1], local[2], w);
    for (int i = 0; i < 3; i++) world[i] = (float)w[i];
}

// The point is taken in world coordinates; pass a body-frame point through body_point_world first.
void body_point_velocity(dBodyID body, const float world[3], float velocity[3])
{
    dVector3 v;
    dBodyGetPointVel(body, world[0], world[1], world[2], v);
    for (int i = 0; i < 3; i++) velocity[i] = (float)v[i];
}

void body_axis(dBodyID body, int axis, float direction[3])
{
    const dReal* r = dBodyGetRotation(body);
    // A local axis in world terms is a column of the rotation matrix.
    for (int i = 0; i < 3; i++) direction[i] = (float)r[i * 4 + axis];
}

float body_lean_angle(dBodyID body)
{
    float up[3], forward[3];
    body_axis(body, 1, up);
    body_axis(body, 2, forward);
    float fx = -forward[0], fz = -forward[2];
    // A body pointing straight up or down has no heading: its horizontal
    // part stays zero and the lean reads 0 rather than the result of 0 / 0.
    float length = std::sqrt(fx * fx + fz * fz);
    if (length > 0) {
        fx /= length;
        fz /= length;
    }
    // The part of up that points to the right of the heading. Facing -Z with up[0] at 0.5, s is
    // 0.5 and the result is about -0.524, so a lean to the right is negative.
    float s = fx * up[2] - fz * up[0];
    if (s < -1) s = -1;
    if (s > 1) s = 1;
    return (float)(std::acos(s) - M_PI / 2);
}

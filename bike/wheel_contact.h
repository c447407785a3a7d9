// One tyre's contact with the ground, two in every rider slot. The assembly
// fills in the wheel body and the radii; the ground contacts write the rest
// every tic (or on demand for riders driven from history).
#pragma once
#include <ode/ode.h>

struct wheel_contact {
    dBodyID wheel;
    float axle_point[3]; // in the wheel body's frame: (1, 0, 0), the local X axis
    float major_radius; // wheel centre to the centre of the tyre section
    float minor_radius; // tyre section radius
    float point[3]; // world
    float point_velocity[3]; // of the tyre's material at the point: the slip
    float normal[3]; // unit, out of the ground
    float depth; // 0: airborne
    dJointFeedback feedback; // of the wheel's last contact joint
};

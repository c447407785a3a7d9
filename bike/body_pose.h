// Reading a body's pose in the single precision the contact code works in.
#pragma once
#include <ode/ode.h>

// The body's 3 x 3 rotation, row-major, as floats.
void body_rotation(dBodyID body, float rotation[9]);
void body_position(dBodyID body, float position[3]);
void body_velocity(dBodyID body, float velocity[3]);
// The length of the body's linear velocity.
float body_speed(dBodyID body);
// World position and world velocity of a point given in the body's frame.
void body_point_world(dBodyID body, const float local[3], float world[3]);
void body_point_velocity(dBodyID body, const float world[3], float velocity[3]);
// The world direction of the body's local axis (0 x, 1 y, 2 z).
void body_axis(dBodyID body, int axis, float direction[3]);

// Lean in radians, -pi/2..pi/2: how far the body's local +Y axis tips to the
// side of its heading (its local -Z axis laid flat).
float body_lean_angle(dBodyID body);

// The drawn rider's pose: the torso tilted up when the rider crowds the
// bars, the nine bones of the rider body model placed so that the hands hold
// the grips and the feet stand where the rider body code wants them, and
// the head turned toward where the rider is going. Everything works on a
// copy of the bodies' poses; the physics bodies are only read. Single
// precision throughout.
#pragma once
#include "bike/bike_info.h"
#include "bike/rider_slot.h"

// A body's pose as drawing uses it: position and row-major rotation, whose
// columns are the body's X, Y and Z axes in world coordinates.
struct drawn_pose {
    float position[3];
    float rotation[9];
};

void read_drawn_pose(dBodyID body, drawn_pose* pose);
// World position of a point given in the pose's frame.
void pose_point(const drawn_pose* pose, const float local[3], float world[3]);
// Axis k (0 X, 1 Y, 2 Z) of the pose.
void pose_axis(const drawn_pose* pose, int k, float axis[3]);

// The joint of a two-bone limb from S (length l1) to E (length l2), bent
// toward the pole P. A target out of reach leaves the limb bent at 95 % of
// its length, pointing at it; one nearer than the bones can fold is taken at
// the nearest reach they can make.
void two_bone(const float S[3], float l1, const float E[3], float l2, const float P[3], float joint[3]);

// The rider body's pose for drawing: turned up about its left hip when the
// left shoulder is within 1.25 ft of the left grip.
void tilted_torso(const bike_info* row, const drawn_pose* rider, const drawn_pose* fork_upper, drawn_pose* out);

// The head's axes (columns X, Y, Z) for a rider body pose moving at
// `velocity`.
void head_look_rotation(const drawn_pose* rider, const float velocity[3], float rotation[9]);

enum { RIDER_BONES = BIKE_REST_PIVOTS };

// What the skinned drawing takes: per bone its rest pivot, its posed pivot
// (world) and its rotation as its three axes X, Y, Z one after the other.
struct rider_skeleton {
    float rest[RIDER_BONES][3];
    float pivot[RIDER_BONES][3];
    float axes[RIDER_BONES][9];
};

// Poses the nine bones for the (tilted) rider body, the upper fork (grips),
// the foot targets and their weights, and the throttle.
void pose_rider_skeleton(const bike_info* row, const drawn_pose* rider, const drawn_pose* fork_upper,
                         const float left_foot[3], float left_weight, const float right_foot[3], float right_weight,
                         float throttle, rider_skeleton* out);

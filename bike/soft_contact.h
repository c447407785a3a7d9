// Contacts the program finds itself and hands to the physics world as soft
// contact joints in the race's one contact group (emptied after each world
// step), or in one mode as direct spring-damper forces. A contact's first
// body is the one pushed along its normal; a NULL body is the static world.
#pragma once
#include <ode/ode.h>

struct collision_sphere;

// Surface mode words.
enum {
    CONTACT_SOFT = dContactSoftERP | dContactSoftCFM, // 0x18
    CONTACT_SURFACE = CONTACT_SOFT | dContactApprox1_1 | dContactApprox1_2, // 0x3018
};

// What a sphere pair test does with a touch.
enum {
    CONTACT_JOINTS = 0, // a contact joint
    CONTACT_TEST = -1, // nothing but the answer (and the report)
    CONTACT_FORCES = 1, // any other value: direct spring-damper forces
};

// Where and how deep a touch is, and how fast the first body's material moves
// at the contact point.
struct contact_report {
    float point[3];
    float point_velocity[3];
    float normal[3];
    float depth;
};

// A spring kp and a damper kd as the joint's error reduction and constraint
// force mixing over one tic: ERP = h kp / (h kp + kd), CFM = 1 / (h kp + kd).
void soft_contact_parameters(float kp, float kd, float* erp, float* cfm);

// A contact joint in the contact group, attached to (first, second). With
// `fdir` the mode should carry dContactFDir1. Returns NULL (and makes
// nothing) for a contact with neither spring nor damper, which would carry no
// force but poison the solver with an infinite mixing term.
dJointID make_contact_joint(const float position[3], const float normal[3], float depth, float mu, float kp,
                            float kd, int mode, const float* fdir, dBodyID first, dBodyID second);

// The surface of a touch of depth `depth` between two spheres: the smaller
// friction, spring and damping of the two, the spring softened so that
// spring x depth never exceeds 2500.
void sphere_pair_surface(const collision_sphere* a, const collision_sphere* b, float depth, float* mu, float* kp,
                         float* kd);

// Two spheres: 1 when they overlap, else 0. The report, when given, is filled
// for a touch that has a normal. Against a body that is disabled (a ghost
// rider) a touch is only reported: a joint or a force would drag the ghost
// back into the world.
int sphere_pair_contact(const collision_sphere* a, dBodyID body_a, const collision_sphere* b, dBodyID body_b,
                        int mode, contact_report* report);

// The rope between point a of body a and point b of body b (each in its
// body's frame): a stretched rope pulls the two together; a slack one does
// nothing. The geometry of the rope's contact, from world points A and B:
// 1 when the rope is taut, with the contact's normal B - A left at its full
// length (the pull's strength follows that length).
int rope_contact(const float A[3], const float B[3], float length, float normal[3], float* depth);
void distance_limit_contact(dBodyID body_a, const float point_a[3], dBodyID body_b, const float point_b[3],
                            float length);

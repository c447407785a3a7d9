/*
 * Turns touches and taut ropes into pushes on bodies, either as contact joints for the solver or
 * as forces added at once. Geometry comes first: a pair test or a rope test finds a normal and a
 * depth, the sphere pair picks a friction, spring and damping, and those become the joint's soft
 * terms. Normals run from a to b, so the order in which bodies are handed on decides whether they
 * are pushed apart or pulled together. Joints go into the race's shared contact group, and the
 * soft terms depend on the race's tic length.
 */
#include "bike/soft_contact.h"

#include <cmath>
#include <cstring>

#include "bike/body_pose.h"
#include "bike/collision_shape.h"
#include "bike/race_shared.h"

void soft_contact_parameters(float kp, float kd, float* erp, float* cfm)
{
    // With a tic of 0.01, kp 5000 and kd 500 the shared divisor is 50 + 500 = 550, giving an ERP
    // of 0.091 and a CFM of 0.0018. A zero divisor has to be kept out by the caller, as
    // make_contact_joint does.
    double h = race.tic_length;
    *erp = (float)(h * kp / (h * kp + kd));
    *cfm = (float)(1 / (h * kp + kd));
}

dJointID make_contact_joint(const float position[3], const float normal[3], float depth, float mu, float kp,
                            float kd, int mode, const float* fdir, dBodyID first, dBodyID second)
{
    // Written as a negated comparison so that a NaN spring or damper is refused too.
    if (!(race.tic_length * kp + kd > 0)) return nullptr;
    dContact contact;
    memset(&contact, 0, sizeof contact);
    contact.surface.mode = mode;
    contact.surface.mu = mu;
    float erp, cfm;
    soft_contact_parameters(kp, kd, &erp, &cfm);
    contact.surface.soft_erp = erp;
    contact.surface.soft_cfm = cfm;
    for (int i = 0; i < 3; i++) {
        contact.geom.pos[i] = position[i];
        contact.geom.normal[i] = normal[i];
        if (fdir) contact.fdir1[i] = fdir[i];
    }
    contact.geom.depth = depth;
    dJointID joint = dJointCreateContact(race.world, race.contact_group, &contact);
    dJointAttach(joint, first, second);
    return joint;
}

// Softening example: with a spring of 50000 and a depth of 0.1 the product is 5000, so the spring
// drops to 2500 / 0.1 = 25000. Damping is left as it is.
void sphere_pair_surface(const collision_sphere* a, const collision_sphere* b, float depth, float* mu, float* kp,
                         float* kd)
{
    *mu = std::fmin(a->friction, b->friction);
    *kd = std::fmin(a->damping, b->damping);
    *kp = std::fmin(a->spring, b->spring);
    // However stiff the spheres, a deep overlap pushes with at most 2500.
    if (*kp * depth > 2500) *kp = 2500 / depth;
}

static int body_is_ghost(dBodyID body)
{
    // A NULL body is the static world, not a ghost, so it still pushes back.
    return body && !dBodyIsEnabled(body);
}

int sphere_pair_contact(const collision_sphere* a, dBodyID body_a, const collision_sphere* b, dBodyID body_b,
                        int mode, contact_report* report)
{
    float d[3];
    for (int i = 0; i < 3; i++) d[i] = b->centre[i] - a->centre[i];
    float reach = a->radius + b->radius;
    float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (d2 >= reach * reach) return 0;
    // Nothing here could move, so the overlap is answered at once and the report stays untouched.
    if (!body_a && !body_b) return 1;
    // Centres this close give no usable normal: a touch without a force.
    float smaller = std::fmin(a->radius, b->radius);
    // Both limits must hold: the centres lie within 1/16 of a unit and within 1/16 of the smaller
    // radius, so tiny spheres keep their normal.
    if (d2 < 1.0f / 256 && d2 < smaller * smaller / 256) return 1;

    float distance = std::sqrt(d2);
    float depth = reach - distance;
    float normal[3], point[3];
    for (int i = 0; i < 3; i++) {
        normal[i] = d[i] / distance;
        // This is the middle of the overlap. Radii of 1 and 1 at a distance of 1.5 overlap by 0.5,
        // which puts the point 1 - 0.25 = 0.75 from a's centre.
        point[i] = a->centre[i] + d[i] * (a->radius - depth / 2) / distance;
    }
    // Filled before the mode and ghost tests, so that those touches are reported as well.
    if (report) {
        memset(report, 0, sizeof *report);
        for (int i = 0; i < 3; i++) {
            report->point[i] = point[i];
            report->normal[i] = normal[i];
        }
        if (body_a) body_point_velocity(body_a, point, report->point_velocity);
        report->depth = depth;
    }
    if (mode == CONTACT_TEST || body_is_ghost(body_a) || body_is_ghost(body_b)) return 1;

    float mu, kp, kd;
    sphere_pair_surface(a, b, depth, &mu, &kp, &kd);

    if (mode == CONTACT_JOINTS) {
        // Body b goes first because the normal points from a to b and the first body is pushed
        // along it.
        make_contact_joint(point, normal, depth, mu, kp, kd, CONTACT_SURFACE, nullptr, body_b, body_a);
        return 1;
    }
    float va[3] = {0, 0, 0}, vb[3] = {0, 0, 0};
    if (body_a) body_point_velocity(body_a, point, va);
    if (body_b) body_point_velocity(body_b, point, vb);
    // Positive while the two approach, which adds damping to the push; when they part fast enough
    // f turns negative and pulls.
    float closing = (va[0] - vb[0]) * normal[0] + (va[1] - vb[1]) * normal[1] + (va[2] - vb[2]) * normal[2];
    float f = kp * depth + kd * closing;
    if (f < -1000) f = -1000;
    if (f > 1000) f = 1000;
    if (body_b && dBodyIsEnabled(body_b))
        dBodyAddForceAtPos(body_b, f * normal[0], f * normal[1], f * normal[2], point[0], point[1], point[2]);
    if (body_a && dBodyIsEnabled(body_a))
        dBodyAddForceAtPos(body_a, -f * normal[0], -f * normal[1], -f * normal[2], point[0], point[1], point[2]);
    return 1;
}

int rope_contact(const float A[3], const float B[3], float length, float normal[3], float* depth)
{
    float d[3];
    for (int i = 0; i < 3; i++) d[i] = B[i] - A[i];
    float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (!(d2 > length * length)) return 0;
    // Two points 3 apart on a rope of length 2 give a normal of length 3 and a depth of 1.
    for (int i = 0; i < 3; i++) normal[i] = d[i];
    *depth = std::sqrt(d2) - length;
    return 1;
}

void distance_limit_contact(dBodyID body_a, const float point_a[3], dBodyID body_b, const float point_b[3],
                            float length)
{
    // Here body a goes first, the reverse of the sphere pair: the normal points from A to B, so
    // pushing a along it closes the gap. Friction is 0, so the rope does not resist sideways
    // motion.
    float A[3], B[3], normal[3], depth;
    body_point_world(body_a, point_a, A);
    body_point_world(body_b, point_b, B);
    if (rope_contact(A, B, length, normal, &depth))
        make_contact_joint(A, normal, depth, 0, 5000, 500, CONTACT_SOFT, nullptr, body_a, body_b);
}

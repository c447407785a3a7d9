/*
 * Finds the contacts of a rider's tyres, bike parts and body with gate objects and with another
 * rider's parts. Tests run from cheap to costly: bounding spheres first, then the shapes are
 * placed in the world, then sphere pairs go to sphere_pair_contact. Hits come back as part bits,
 * which climb from one shape pair through one rider against one shape to rider against rider,
 * where they decide the hit timers. The tests also leave state behind: the shapes stay placed
 * where they were last tested, and a tyre hit can fill the rider's wheel contact.
 */
#include "bike/object_contacts.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "bike/body_pose.h"
#include "bike/collision_shape.h"
#include "bike/contact_reach.h"
#include "bike/race_shared.h"
#include "bike/rider_body.h"
#include "bike/soft_contact.h"
#include "bike/wheel_contact.h"

static float distance3(const float a[3], const float b[3])
{
    float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Nonzero when a sphere of a touches a sphere of b. Body b may be null for a thing that does not
// move, as the gate test passes it; the poses are given separately, so a null body is not read
// here.
int shape_pair_contacts(shape_set* a, dBodyID body_a, const float position_a[3], const float rotation_a[9],
                        shape_set* b, dBodyID body_b, const float position_b[3], const float rotation_b[9], int mode)
{
    // Spheres that just meet count as apart: radii 1 and 0.5 at distance 1.5 give 0. A distance
    // that is not a number fails the comparison and goes on to the full test.
    if (distance3(position_a, position_b) >= a->bounding_radius + b->bounding_radius) return 0;
    // Both shapes must be placed before the reach is measured and the spheres are compared, since
    // those steps use world centres.
    place_shape(a, position_a, rotation_a);
    place_shape(b, position_b, rotation_b);
    // How far a's placed spheres reach from its position; a sphere of b
    // farther out than that, with slack for the rounding of the sphere
    // tests, touches none of them, and its tests are skipped. The sphere
    // test compares squares, so a sphere whose radius is below 0 or not a
    // number (as a centre that is not one) may touch anything: then nothing
    // is skipped.
    const float reach_a = placed_shape_reach(a, position_a);
    const float slack = contact_reach_margin(position_a);
    // The first 64 of b's spheres that are in reach, in order; past those
    // every sphere is tested.
    int32_t near[64];
    int32_t near_count = 0;
    // With 70 spheres in b, 64 go through the reach test and the last 6 are tested without it;
    // with 10, the second inner loop below has nothing to do.
    const int32_t listed = b->count < 64 ? b->count : 64;
    for (int32_t j = 0; j < listed; j++) {
        const collision_sphere* sphere = &b->spheres[j];
        // With a reach of 2, a radius of 0.5 and a slack of 0.01, a sphere 2.6 away is skipped and
        // one 2.5 away is listed. The test is negated so that a value that is not a number makes
        // the inner comparison false and keeps the sphere.
        if (!(sphere->radius >= 0 && distance3(sphere->centre, position_a) > reach_a + sphere->radius + slack))
            near[near_count++] = j;
    }
    // An empty list settles the matter only when it covered the whole of b; spheres past the 64th
    // have not been looked at yet.
    if (near_count == 0 && b->count <= 64) return 0;
    int touched = 0;
    // There is no early exit, because each touching pair has to get its own contact. Listed
    // spheres come first and in order, so the pairs are visited as a plain double loop would, less
    // the skipped ones.
    for (int32_t i = 0; i < a->count; i++) {
        for (int32_t k = 0; k < near_count; k++)
            touched |= sphere_pair_contact(&a->spheres[i], body_a, &b->spheres[near[k]], body_b, mode, nullptr);
        for (int32_t j = listed; j < b->count; j++)
            touched |= sphere_pair_contact(&a->spheres[i], body_a, &b->spheres[j], body_b, mode, nullptr);
    }
    return touched;
}

// body_shape_pair_contacts with body a at `place` when that is given: where
// the body stands this tic, read before.
static int placed_body_shape_pair_contacts(shape_set* a, dBodyID body_a, const float* place, shape_set* b,
                                           dBodyID body_b, const float position_b[3], const float rotation_b[9],
                                           int mode)
{
    float position[3], rotation[9];
    if (place)
        memcpy(position, place, sizeof position);
    else
        body_position(body_a, position);
    // The pair test's first step, before the body's rotation is fetched.
    if (distance3(position, position_b) >= a->bounding_radius + b->bounding_radius) return 0;
    body_rotation(body_a, rotation);
    // The pair test repeats the distance check on the same values, so it does not return early
    // there.
    return shape_pair_contacts(a, body_a, position, rotation, b, body_b, position_b, rotation_b, mode);
}

int body_shape_pair_contacts(shape_set* a, dBodyID body_a, shape_set* b, dBodyID body_b, const float position_b[3],
                             const float rotation_b[9], int mode)
{
    return placed_body_shape_pair_contacts(a, body_a, nullptr, b, body_b, position_b, rotation_b, mode);
}

// The part of v perpendicular to the axle a.
static void in_wheel_plane(const float v[3], const float a[3], float out[3])
{
    // Dividing by the squared length means the axle need not be a unit vector, but it must not be
    // zero. For v = (1, 2, 3) and a = (0, 2, 0), along is 4 / 4 = 1 and the result is (1, 0, 3).
    float along = (v[0] * a[0] + v[1] * a[1] + v[2] * a[2]) / (a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    for (int i = 0; i < 3; i++) out[i] = v[i] - along * a[i];
}

static float length_squared(const float v[3])
{
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

// wheel_shape_contacts with the wheel's body at `place` when that is given.
static int placed_wheel_shape_contacts(shape_set* shape, dBodyID body, const float position[3],
                                       const float rotation[9], wheel_contact* wheel, const float* place, int mode)
{
    float c[3];
    if (place)
        memcpy(c, place, sizeof c);
    else
        body_position(wheel->wheel, c);
    // The tyre is a ring: R runs from the wheel centre to the middle of the tube, and the minor
    // radius is the tube's own. Their sum is the farthest the tyre reaches from its centre.
    float R = wheel->major_radius;
    if (distance3(c, position) >= R + wheel->minor_radius + shape->bounding_radius) return 0;
    float axle_end[3], a[3];
    body_point_world(wheel->wheel, wheel->axle_point, axle_end);
    for (int i = 0; i < 3; i++) a[i] = axle_end[i] - c[i];
    place_shape(shape, position, rotation);

    // One sphere stands in for the tyre. It is moved to the ring point nearest to the shape's
    // sphere under test, which turns ring against sphere into a plain sphere pair.
    collision_sphere tyre = {{0, 0, 0}, wheel->minor_radius, 1, 25000, 2500};
    contact_report deepest = {};
    int touched = 0;
    for (int32_t k = 0; k < shape->count; k++) {
        const collision_sphere* sphere = &shape->spheres[k];
        float offset[3] = {sphere->centre[0] - c[0], sphere->centre[1] - c[1], sphere->centre[2] - c[2]};
        float r[3];
        in_wheel_plane(offset, a, r);
        // A sphere on the axle has no nearest ring point: any ring point
        // will do, the first that a trial direction gives.
        for (int trial = 1; length_squared(r) < R * 1e-6f; trial++) {
            if (trial > 7) break;
            // The bits of trial pick the axes: 1 gives (R, 0, 0), 2 gives (0, R, 0), 3 gives (R,
            // R, 0). With the axle along x, trial 1 projects to zero and trial 2 leaves (0, R, 0),
            // which ends the loop.
            float t[3] = {trial & 1 ? R : 0, trial & 2 ? R : 0, trial & 4 ? R : 0};
            in_wheel_plane(t, a, r);
        }
        float length = std::sqrt(length_squared(r));
        // Also catches a length that is not a number, as a zero axle would give, before it can
        // reach the tyre centre.
        if (!(length > 0)) continue;
        // Stretches or shrinks the in-plane offset to length R: with R = 0.3 and an offset 0.5
        // long the factor is 0.6, which puts the centre 0.3 from the wheel's.
        for (int i = 0; i < 3; i++) tyre.centre[i] = c[i] + r[i] * (R / length);
        contact_report report = {};
        touched |= sphere_pair_contact(&tyre, wheel->wheel, sphere, body, mode, &report);
        if (report.depth > deepest.depth) deepest = report;
    }
    // A contact already recorded in the wheel, from the ground or from an earlier shape, is kept.
    // So the deepest sphere wins within one shape, but between shapes the first to touch wins.
    // Clearing the feedback keeps forces of a former contact from being read as this one's.
    if (touched && wheel->depth == 0 && deepest.depth > 0) {
        memcpy(wheel->point, deepest.point, sizeof wheel->point);
        memcpy(wheel->point_velocity, deepest.point_velocity, sizeof wheel->point_velocity);
        memcpy(wheel->normal, deepest.normal, sizeof wheel->normal);
        wheel->depth = deepest.depth;
        memset(&wheel->feedback, 0, sizeof wheel->feedback);
    }
    return touched;
}

int wheel_shape_contacts(shape_set* shape, dBodyID body, const float position[3], const float rotation[9],
                         wheel_contact* wheel, int mode)
{
    return placed_wheel_shape_contacts(shape, body, position, rotation, wheel, nullptr, mode);
}

// Squared speeds are compared with squared limits in this code: 25 stands for a speed of 5, 100
// for 10 and 400 for 20.
static float squared_speed(dBodyID body)
{
    float v[3];
    body_velocity(body, v);
    return length_squared(v);
}

// Tests both tyres, the four bike parts and the rider against one shape, with joints throughout,
// and returns the bits of the parts that touched. The wheels meet it as tyre rings, not with their
// sphere shapes.
int rider_contacts_vs_shape(rider_slot* slot, shape_set* shape, dBodyID body, const float position[3],
                            const float rotation[9])
{
    int bits = 0;
    if (wheel_shape_contacts(shape, body, position, rotation, &slot->front_contact, CONTACT_JOINTS))
        bits |= PART_FRONT_WHEEL;
    if (wheel_shape_contacts(shape, body, position, rotation, &slot->rear_contact, CONTACT_JOINTS))
        bits |= PART_REAR_WHEEL;
    struct {
        shape_set* shape;
        int body, bit;
    } parts[] = {
        {slot->frame_shape, BODY_FRAME, PART_FRAME},
        {slot->fork_upper_shape, BODY_FORK_UPPER, PART_FORK_UPPER},
        {slot->fork_lower_shape, BODY_FORK_LOWER, PART_FORK_LOWER},
        {slot->swingarm_shape, BODY_SWINGARM, PART_SWINGARM},
    };
    for (const auto& part : parts)
        if (part.shape &&
            body_shape_pair_contacts(part.shape, slot->bodies[part.body], shape, body, position, rotation,
                                     CONTACT_JOINTS))
            bits |= part.bit;
    dBodyID rider = slot->bodies[BODY_RIDER];
    if (slot->rider_shape &&
        body_shape_pair_contacts(slot->rider_shape, rider, shape, body, position, rotation, CONTACT_JOINTS)) {
        bits |= PART_RIDER;
        // A rider already in a crash is not made to bail again. Speed is taken relative to the
        // body hit, and a null body counts as standing still: 15 against a gate gives 225 and no
        // fall, while 15 against a body coming at 6 gives 441 and a fall.
        if (slot->crash_tics <= 0) {
            float v[3], w[3] = {0, 0, 0};
            body_velocity(rider, v);
            if (body) body_velocity(body, w);
            float relative[3] = {v[0] - w[0], v[1] - w[1], v[2] - w[2]};
            if (length_squared(relative) > 400) rider_bail(slot);
        }
    }
    return bits;
}

// Tests the parts of b against one shape of another rider and returns the bits of b's parts that
// touched. With test_front set, b's front wheel and both fork parts use CONTACT_TEST in place of
// mode, yet their bits are still reported.
int rider_contacts_vs_body_shape(rider_slot* b, shape_set* shape, dBodyID body, int mode, int test_front,
                                 const rider_bounds* b_bounds, const float place[3])
{
    float position[3], rotation[9];
    if (place)
        memcpy(position, place, sizeof position);
    else
        body_position(body, position);
    body_rotation(body, rotation);
    // Stored places stand in for reading the bodies again, so the bounds must have been taken
    // since the bodies last moved. Without them the null pointers make the helpers read the bodies
    // themselves.
    const bool known = b_bounds && b_bounds->has_places;
    auto wheel_place = [&](int w) { return known ? b_bounds->wheel_places[w] : nullptr; };
    auto body_place = [&](int part) { return known ? b_bounds->body_places[part] : nullptr; };
    int front_mode = test_front ? CONTACT_TEST : mode;
    int bits = 0;
    // The wheel shape only tells whether this wheel takes part; the test itself uses the tyre ring
    // in the wheel contact.
    if (b->front_wheel_shape && placed_wheel_shape_contacts(shape, body, position, rotation, &b->front_contact,
                                                            wheel_place(0), front_mode))
        bits |= PART_FRONT_WHEEL;
    if (b->rear_wheel_shape &&
        placed_wheel_shape_contacts(shape, body, position, rotation, &b->rear_contact, wheel_place(1), mode))
        bits |= PART_REAR_WHEEL;
    struct {
        shape_set* shape;
        int body, bit, mode;
    } parts[] = {
        {b->frame_shape, BODY_FRAME, PART_FRAME, mode},
        {b->fork_upper_shape, BODY_FORK_UPPER, PART_FORK_UPPER, front_mode},
        {b->fork_lower_shape, BODY_FORK_LOWER, PART_FORK_LOWER, front_mode},
        {b->swingarm_shape, BODY_SWINGARM, PART_SWINGARM, mode},
        {b->rider_shape, BODY_RIDER, PART_RIDER, mode},
    };
    for (const auto& part : parts)
        if (part.shape && placed_body_shape_pair_contacts(part.shape, b->bodies[part.body], body_place(part.body),
                                                          shape, body, position, rotation, part.mode))
            bits |= part.bit;
    return bits;
}

// Raises the timer but does not shorten it: with 128 left, a call with 64 changes nothing.
static void raise_hit_timer(rider_slot* slot, float least)
{
    if (slot->rider_hit_timer < least) slot->rider_hit_timer = least;
}

int rider_vs_rider(rider_slot* a, rider_slot* b, int soft, const rider_bounds* b_bounds)
{
    int tic = race.current_tic;
    // The first touching pair in a tic gets joints; a later pair that shares a rider with it gets
    // forces. If riders 1 and 2 touch and then 2 and 3 are tested, the second pair uses
    // CONTACT_FORCES.
    int mode = a->rider_touch_tic == tic || b->rider_touch_tic == tic ? CONTACT_FORCES : CONTACT_JOINTS;
    // The last column is test_front for b. With soft set, b's front end running into a's rear
    // wheel, frame, swingarm or rider is switched to CONTACT_TEST, while a's front end keeps the
    // normal mode. Swapping a and b therefore changes the outcome.
    struct {
        shape_set* shape;
        int body, bit, test_front;
    } parts[] = {
        {a->front_wheel_shape, BODY_FRONT_WHEEL, PART_FRONT_WHEEL, 0},
        {a->rear_wheel_shape, BODY_REAR_WHEEL, PART_REAR_WHEEL, soft},
        {a->frame_shape, BODY_FRAME, PART_FRAME, soft},
        {a->fork_upper_shape, BODY_FORK_UPPER, PART_FORK_UPPER, 0},
        {a->fork_lower_shape, BODY_FORK_LOWER, PART_FORK_LOWER, 0},
        {a->swingarm_shape, BODY_SWINGARM, PART_SWINGARM, soft},
        {a->rider_shape, BODY_RIDER, PART_RIDER, soft},
    };
    int result = 0, a_bits = 0;
    for (const auto& part : parts) {
        if (!part.shape) continue;
        float position[3];
        if (b_bounds) {
            body_position(a->bodies[part.body], position);
            // Skips a part of a that lies clear of the whole of b, which saves testing it against
            // b's parts one by one. The position just read is handed on below.
            if (rider_bounds_apart_from_shape(b_bounds, part.shape, position)) continue;
        }
        int bits = rider_contacts_vs_body_shape(b, part.shape, a->bodies[part.body], mode, part.test_front, b_bounds,
                                                b_bounds ? position : nullptr);
        // Two sets of bits are kept: a_bits for a's own parts and result for b's. The caller gets
        // b's alone.
        if (bits) a_bits |= part.bit;
        result |= bits;
    }
    if (!result) return 0;

    float a_speed = squared_speed(a->bodies[BODY_FRAME]);
    float b_speed = squared_speed(b->bodies[BODY_FRAME]);
    int a_front = a_bits & PART_FRONT_END, b_front = result & PART_FRONT_END;
    if (a_front & b_front) {
        // Front ends met: both riders moving at speed are shaken.
        if (a_speed >= 100) raise_hit_timer(a, 64);
        if (b_speed >= 100) raise_hit_timer(b, 64);
    } else if (a_front && !b_front && b->crash_tics <= 0) {
        // Rider a ran into rider b.
        if ((int)b_speed >= 25 && a_speed >= 100) raise_hit_timer(a, 128);
    } else if (b_front && !a_front && a->crash_tics <= 0) {
        // With b at 12 (144) and a at 6 (36), b's timer is raised to 128; with a at 4 (16) nothing
        // happens. The rider who is run into gets no timer here.
        if ((int)a_speed >= 25 && b_speed >= 100) raise_hit_timer(b, 128);
    }
    // Stamped after the last part, so that the whole pair shares one mode; setting it inside the
    // loop would not change this pair but leaving it out would give later pairs joints again.
    a->rider_touch_tic = tic;
    b->rider_touch_tic = tic;
    memset(a->recent_line_ids, 0, sizeof a->recent_line_ids);
    memset(b->recent_line_ids, 0, sizeof b->recent_line_ids);
    return result;
}

// Builds a sphere around the frame's position that holds the rider's shapes and tyre rings, and
// stores the body positions for reuse. It is a snapshot and goes stale once the bodies move.
void rider_bounds_of(rider_slot* slot, rider_bounds* out)
{
    float centre[3];
    body_position(slot->bodies[BODY_FRAME], centre);
    float radius = 0;
    auto reach = [&](dBodyID body, float part_radius) {
        float p[3];
        body_position(body, p);
        // A part 0.8 from the frame with radius 0.35 needs a radius of 1.15. Once the radius is
        // infinite it stays so, since fmax keeps the larger value, and the apart tests then fail,
        // which leaves the detailed tests to run.
        const float d = distance3(p, centre) + part_radius;
        // A part that is not a number somewhere bounds nothing.
        radius = d == d ? std::fmax(radius, d) : INFINITY;
    };
    struct {
        shape_set* shape;
        int body;
    } parts[] = {
        {slot->front_wheel_shape, BODY_FRONT_WHEEL}, {slot->rear_wheel_shape, BODY_REAR_WHEEL},
        {slot->frame_shape, BODY_FRAME},             {slot->fork_upper_shape, BODY_FORK_UPPER},
        {slot->fork_lower_shape, BODY_FORK_LOWER},   {slot->swingarm_shape, BODY_SWINGARM},
        {slot->rider_shape, BODY_RIDER},
    };
    for (const auto& part : parts)
        if (part.shape) reach(slot->bodies[part.body], part.shape->bounding_radius);
    // A wheel also meets the other rider's parts as its tyre ring.
    const wheel_contact* wheels[2] = {&slot->front_contact, &slot->rear_contact};
    for (const wheel_contact* wheel : wheels)
        if (wheel->wheel) reach(wheel->wheel, wheel->major_radius + wheel->minor_radius);
    memcpy(out->centre, centre, sizeof centre);
    out->radius = radius;
    // Only a rider with every body and both wheels' bodies has places.
    out->has_places = wheels[0]->wheel && wheels[1]->wheel;
    // A missing body leaves its entry unwritten and clears has_places, so readers must check that
    // flag before using a place.
    for (int b = 0; b < RIDER_BODIES; b++) {
        if (slot->bodies[b])
            body_position(slot->bodies[b], out->body_places[b]);
        else
            out->has_places = 0;
    }
    // The flag in the loop condition also keeps a null wheel body from being read.
    for (int w = 0; out->has_places && w < 2; w++) body_position(wheels[w]->wheel, out->wheel_places[w]);
}

static int spheres_apart(const float a[3], float ra, const float b[3], float rb)
{
    // The slack covers the rounding of the part-by-part distance tests.
    const float margin = 1.0f / 64 + 1e-5f * (std::fabs(a[0]) + std::fabs(a[1]) + std::fabs(a[2]) + std::fabs(b[0]) +
                                               std::fabs(b[1]) + std::fabs(b[2]));
    // For two radii of 1 near x = 100 the margin is about 0.018, so centres must be more than
    // about 2.018 apart. A value that is not a number compares false, which counts as not apart.
    return distance3(a, b) > ra + rb + margin;
}

int rider_bounds_apart(const rider_bounds* a, const rider_bounds* b)
{
    return spheres_apart(a->centre, a->radius, b->centre, b->radius);
}

int rider_bounds_apart_from_shape(const rider_bounds* a, const shape_set* shape, const float position[3])
{
    return spheres_apart(a->centre, a->radius, position, shape->bounding_radius);
}

// Tests the rider against the gate statues that have a shape and stamps those touched with the
// current tic. The null body marks them as fixed, and a nonzero upright replaces the stored
// orientation with no rotation.
void collide_rider_gate_objects(rider_slot* slot)
{
    static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int32_t i = 0; i < race.gate_statue_count; i++) {
        statue* gate = &race.statues[race.gate_statues[i]];
        if (!gate->shape) continue;
        const float* rotation = gate->upright != 0 ? identity : gate->orientation;
        if (rider_contacts_vs_shape(slot, gate->shape, nullptr, gate->position, rotation))
            gate->contact_tic = race.current_tic;
    }
}

int return_zero()
{
    return 0;
}

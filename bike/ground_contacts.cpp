#include "bike/ground_contacts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bike/body_pose.h"
#include "bike/collision_shape.h"
#include "bike/contact_geometry.h"
#include "bike/contact_reach.h"
#include "bike/race_shared.h"
#include "bike/rider_body.h"
#include "bike/rider_slot.h"
#include "bike/soft_contact.h"
#include "bike/wheel_contact.h"
#include "terrain/terrain.h"
#include "core/vecmath.h"

static void ground_corner(const terrain* t, int x, int z, float* out)
{
    out[0] = x * t->spacing;
    out[1] = terrain_element(t, x, z);
    out[2] = z * t->spacing;
}

void ground_cell_triangles(const terrain* t, int x, int z, float first[9], float second[9])
{
    int p = (x ^ z) & 1;
    ground_corner(t, x, z, first);
    ground_corner(t, x, z + 1, first + 3);
    ground_corner(t, x + 1, z + 1 - p, first + 6);
    ground_corner(t, x + 1, z + 1, second);
    ground_corner(t, x + 1, z, second + 3);
    ground_corner(t, x, z + p, second + 6);
}

// Ground normals point up: a normal that points down loses its downward part.
static void fix_up_normal(float n[3])
{
    if (n[1] < 0) {
        if (n[0] * n[0] + n[2] * n[2] < 1.0f / 1024) {
            n[0] = 0, n[1] = 1, n[2] = 0;
            return;
        }
        n[1] = 0;
    }
    float length = std::sqrt(vec_dot(n, n));
    if (!(length > 0)) {
        n[0] = 0, n[1] = 1, n[2] = 0;
        return;
    }
    for (int i = 0; i < 3; i++) n[i] /= length;
}

// The cells under a square of half side `reach` around (x, z).
struct cell_range {
    int x0, x1, z0, z1; // inclusive; empty when x1 < x0 or z1 < z0
};

static cell_range cells_around(const terrain* t, float x, float z, float reach)
{
    float s = t->spacing;
    cell_range r;
    r.x0 = (int)std::floor((x - reach) / s);
    r.x1 = (int)std::ceil((x + reach) / s) - 1;
    r.z0 = (int)std::floor((z - reach) / s);
    r.z1 = (int)std::ceil((z + reach) / s) - 1;
    return r;
}

// The k-th index of the order centre, +1, -1, +2, -2, ... over lo..hi.
static int centre_out(int lo, int hi, int k)
{
    int centre = lo + (hi - lo) / 2;
    int step = (k + 1) / 2;
    int index = k & 1 ? centre + step : centre - step;
    return index;
}

// Visits lo..hi centre out, through centre_out with out-of-range entries
// skipped.
template <typename F>
static bool visit_centre_out(int lo, int hi, F&& visit)
{
    int n = hi - lo + 1, seen = 0;
    for (int k = 0; seen < n; k++) {
        int index = centre_out(lo, hi, k);
        if (index < lo || index > hi) continue;
        seen++;
        if (visit(index)) return true;
    }
    return false;
}

// The highest corner of the cells: nothing over it can touch them.
static float cells_top(const terrain* t, const cell_range& cells)
{
    float top = -INFINITY;
    for (int z = cells.z0; z <= cells.z1 + 1; z++)
        for (int x = cells.x0; x <= cells.x1 + 1; x++) top = reach_max(top, terrain_element(t, x, z));
    return top;
}

struct wheel_pose {
    float c[3], a[3];
};

static wheel_pose wheel_pose_of(const wheel_contact* wheel)
{
    wheel_pose pose;
    float end[3];
    body_position(wheel->wheel, pose.c);
    body_point_world(wheel->wheel, wheel->axle_point, end);
    for (int i = 0; i < 3; i++) pose.a[i] = end[i] - pose.c[i];
    return pose;
}

int wheel_ground_probe(const terrain* t, const wheel_contact* wheel, float point[3], float normal[3], float* depth)
{
    wheel_pose pose = wheel_pose_of(wheel);
    float R = wheel->major_radius, r = wheel->minor_radius;
    cell_range cells = cells_around(t, pose.c[0], pose.c[2], R + r);
    if (cells.z1 < cells.z0 || cells.x1 < cells.x0) return 0;
    tyre_reach reach;
    tyre_reach_of(&reach, pose.c, pose.a, R, r);
    if (tyre_above(&reach, cells_top(t, cells))) return 0;
    return visit_centre_out(cells.z0, cells.z1, [&](int z) {
        return visit_centre_out(cells.x0, cells.x1, [&](int x) {
            float triangles[2][9];
            ground_cell_triangles(t, x, z, triangles[0], triangles[1]);
            for (const float* triangle : triangles) {
                if (tyre_misses_triangle(&reach, triangle)) continue;
                float p[3], n[3];
                float d = disc_triangle_contact(p, n, pose.c, pose.a, R, r, triangle);
                if (d > 0) {
                    fix_up_normal(n);
                    memcpy(point, p, sizeof p);
                    memcpy(normal, n, sizeof n);
                    *depth = d;
                    return true;
                }
            }
            return false;
        });
    });
}

// The cells under the tyre's box across X and Z, with slack past the box
// test's margin: every triangle of a cell outside it fails that test, and
// the cells inside keep the order of the wider square.
static cell_range cells_under_tyre(const terrain* t, const tyre_reach* tyre)
{
    const float s = t->spacing, slack = 2 * tyre->margin;
    const float reach_x = tyre->extent[0] + slack, reach_z = tyre->extent[2] + slack;
    cell_range r;
    r.x0 = (int)std::floor((tyre->c[0] - reach_x) / s);
    r.x1 = (int)std::ceil((tyre->c[0] + reach_x) / s) - 1;
    r.z0 = (int)std::floor((tyre->c[2] - reach_z) / s);
    r.z1 = (int)std::ceil((tyre->c[2] + reach_z) / s) - 1;
    return r;
}

namespace {

// The deepest contact offered so far, the earliest triangle among equals
// whatever the order of the offers; none until a depth above 0.
struct deepest_tyre_contact {
    float depth = 0;
    int index = 0;
    float point[3], normal[3];

    void offer(float d, int k, const float p[3], const float n[3])
    {
        if (d > depth || (d == depth && d > 0 && k < index)) {
            depth = d;
            index = k;
            memcpy(point, p, sizeof point);
            memcpy(normal, n, sizeof normal);
        }
    }
};

// A triangle whose edge search waits until the face cases of every triangle
// have given the deepest contact they can.
struct deferred_triangle {
    float corners[9];
    int index;
};
const int max_deferred_triangles = 32;

} // namespace

int wheel_ground_deepest(const terrain* t, const wheel_contact* wheel, float point[3], float normal[3], float* depth)
{
    wheel_pose pose = wheel_pose_of(wheel);
    float R = wheel->major_radius, r = wheel->minor_radius;
    tyre_reach reach;
    tyre_reach_of(&reach, pose.c, pose.a, R, r);
    // The box is no wider than the square of half side R + r; a pose that
    // is not finite keeps the square.
    cell_range cells = cells_around(t, pose.c[0], pose.c[2], R + r);
    if (std::isfinite(reach.c[0]) && std::isfinite(reach.c[2]) && std::isfinite(reach.extent[0]) &&
        std::isfinite(reach.extent[2])) {
        const cell_range tight = cells_under_tyre(t, &reach);
        cells.x0 = std::max(cells.x0, tight.x0);
        cells.x1 = std::min(cells.x1, tight.x1);
        cells.z0 = std::max(cells.z0, tight.z0);
        cells.z1 = std::min(cells.z1, tight.z1);
    }
    if (cells.z1 < cells.z0 || cells.x1 < cells.x0) return 0;
    if (tyre_above(&reach, cells_top(t, cells))) return 0;
    // The contact is the deepest triangle's, the first in cell order among
    // equals. The face cases of every triangle come first; the dear search
    // of edges and corners then runs only for the triangles it could make
    // the deepest. Each triangle's depth is what the full test gives it, so
    // the contact is the one testing every triangle in full would find.
    deepest_tyre_contact best;
    int index = 0;
    deferred_triangle deferred[max_deferred_triangles];
    int deferred_count = 0;
    for (int z = cells.z0; z <= cells.z1; z++)
        for (int x = cells.x0; x <= cells.x1; x++) {
            float triangles[2][9];
            ground_cell_triangles(t, x, z, triangles[0], triangles[1]);
            for (const float* triangle : triangles) {
                const int k = index++;
                if (tyre_misses_triangle(&reach, triangle)) continue;
                float p[3], n[3], d;
                if (torus_triangle_face_contact(p, n, &d, pose.c, pose.a, R, r, triangle)) {
                    best.offer(d, k, p, n);
                } else if (deferred_count < max_deferred_triangles) {
                    deferred_triangle& later = deferred[deferred_count++];
                    memcpy(later.corners, triangle, sizeof later.corners);
                    later.index = k;
                } else {
                    d = torus_triangle_edge_contact(p, n, pose.c, pose.a, R, r, triangle);
                    best.offer(d, k, p, n);
                }
            }
        }
    for (int i = 0; i < deferred_count; i++) {
        const deferred_triangle& later = deferred[i];
        float floors[3];
        tyre_edge_floors(&reach, later.corners, floors);
        if (tyre_edge_floors_below(&reach, floors, best.depth)) continue;
        float p[3], n[3];
        const float d = torus_triangle_edge_contact_within(p, n, pose.c, pose.a, R, r, later.corners, floors);
        best.offer(d, later.index, p, n);
    }
    if (!(best.depth > 0)) return 0;
    memcpy(point, best.point, sizeof best.point);
    memcpy(normal, best.normal, sizeof best.normal);
    const float best_depth = best.depth;
    fix_up_normal(normal);
    *depth = best_depth;
    return 1;
}

int sphere_ground_test(const terrain* t, const float centre[3], float radius, float point[3], float normal[3],
                       float* depth)
{
    cell_range cells = cells_around(t, centre[0], centre[2], radius);
    if (cells.z1 < cells.z0 || cells.x1 < cells.x0) return 0;
    if (centre[1] - radius - contact_reach_margin(centre) > cells_top(t, cells)) return 0;
    float best = 0;
    for (int z = cells.z0; z <= cells.z1; z++)
        for (int x = cells.x0; x <= cells.x1; x++) {
            float triangles[2][9];
            ground_cell_triangles(t, x, z, triangles[0], triangles[1]);
            for (const float* triangle : triangles) {
                if (sphere_misses_triangle(centre, radius, triangle)) continue;
                float p[3], n[3];
                float d = sphere_triangle_contact(p, n, centre, radius, triangle);
                if (d > best) {
                    best = d;
                    memcpy(point, p, sizeof p);
                    memcpy(normal, n, sizeof n);
                }
            }
        }
    if (!(best > 0)) return 0;
    fix_up_normal(normal);
    *depth = best;
    return 1;
}

int sphere_touches_ground(const terrain* t, const float centre[3], float radius)
{
    cell_range cells = cells_around(t, centre[0], centre[2], radius);
    if (cells.z1 < cells.z0 || cells.x1 < cells.x0) return 0;
    if (centre[1] - radius - contact_reach_margin(centre) > cells_top(t, cells)) return 0;
    // Any touching triangle answers; the ones under the centre are the
    // likeliest.
    return visit_centre_out(cells.z0, cells.z1, [&](int z) {
        return visit_centre_out(cells.x0, cells.x1, [&](int x) {
            float triangles[2][9];
            ground_cell_triangles(t, x, z, triangles[0], triangles[1]);
            for (const float* triangle : triangles) {
                if (sphere_misses_triangle(centre, radius, triangle)) continue;
                float p[3], n[3];
                if (sphere_triangle_contact(p, n, centre, radius, triangle) > 0) return true;
            }
            return false;
        });
    });
}

// The cells under all the spheres of the placed shape, and a height under
// the lowest point of every sphere less its margin: every sphere's own cells
// lie among those. 0 when a sphere is not finite or the shape has fewer
// than two, which leaves the test to each sphere.
static int shape_ground_reach(const shape_set* shape, const terrain* t, cell_range* cells, float* lowest)
{
    if (shape->count < 2) return 0;
    float x0 = INFINITY, x1 = -INFINITY, z0 = INFINITY, z1 = -INFINITY, low = INFINITY, far = 0, sum = 0;
    for (int32_t i = 0; i < shape->count; i++) {
        const float* c = shape->spheres[i].centre;
        const float b = shape->spheres[i].radius;
        sum += c[0] + c[1] + c[2] + b;
        x0 = reach_min(x0, c[0] - b);
        x1 = reach_max(x1, c[0] + b);
        z0 = reach_min(z0, c[2] - b);
        z1 = reach_max(z1, c[2] + b);
        low = reach_min(low, c[1] - b);
        far = reach_max(far, std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2]));
    }
    // A sphere not finite makes the sum no finite number either (reach_min
    // and reach_max would pass over a NaN).
    if (!std::isfinite(sum)) return 0;
    const float s = t->spacing;
    cells->x0 = (int)std::floor(x0 / s);
    cells->x1 = (int)std::ceil(x1 / s) - 1;
    cells->z0 = (int)std::floor(z0 / s);
    cells->z1 = (int)std::ceil(z1 / s) - 1;
    // The farthest centre's margin is no smaller than any sphere's, and
    // rounding keeps the order, so this lies under every sphere's lowest
    // point less its own margin.
    const float far_point[3] = {far, 0, 0};
    *lowest = low - contact_reach_margin(far_point);
    return !(cells->z1 < cells->z0 || cells->x1 < cells->x0);
}

// 1 when every sphere of the placed shape passes the first test of
// sphere_ground_test above the cells under all of them: each sphere's cells
// lie among those, so none of them would reach its own cells.
static int shape_above_ground(const shape_set* shape, const terrain* t)
{
    cell_range cells;
    float low;
    return shape_ground_reach(shape, t, &cells, &low) && low > cells_top(t, cells);
}

int shape_ground_contacts(shape_set* shape, dBodyID body, const float position[3], const float rotation[9],
                          const terrain* t)
{
    place_shape(shape, position, rotation);
    if (shape_above_ground(shape, t)) return 0;
    int touched = 0;
    for (int32_t i = 0; i < shape->count; i++) {
        const collision_sphere* sphere = &shape->spheres[i];
        float point[3], normal[3], depth;
        if (!sphere_ground_test(t, sphere->centre, sphere->radius, point, normal, &depth)) continue;
        touched = 1;
        // A ghost's bodies stay out of the world.
        if (body && dBodyIsEnabled(body))
            make_contact_joint(point, normal, depth, sphere->friction, 2500, 250, CONTACT_SURFACE, nullptr, body,
                               nullptr);
    }
    return touched;
}

int body_shape_ground_contacts(shape_set* shape, dBodyID body)
{
    float position[3], rotation[9];
    body_position(body, position);
    body_rotation(body, rotation);
    return shape_ground_contacts(shape, body, position, rotation, race.ground);
}

// Finds where the key falls on a curve: the value is values[lo] +
// t (values[hi] - values[lo]).
static void curve_position(const float* speeds, float unset, float key, bool squared, int* lo, int* hi, float* t)
{
    *lo = *hi = 0;
    *t = 0;
    auto at = [&](int i) { return squared ? speeds[i] * speeds[i] : speeds[i]; };
    if (speeds[0] == unset || key < at(0)) return;
    for (int i = 1; i < 8; i++) {
        if (speeds[i] == unset) {
            *lo = *hi = i - 1;
            return;
        }
        if (at(i) > key) {
            *lo = i - 1;
            *hi = i;
            *t = clampf((key - at(i - 1)) / (at(i) - at(i - 1)), 0, 1);
            return;
        }
    }
    *lo = *hi = 7;
}

void ground_curve_lookup(const float* values, int pairs, const float* speeds, float unset, float key, float out[2])
{
    int lo, hi;
    float t;
    curve_position(speeds, unset, key, false, &lo, &hi, &t);
    int width = pairs ? 2 : 1;
    for (int k = 0; k < width; k++) {
        float a = values[lo * width + k], b = values[hi * width + k];
        out[k] = a + t * (b - a);
    }
}

void ground_curve_lookup_squared(const float* values, const float* speeds, float unset, float squared_key,
                                 float out[2])
{
    int lo, hi;
    float t;
    curve_position(speeds, unset, squared_key, true, &lo, &hi, &t);
    out[0] = values[lo] + t * (values[hi] - values[lo]);
}

static const float unset_friction_speed = 1048576.0f;

float tile_friction(const terrain* t, int kind, const wheel_contact* wheel)
{
    const float* values = t->tiles.friction[kind];
    const float* speeds = t->tiles.friction_speed[kind];
    const float* v = wheel->point_velocity;
    float out[2];
    switch (t->tiles.slip_function[kind]) {
    case 1:
        ground_curve_lookup(values, 0, speeds, unset_friction_speed, std::sqrt(vec_dot(v, v)), out);
        return out[0];
    case 2: {
        // Only the part of the slip that the bike's motion causes, not the
        // wheel's own spin.
        float slip = std::sqrt(vec_dot(v, v));
        float u = slip;
        if (slip >= 1.0f / 16) {
            float ground[3];
            wheel_contact_ground_velocity(wheel, ground);
            u = clampf(vec_dot(ground, v) / slip, -slip, slip);
        }
        ground_curve_lookup(values, 0, speeds, unset_friction_speed, u, out);
        return out[0];
    }
    default:
        ground_curve_lookup_squared(values, speeds, unset_friction_speed, vec_dot(v, v), out);
        return out[0];
    }
}

static int tile_kind_under(const terrain* t, const float point[3])
{
    int last = (1 << t->level) - 1;
    int column = (int)std::floor(point[0] * t->inverse_spacing / 2);
    int row = (int)std::floor(point[2] * t->inverse_spacing / 2);
    column = column < 0 ? 0 : column > last ? last : column;
    row = row < 0 ? 0 : row > last ? last : row;
    return t->tile_map[row * (last + 1) + column];
}

void tyre_contact_surface(const terrain* t, const wheel_contact* wheel, float factor, tyre_surface* surface)
{
    surface->kind = tile_kind_under(t, wheel->point);
    surface->mu = tile_friction(t, surface->kind, wheel) * factor;

    // A barely touching tyre is soft, a fully compressed one stiff.
    float L = std::fmin(wheel->depth / wheel->minor_radius, 1.0f);
    float M = L * L * L;
    surface->load = L;
    surface->kp = 24000 * M + 1000;
    surface->kd = 2300 * M + 200;

    // Friction is laid along the slip, or across the axle when the tyre
    // hardly slips.
    float axle[3];
    body_axis(wheel->wheel, 0, axle);
    float* fdir = surface->fdir;
    vec_cross(wheel->normal, wheel->point_velocity, fdir);
    if (vec_dot(fdir, fdir) < 1.0f / 1024) vec_cross(wheel->normal, axle, fdir);
    surface->mode = CONTACT_SURFACE;
    float length = std::sqrt(vec_dot(fdir, fdir));
    if (length > 0) {
        for (int i = 0; i < 3; i++) fdir[i] /= length;
        surface->mode |= dContactFDir1;
    }
}

float arcade_grip_factor(const rider_slot* slot)
{
    if (!slot->arcade) return 1;
    // Arcade grip falls by up to 37.5 % at a lean of pi/4 or more.
    float lean = body_lean_angle(slot->bodies[BODY_FRAME]);
    return 1 - 0.375f * clampf(4 * std::fabs(lean / (float)M_PI), 0, 1);
}

int wheel_ground_contact(const terrain* t, wheel_contact* wheel, float factor)
{
    float point[3], normal[3], depth;
    if (!wheel_ground_deepest(t, wheel, point, normal, &depth)) {
        wheel->depth = 0;
        return 0;
    }
    dBodyID body = wheel->wheel;
    memcpy(wheel->point, point, sizeof point);
    body_point_velocity(body, point, wheel->point_velocity);
    memcpy(wheel->normal, normal, sizeof normal);
    wheel->depth = depth;
    // A ghost's wheel reports its contact but takes no joint or force.
    if (!dBodyIsEnabled(body)) return 1;

    tyre_surface surface;
    tyre_contact_surface(t, wheel, factor, &surface);
    dJointID joint = make_contact_joint(point, normal, depth, surface.mu, surface.kp, surface.kd, surface.mode,
                                        surface.fdir, body, nullptr);
    if (joint) dJointSetFeedback(joint, &wheel->feedback);

    // Rolling resistance, by the speed along the ground.
    float v[3];
    body_velocity(body, v);
    float along = vec_dot(v, normal);
    float vt[3] = {v[0] - along * normal[0], v[1] - along * normal[1], v[2] - along * normal[2]};
    float W = std::sqrt(vec_dot(vt, vt));
    float pair[2];
    int kind = surface.kind;
    ground_curve_lookup(&t->tiles.rolling[kind][0][0], 1, t->tiles.rolling_speed[kind], 0, W, pair);
    float coefficient = pair[0] + surface.load * (pair[1] - pair[0]);
    float scale = W > 1 ? -coefficient / W : -coefficient;
    dBodyAddForce(body, scale * vt[0], scale * vt[1], scale * vt[2]);
    return 1;
}

void refresh_wheel_contacts(rider_slot* slot)
{
    if (slot->contact_tic == race.current_tic) return;
    slot->contact_tic = race.current_tic;
    wheel_contact* wheels[2] = {&slot->front_contact, &slot->rear_contact};
    for (wheel_contact* wheel : wheels) {
        float point[3], normal[3], depth;
        if (wheel_ground_probe(race.ground, wheel, point, normal, &depth)) {
            memcpy(wheel->point, point, sizeof point);
            memcpy(wheel->normal, normal, sizeof normal);
            wheel->depth = depth;
            body_point_velocity(wheel->wheel, point, wheel->point_velocity);
        } else {
            wheel->depth = 0;
        }
    }
}

void wheel_contact_ground_velocity(const wheel_contact* wheel, float velocity[3])
{
    dBodyID body = wheel->wheel;
    float p[3], w[3], a[3], v[3];
    body_position(body, p);
    const dReal* angular = dBodyGetAngularVel(body);
    for (int i = 0; i < 3; i++) w[i] = (float)angular[i];
    body_axis(body, 0, a);
    body_velocity(body, v);
    float r[3] = {wheel->point[0] - p[0], wheel->point[1] - p[1], wheel->point[2] - p[2]};
    float spin = vec_dot(w, a);
    for (int i = 0; i < 3; i++) w[i] -= spin * a[i];
    float carried[3];
    vec_cross(w, r, carried);
    for (int i = 0; i < 3; i++) velocity[i] = v[i] + carried[i];
}

namespace {

// A rider part's collision shape, placed where its body stands, with the
// cells under it and how low it reaches when shape_ground_reach knows.
struct placed_part {
    shape_set* shape;
    dBodyID body;
    float position[3], rotation[9];
    int known;
    cell_range cells;
    float low;
};

int64_t cell_count(const cell_range& cells)
{
    return (int64_t)(cells.x1 - cells.x0 + 1) * (cells.z1 - cells.z0 + 1);
}

} // namespace

int rider_ground_contacts(rider_slot* slot)
{
    const terrain* t = race.ground;
    float factor = arcade_grip_factor(slot);
    // Every contact is made: no part is skipped because another touched.
    int result = wheel_ground_contact(t, &slot->front_contact, factor);
    result |= wheel_ground_contact(t, &slot->rear_contact, factor);

    // A part that stands above the highest corner under all the parts
    // stands above the highest under its own spheres, so it makes no contact:
    // one look at the corners under the whole rider answers for every part
    // standing clear of the ground, and only the others are tested alone.
    placed_part parts[5] = {
        {slot->frame_shape, slot->bodies[BODY_FRAME], {}, {}, 0, {}, 0},
        {slot->fork_upper_shape, slot->bodies[BODY_FORK_UPPER], {}, {}, 0, {}, 0},
        {slot->fork_lower_shape, slot->bodies[BODY_FORK_LOWER], {}, {}, 0, {}, 0},
        {slot->swingarm_shape, slot->bodies[BODY_SWINGARM], {}, {}, 0, {}, 0},
        {slot->rider_shape, slot->bodies[BODY_RIDER], {}, {}, 0, {}, 0},
    };
    cell_range all = {0, -1, 0, -1};
    int64_t apart = 0;
    int known = 0;
    for (placed_part& part : parts) {
        if (!part.shape) continue;
        body_position(part.body, part.position);
        body_rotation(part.body, part.rotation);
        place_shape(part.shape, part.position, part.rotation);
        part.known = shape_ground_reach(part.shape, t, &part.cells, &part.low);
        if (!part.known) continue;
        apart += cell_count(part.cells);
        if (known++ == 0) {
            all = part.cells;
        } else {
            all.x0 = std::min(all.x0, part.cells.x0);
            all.x1 = std::max(all.x1, part.cells.x1);
            all.z0 = std::min(all.z0, part.cells.z0);
            all.z1 = std::max(all.z1, part.cells.z1);
        }
    }
    // Parts strewn far apart would make the whole rider's cells outnumber
    // theirs: then each part is tested alone.
    const float top = known > 0 && cell_count(all) <= apart ? cells_top(t, all) : INFINITY;
    auto part_contacts = [&](placed_part& part) {
        if (part.known && part.low > top) return 0;
        return shape_ground_contacts(part.shape, part.body, part.position, part.rotation, t);
    };

    if (parts[0].shape) result |= part_contacts(parts[0]);
    int c = 0;
    for (int k = 1; k < 4; k++)
        if (parts[k].shape) c |= part_contacts(parts[k]);
    dBodyID rider = slot->bodies[BODY_RIDER];
    if (parts[4].shape && part_contacts(parts[4])) {
        c = 1;
        float up[3], v[3];
        body_axis(rider, 1, up);
        body_velocity(rider, v);
        if (up[1] < 0 && vec_dot(v, v) > 25 && slot->crash_tics <= 0) rider_bail(slot);
    }
    if (!c) return result;
    slot->touched_ground = 1;
    return result | c;
}

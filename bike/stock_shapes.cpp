#include "bike/stock_shapes.h"

#include <cstdio>

namespace {

// Hard parts: stiff but damped, and slippery.
const float metal_friction = 0.5f, metal_spring = 20000, metal_damping = 1000;
// The rider is softer and grips.
const float body_friction = 0.8f, body_spring = 10000, body_damping = 1000;

#define METAL metal_friction, metal_spring, metal_damping
#define BODY body_friction, body_spring, body_damping

// Engine and frame rails low in the middle, tank, seat and fender above;
// the engine's underside clears flat ground by about a foot.
const collision_sphere frame_spheres[] = {
    {{0, -0.5f, -0.2f}, 0.5f, METAL}, // engine
    {{0, 0.3f, -1.0f}, 0.35f, METAL}, // down tube
    {{0, 0.8f, -0.6f}, 0.45f, METAL}, // tank
    {{0, 0.9f, 0.3f}, 0.4f, METAL}, // seat front
    {{0, 0.85f, 1.0f}, 0.4f, METAL}, // seat rear
    {{0, 1.0f, 1.8f}, 0.3f, METAL}, // rear fender
};

// Triple clamp and the bars out to the grips.
const collision_sphere fork_upper_spheres[] = {
    {{0, 0, 0}, 0.3f, METAL},
    {{-0.5f, 1.0f, 0.55f}, 0.2f, METAL},
    {{0.5f, 1.0f, 0.55f}, 0.2f, METAL},
    {{-1.0f, 1.1f, 0.7f}, 0.25f, METAL},
    {{1.0f, 1.1f, 0.7f}, 0.25f, METAL},
};

// Both fork legs, down toward the axle.
const collision_sphere fork_lower_spheres[] = {
    {{-0.42f, 0, 0}, 0.15f, METAL},
    {{0.42f, 0, 0}, 0.15f, METAL},
    {{-0.42f, -0.5f, -0.35f}, 0.12f, METAL},
    {{0.42f, -0.5f, -0.35f}, 0.12f, METAL},
};

// Both swingarm sides, from the pivot back toward the axle.
const collision_sphere swingarm_spheres[] = {
    {{-0.35f, 0.1f, -0.5f}, 0.2f, METAL},
    {{0.35f, 0.1f, -0.5f}, 0.2f, METAL},
    {{-0.35f, -0.2f, 0.6f}, 0.15f, METAL},
    {{0.35f, -0.2f, 0.6f}, 0.15f, METAL},
};

// Each tyre as eight spheres of its section on its ring in the wheel plane
// (the axle is the body's X axis).
#define RING(R, r)                                                                                                    \
    {{0, R, 0}, r, 1, 25000, 2500}, {{0, R * 0.70710678f, R * 0.70710678f}, r, 1, 25000, 2500},                      \
        {{0, 0, R}, r, 1, 25000, 2500}, {{0, -R * 0.70710678f, R * 0.70710678f}, r, 1, 25000, 2500},                 \
        {{0, -R, 0}, r, 1, 25000, 2500}, {{0, -R * 0.70710678f, -R * 0.70710678f}, r, 1, 25000, 2500},               \
        {{0, 0, -R}, r, 1, 25000, 2500}, { {0, R * 0.70710678f, -R * 0.70710678f}, r, 1, 25000, 2500 }

const collision_sphere front_wheel_spheres[] = {RING(0.8333333f, 0.3333333f)};
const collision_sphere rear_wheel_spheres[] = {RING(0.75f, 0.3333333f)};

// Torso, head and hips, about the rider body's centre.
const collision_sphere rider_spheres[] = {
    {{0, 0, 0}, 0.7f, BODY},
    {{0, 0.808383f, -0.943369f}, 0.45f, BODY},
    {{0, -0.57f, 0.67f}, 0.5f, BODY},
};

// The gate's bar across the start, 6 ft wide along its free edge. The
// statue's own pose is the gate fallen flat toward the riders: the bar lies
// 2.5 ft behind the hinge (the origin, on the ground; a statue's -Z axis
// points down the course), sunk just below the ground. Every lap crosses
// the start line at racing speed, and a bar standing even an inch proud
// there kicks a front wheel off the ground at 55 ft/s. Raised by 3 pi / 16
// about the hinge while the gate is up, the bar's free edge rises, and it
// stands about a foot off the ground across a bike's front wheel.
const collision_sphere start_gate_spheres[] = {
    {{-3, -0.55f, 2.5f}, 0.5f, METAL}, {{-2, -0.55f, 2.5f}, 0.5f, METAL}, {{-1, -0.55f, 2.5f}, 0.5f, METAL},
    {{0, -0.55f, 2.5f}, 0.5f, METAL},  {{1, -0.55f, 2.5f}, 0.5f, METAL},  {{2, -0.55f, 2.5f}, 0.5f, METAL},
    {{3, -0.55f, 2.5f}, 0.5f, METAL},
};

#undef METAL
#undef BODY
#undef RING

template <int N>
constexpr int count_of(const collision_sphere (&)[N])
{
    return N;
}

} // namespace

const stock_shape stock_shapes[STOCK_SHAPES] = {
    {"@generic_frame.shp", frame_spheres, count_of(frame_spheres)},
    {"@generic_fork_upper.shp", fork_upper_spheres, count_of(fork_upper_spheres)},
    {"@generic_fork_lower.shp", fork_lower_spheres, count_of(fork_lower_spheres)},
    {"@generic_swingarm.shp", swingarm_spheres, count_of(swingarm_spheres)},
    {"@front_wheel.shp", front_wheel_spheres, count_of(front_wheel_spheres)},
    {"@rear_wheel.shp", rear_wheel_spheres, count_of(rear_wheel_spheres)},
    {"@generic_rider.shp", rider_spheres, count_of(rider_spheres)},
    {"@startgate.shp", start_gate_spheres, count_of(start_gate_spheres)},
};

int format_shape_file(const stock_shape* shape, char* out, int size)
{
    int used = snprintf(out, (size_t)size, "%d\n", shape->count);
    if (used < 0 || used >= size) return -1;
    for (int i = 0; i < shape->count; i++) {
        const collision_sphere* s = &shape->spheres[i];
        // %.9g keeps every float exact through the reader.
        int n = snprintf(out + used, (size_t)(size - used), "%.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", s->centre[0],
                         s->centre[1], s->centre[2], s->radius, s->friction, s->spring, s->damping);
        if (n < 0 || n >= size - used) return -1;
        used += n;
    }
    return used;
}

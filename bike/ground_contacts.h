// Every contact the simulation makes against the ground: the two tyres of
// each bike against the height field, with the grip and rolling resistance
// of the tile kind under them, and the sphere sets of the bike parts and the
// rider. The ground is the height grid cut into cells, each two triangles
// whose diagonal alternates in a checkerboard, the same triangulation as the
// terrain's height query; outside the grid the border heights continue.
#pragma once
#include <ode/ode.h>

struct rider_slot;
struct shape_set;
struct terrain;
struct wheel_contact;

// The two triangles of cell (x, z), nine floats each, wound to face up.
void ground_cell_triangles(const terrain* t, int x, int z, float first[9], float second[9]);

// A curve of up to eight points (value, speed); `unset` is the speed that
// marks a point not set. Below the first speed (or with the first unset) the
// first value; between two set points linear in the key; past the last set
// point its value. `pairs` gives two values per point, looked up together.
void ground_curve_lookup(const float* values, int pairs, const float* speeds, float unset, float key, float out[2]);
// The same keyed by a squared speed against the squared point speeds.
void ground_curve_lookup_squared(const float* values, const float* speeds, float unset, float squared_key,
                                 float out[2]);

// The deepest contact of a sphere with the ground: 1 with point, normal
// (unit, out of the ground) and depth, or 0.
int sphere_ground_test(const terrain* t, const float centre[3], float radius, float point[3], float normal[3],
                       float* depth);
// Whether sphere_ground_test would find a contact, without looking for the
// deepest.
int sphere_touches_ground(const terrain* t, const float centre[3], float radius);
// Places the shape, tests every sphere and, with a body, makes a contact
// joint for each touching sphere; 1 when any touched.
int shape_ground_contacts(shape_set* shape, dBodyID body, const float position[3], const float rotation[9],
                          const terrain* t);
int body_shape_ground_contacts(shape_set* shape, dBodyID body);

// The first tyre contact found from the wheel's own cell outward (the cheap
// tyre test), and the deepest one (the full tyre test).
int wheel_ground_probe(const terrain* t, const wheel_contact* wheel, float point[3], float normal[3], float* depth);
int wheel_ground_deepest(const terrain* t, const wheel_contact* wheel, float point[3], float normal[3], float* depth);

// The tyre's contact for this tic: fills the wheel contact, makes the contact
// joint with the tile's grip times `factor`, and adds the rolling resistance.
// 1 when the tyre touches; otherwise depth 0 and 0.
int wheel_ground_contact(const terrain* t, wheel_contact* wheel, float factor);

// What the tyre's contact joint is made of: the tile kind under the contact
// point, the grip, the load-dependent spring and damper (soft when barely
// touching, stiff when the tyre is fully compressed), the load L (0..1) and
// the first friction direction with the surface mode.
struct tyre_surface {
    int kind;
    float mu, kp, kd, load;
    int mode;
    float fdir[3];
};
void tyre_contact_surface(const terrain* t, const wheel_contact* wheel, float factor, tyre_surface* surface);

// The tyre grip factor: 1, or in arcade mode less the more the bike leans.
float arcade_grip_factor(const rider_slot* slot);

// The friction value of the tile kind for a tyre moving as `wheel` says.
float tile_friction(const terrain* t, int kind, const wheel_contact* wheel);

// Both wheel contacts brought up to date for the current tic with the cheap
// probe, at most once per tic; no joint is made.
void refresh_wheel_contacts(rider_slot* slot);

// The contact point's velocity carried by the wheel without its spin about
// the axle.
void wheel_contact_ground_velocity(const wheel_contact* wheel, float velocity[3]);

// All ground contacts of one rider for this tic; nonzero when any wheel or
// part touches. A rider lying upside down and sliding falls off.
int rider_ground_contacts(rider_slot* slot);

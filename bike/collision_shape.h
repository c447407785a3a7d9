// Collision shapes: sets of spheres read from ".shp" text files. The first
// request for a name reads the file into a cache of masters; every owner (a
// rider part, a statue) gets a private copy whose sphere centres it places in
// the world before each contact test.
#pragma once
#include <cstdint>

// More spheres than this make a file unreadable rather than a request for
// an absurd amount of memory.
const int32_t max_shape_spheres = 1 << 20;

// One sphere: centre (shape frame; world frame once a copy is placed), radius,
// friction, spring constant and damping constant. Seven floats, this order.
struct collision_sphere {
    float centre[3];
    float radius;
    float friction;
    float spring;
    float damping;
};

// One allocation each: this header, the spheres, then the name text.
struct shape_set {
    char* name;
    int32_t count;
    collision_sphere* spheres;
    shape_set* master; // the cached master this is a copy of; NULL in a master
    float bounding_radius; // largest |centre| + radius; 0 without spheres
    // A copy's centres stand where they were last placed: the position, then
    // the rotation, bit for bit. Placing it again at the same pose is skipped,
    // so the contact tests of one tic place each part once however many
    // pairs it meets.
    int32_t placed;
    float placed_pose[12];
    // How far the placed spheres reach from the placed position (see
    // placed_shape_reach), kept while reach_known is set.
    int32_t reach_known;
    float reach;
};

// A private copy of the named shape, or NULL when the file cannot be read.
// The caller frees it with checked_free.
shape_set* load_shape(const char* name);

// A private copy of a master that is already built; used by load_shape.
shape_set* copy_shape(shape_set* master);

// Builds a master from spheres already in memory (no cache, no file; NULL
// spheres leaves them to be filled, followed by shape_update_radius); a
// negative or huge count gives NULL.
shape_set* make_shape(const char* name, const collision_sphere* spheres, int32_t count);
void shape_update_radius(shape_set* shape);

// Reads a master from an open ".shp" stream; NULL (and a log line naming the
// file) when the count or a sphere cannot be read.
struct vfs_file;
shape_set* read_shape(vfs_file* stream, const char* name);

const char* shape_name(const shape_set* shape);
float shape_radius(const shape_set* shape);
// 1 with the centre and radius of sphere i, 0 when there is no sphere i.
int shape_sphere(const shape_set* shape, int i, float centre[3], float* radius);

// The cached master of that exact (case-sensitive) name, or NULL; adding
// returns 0 when the cache could not grow.
shape_set* shape_cache_find(const char* name);
int shape_cache_add(shape_set* master);

// Frees every cached master and the cache itself.
void free_shapes();
// Masters in the cache (for the one-read-per-name guarantee).
int32_t cached_shape_count();

// Writes every centre of a private copy as rotation (3 x 3, row-major) times
// the master's centre plus position; nothing when the copy already stands
// at exactly that pose.
void place_shape(shape_set* shape, const float position[3], const float rotation[9]);
// The largest distance of a placed sphere's centre from the position it
// was placed at, plus its radius: INFINITY when a radius is below 0 or a
// distance is not a number. Kept with a copy until it is placed anew.
float placed_shape_reach(shape_set* shape, const float position[3]);

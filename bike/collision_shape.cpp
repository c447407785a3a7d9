/*
 * Stores collision shapes as sets of spheres, with a cache of masters found by name and copies
 * that are placed in the world. A copy keeps a pointer to its master and recomputes its centres
 * from the master's on each new pose, so rounding errors never build up. Each copy also remembers
 * its last pose and reach, which spares the work while a body rests. Masters must therefore
 * outlive the placing of their copies.
 */
#include "bike/collision_shape.h"

#include <cmath>
#include <cstring>

#include "bike/contact_reach.h"
#include "core/alloc.h"
#include "core/array.h"

// Masters by name, in the order they were first asked for.
static growable_array shape_cache;

// The header, the spheres and the name share one block, in that order, so a single free releases
// them all. placed_pose and reach are left unset here; the placed and reach_known flags guard
// them.
static shape_set* allocate_shape(const char* name, int32_t count)
{
    size_t name_bytes = strlen(name) + 1;
    size_t bytes = sizeof(shape_set) + (size_t)count * sizeof(collision_sphere) + name_bytes;
    shape_set* shape = (shape_set*)xmalloc((uint32_t)bytes);
    shape->count = count;
    shape->spheres = (collision_sphere*)(shape + 1);
    shape->name = (char*)(shape->spheres + count);
    memcpy(shape->name, name, name_bytes);
    shape->master = nullptr;
    shape->bounding_radius = 0;
    shape->placed = 0;
    shape->reach_known = 0;
    return shape;
}

// The distance from the shape's own origin to its farthest sphere surface: a centre at (3, 4, 0)
// with radius 1 gives 6. An empty shape gives 0.
static float bounding_radius(const shape_set* shape)
{
    float radius = 0;
    for (int32_t i = 0; i < shape->count; i++) {
        const collision_sphere* s = &shape->spheres[i];
        float reach =
            std::sqrt(s->centre[0] * s->centre[0] + s->centre[1] * s->centre[1] + s->centre[2] * s->centre[2]) +
            s->radius;
        if (reach > radius) radius = reach;
    }
    return radius;
}

shape_set* make_shape(const char* name, const collision_sphere* spheres, int32_t count)
{
    if (count < 0 || count > max_shape_spheres) return nullptr;
    shape_set* shape = allocate_shape(name, count);
    if (count && spheres) memcpy(shape->spheres, spheres, (size_t)count * sizeof(collision_sphere));
    shape_update_radius(shape);
    return shape;
}

// Call again after changing a shape's spheres, as the stored radius does not follow by itself.
void shape_update_radius(shape_set* shape)
{
    shape->bounding_radius = bounding_radius(shape);
}

// Pass a master, not a placed copy, because its centres become the local frame for every later
// placement.
shape_set* copy_shape(shape_set* master)
{
    shape_set* copy = allocate_shape(master->name, master->count);
    if (master->count) memcpy(copy->spheres, master->spheres, (size_t)master->count * sizeof(collision_sphere));
    copy->master = master;
    copy->bounding_radius = master->bounding_radius;
    return copy;
}

shape_set* shape_cache_find(const char* name)
{
    shape_set** masters = array_items<shape_set*>(&shape_cache);
    for (int32_t i = 0; i < shape_cache.count; i++)
        if (strcmp(masters[i]->name, name) == 0) return masters[i];
    return nullptr;
}

// The array is set up on first use. Names are not compared, so look with shape_cache_find first:
// it returns the earliest match and would never reach a second master of the same name. The cache
// takes ownership, and free_shapes frees the master.
int shape_cache_add(shape_set* master)
{
    if (!shape_cache.items) array_init(&shape_cache, sizeof(shape_set*), 16);
    return array_append(&shape_cache, &master);
}

const char* shape_name(const shape_set* shape)
{
    return shape->name;
}

float shape_radius(const shape_set* shape)
{
    return shape->bounding_radius;
}

int shape_sphere(const shape_set* shape, int i, float centre[3], float* radius)
{
    // An index out of range returns 0 and leaves both outputs untouched.
    if (i < 0 || i >= shape->count) return 0;
    const collision_sphere* s = &shape->spheres[i];
    for (int k = 0; k < 3; k++) centre[k] = s->centre[k];
    *radius = s->radius;
    return 1;
}

// Pointers to masters, and names taken from them, are invalid after this. Copies are not freed
// here, and must not be placed again since they would read a freed master.
void free_shapes()
{
    shape_set** masters = array_items<shape_set*>(&shape_cache);
    for (int32_t i = 0; i < shape_cache.count; i++) checked_free(masters[i]);
    array_free(&shape_cache);
}

int32_t cached_shape_count()
{
    return shape_cache.count;
}

void place_shape(shape_set* shape, const float position[3], const float rotation[9])
{
    const shape_set* master = shape->master;
    if (!master) return; // a master keeps its own frame
    float pose[12];
    memcpy(pose, position, 3 * sizeof(float));
    memcpy(pose + 3, rotation, 9 * sizeof(float));
    // The same bits in give the same centres out.
    if (shape->placed && memcmp(pose, shape->placed_pose, sizeof pose) == 0) return;
    // The pose is recorded and the stored reach dropped together with the move; a reach kept from
    // the old pose would no longer fit the new centres. Radii stay as copied, since a rigid move
    // does not change them. With no rotation and position (10, 0, 0), a master centre of (1, 2, 0)
    // lands at (11, 2, 0).
    memcpy(shape->placed_pose, pose, sizeof pose);
    shape->placed = 1;
    shape->reach_known = 0;
    for (int32_t i = 0; i < shape->count; i++) {
        const float* c = master->spheres[i].centre;
        float* out = shape->spheres[i].centre;
        for (int row = 0; row < 3; row++)
            out[row] = rotation[row * 3] * c[0] + rotation[row * 3 + 1] * c[1] + rotation[row * 3 + 2] * c[2] +
                       position[row];
    }
}

static float distance_between(const float a[3], const float b[3])
{
    float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// The farthest sphere surface from the given position, measured on the centres as they stand now.
// Another position still gets a correct answer, but it is not stored, so it cannot replace the
// reach for the placed position.
float placed_shape_reach(shape_set* shape, const float position[3])
{
    // Only a copy placed at this very position may keep its reach.
    const bool keeps = shape->master && shape->placed && memcmp(position, shape->placed_pose, 3 * sizeof(float)) == 0;
    if (keeps && shape->reach_known) return shape->reach;
    float reach = 0;
    for (int32_t i = 0; i < shape->count; i++) {
        const float radius = shape->spheres[i].radius;
        const float d = distance_between(shape->spheres[i].centre, position) + radius;
        // d == d fails only for NaN. A NaN distance or a negative or NaN radius makes the reach
        // infinite at this sphere instead of passing a meaningless number on.
        reach = d == d && radius >= 0 ? reach_max(reach, d) : INFINITY;
    }
    if (keeps) {
        shape->reach = reach;
        shape->reach_known = 1;
    }
    return reach;
}

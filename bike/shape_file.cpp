// Reading ".shp" files: the sphere count, then per sphere its centre (three
// numbers) and radius, friction, spring and damping, white space free
// between them. Nothing is written back; the program makes no shape files.
#include "bike/collision_shape.h"

#include "core/alloc.h"
#include "core/vfs_scanf.h"
#include "core/vfs.h"
#include "platform/log.h"

shape_set* read_shape(vfs_file* stream, const char* name)
{
    int32_t count;
    if (vfs_scanf(stream, "%d", &count) != 1) {
        log_printf("%s: no sphere count\n", name);
        return nullptr;
    }
    if (count < 0 || count > max_shape_spheres) {
        log_printf("%s: bad sphere count %d\n", name, count);
        return nullptr;
    }
    shape_set* shape = make_shape(name, nullptr, count);
    for (int32_t i = 0; i < count; i++) {
        collision_sphere* s = &shape->spheres[i];
        if (vfs_scanf(stream, "%f%f%f", &s->centre[0], &s->centre[1], &s->centre[2]) != 3 ||
            vfs_scanf(stream, "%f %f %f %f", &s->radius, &s->friction, &s->spring, &s->damping) != 4) {
            log_printf("%s: sphere %d is short\n", name, i);
            checked_free(shape);
            return nullptr;
        }
    }
    shape_update_radius(shape);
    return shape;
}

shape_set* load_shape(const char* name)
{
    shape_set* master = shape_cache_find(name);
    if (!master) {
        vfs_file* stream = vfs_open(name, "rb");
        if (!stream) {
            log_printf("%s: can't open shape\n", name);
            return nullptr;
        }
        master = read_shape(stream, name);
        vfs_close(stream);
        if (!master) return nullptr;
        // Without room in the cache the master stays alive, unlisted, for
        // the copy that points at it.
        if (!shape_cache_add(master)) log_printf("%s: shape not cached\n", name);
    }
    return copy_shape(master);
}

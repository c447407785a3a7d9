// Setting statues and billboards on the ground again after a height edit.
#include "editor/ground_objects.h"

#include "bike/race_shared.h"
#include "race/billboards.h"
#include "race/statues.h"
#include "terrain/height_queries.h"
#include "terrain/terrain.h"

namespace {

// The changed elements as ground coordinates, widened by what a placement
// reads around its point: the height blends the corners of the cell under
// it, and a statue's slope also reads 1 ft along x and along z.
struct changed_area {
    float x0, z0, x1, z1;
    bool holds(float x, float z) const { return x + 1.0f >= x0 && x <= x1 && z + 1.0f >= z0 && z <= z1; }
};

} // namespace

void settle_objects_on_changed_ground(const terrain* t, int32_t c0, int32_t r0, int32_t c1, int32_t r1)
{
    if (!t || t != race.ground)
        return;
    const changed_area area = {(float)(c0 - 1) * t->spacing, (float)(r0 - 1) * t->spacing,
                               (float)(c1 + 1) * t->spacing, (float)(r1 + 1) * t->spacing};
    for (int32_t i = statue_marks.script_base; i < statue_count(); i++) {
        const statue* s = statue_at(i);
        if (!statue_art_at(i)->scripted && area.holds(s->position[0], s->position[2]))
            place_statue_on_terrain(i);
    }
    for (int32_t i = billboard_marks.script_base; i < billboard_list.count; i++) {
        billboard* b = billboard_at(i);
        const billboard_origin* origin = billboard_origin_at(i);
        if ((origin && origin->scripted) || !area.holds(b->x, b->z))
            continue;
        b->y = b->height_above_terrain + terrain_height(t, b->x, b->z);
    }
}

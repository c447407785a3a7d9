// Snapping the selected statue onto the selected gradient's axis or ring.
#include "editor/statue_snap.h"

#include <cmath>

#include "core/array.h"
#include "editor/editor_state.h"
#include "editor/gradients.h"
#include "editor/statue_edit.h"
#include "race/statues.h"
#include "terrain/terrain.h"

namespace {

// The profile point distance nearest to g (the first on ties); 0 without points.
double nearest_profile_distance(const gradient* g, double distance)
{
    const profile_point* p = array_items<profile_point>(&g->points);
    double best = 0, best_difference = 0;
    for (int32_t k = 0; k < g->points.count; k++) {
        const double difference = std::fabs(p[k].distance - distance);
        if (k == 0 || difference < best_difference) {
            best = p[k].distance;
            best_difference = difference;
        }
    }
    return best;
}

void turn(statue_art* art, double dx, double dz)
{
    if (art->heading >= facing_heading) return; // upright statues never turn
    // Standing on the start itself there is no direction to face.
    if (dx == 0 && dz == 0) return;
    art->heading = statue_turned_heading(art->heading, std::atan2(dx, dz));
}

} // namespace

void snap_statue_to_gradient()
{
    const int32_t i = editor.selected_statue;
    const gradient* g = selected_gradient_record();
    if (!editor.ground || editor.ground->edit_lock || !g) return;
    if (i < 0 || i >= statue_count() || i < statue_marks.script_base) return;
    statue* s = statue_at(i);
    statue_art* art = statue_art_at(i);
    const double sx = g->start_x, sz = g->start_z;
    const double ux = g->end_x - sx, uz = g->end_z - sz;
    const double vx = s->position[0] - sx, vz = s->position[2] - sz; // V - S
    const double distance = std::hypot(vx, vz);
    const double target = nearest_profile_distance(g, distance);

    // The foot on the gradient's line; a gradient of no length has only its start.
    const double uu = ux * ux + uz * uz;
    const double t = uu > 0 ? (vx * ux + vz * uz) / uu : 0.0;
    const double fx = ux * t, fz = uz * t; // F - S
    double x, z;
    if (std::fabs(target - distance) > std::hypot(fx - vx, fz - vz)) {
        turn(art, -fx, -fz);
        x = sx + fx;
        z = sz + fz;
    } else {
        turn(art, -vz, vx);
        const double along = distance > 0 ? target / distance : 0.0;
        x = sx + vx * along;
        z = sz + vz * along;
    }
    s->position[0] = (float)x;
    s->position[1] = 0;
    s->position[2] = (float)z;
    place_statue_on_terrain(i);
    editor.ground->unsaved_changes = 7;
    // The statue may have left its grid cell: without a rebuild riders
    // would pass through it where it now stands.
    build_statue_grid();
}

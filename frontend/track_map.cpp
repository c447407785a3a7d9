// The track map at the upper right: the track's picture, a dot per rider and the viewed rider's arrow.
#include <cmath>

#include "bike/race_shared.h"
#include "bike/rider_accessors.h"
#include "frontend/hud_rules.h"
#include "frontend/rider_instruments.h"
#include "frontend/settings.h"
#include "frontend/widgets.h"
#include "race/rider_timing.h"
#include "race/standings.h"
#include "race/track_load.h"
#include "render/command_queue.h"
#include "render/gl_init.h"
#include "render/vertex_batch.h"
#include "terrain/terrain_inputs.h"

namespace {

// Side of the map picture as a share of half the view's height at map scale 1, so the map takes
// about 23% of the full height.
const float map_unit = 0.46680502f;

// A square dot of half-size h on the map's ground plane.
void map_square(float x, float z, float extent, float h)
{
    float u, v;
    // u and v are in map units, in which the picture runs from 0 to 1 along both axes; h is in the
    // same units.
    map_dot_position(x, z, extent, h, &u, &v);
    qzglVertex3f(u - h, 0.0f, v - h);
    qzglVertex3f(u - h, 0.0f, v + h);
    qzglVertex3f(u + h, 0.0f, v + h);
    qzglVertex3f(u + h, 0.0f, v - h);
}

// Position of the rider's bike body seen from above: the height, p[1], is left out.
void body_ground(const rider_slot* rider, float* x, float* z)
{
    const dReal* p = dBodyGetPosition(rider_get_bike_body(rider));
    *x = (float)p[0];
    *z = (float)p[2];
}

void draw_arrow(const rider_slot* rider, float extent, float scale)
{
    // The map's matrix grows with scale, so dividing by it keeps the arrow the same size on
    // screen. L equals m + w, which puts the black tip one border width ahead of the red one.
    const float L = 0.03515625f / scale, m = 0.0234375f / scale, w = 0.01171875f / scale;
    float x, z, u, v;
    body_ground(rider, &x, &z);
    map_dot_position(x, z, extent, L, &u, &v);
    const dReal* r = dBodyGetRotation(rider_get_bike_body(rider));
    // The bike's third axis (its back) flattened onto the ground.
    float bx = (float)r[2], bz = (float)r[10];
    const float length = std::sqrt(bx * bx + bz * bz);
    // A bike standing on its nose or tail has no direction on the ground; it gets a fixed one
    // instead of a division by nearly zero. Written as a negation, the test also catches a NaN
    // length.
    if (!(length > 1e-6f)) {
        bx = 0.0f;
        bz = 1.0f;
    } else {
        bx /= length;
        bz /= length;
    }
    // Column by column: local z becomes the bike's back direction, local x the ground direction at
    // right angles to it, and the origin moves to (u, v). The arrow's tip lies at negative z and
    // so points ahead.
    const float frame[16] = {bz, 0, -bx, 0, 0, 1, 0, 0, bx, 0, bz, 0, u, 0, v, 1};
    qzglPushMatrix();
    qzglMultMatrixf(frame);
    qzglBegin(GL_TRIANGLES);
    set_draw_colour(0, 0, 0, 1);
    // A head and a tail triangle sharing the tip. The black pair goes first and the smaller red
    // pair over it, which leaves a black rim.
    const float outline[6][2] = {{0, -L}, {-L, L}, {L, L}, {0, -L}, {-(m / 2 + w), 2 * m + w}, {m / 2 + w, 2 * m + w}};
    for (const auto& p : outline) qzglVertex3f(p[0], 0.0f, p[1]);
    set_draw_colour(1, 0, 0, 1);
    const float inside[6][2] = {{0, -m}, {-m, m}, {m, m}, {0, -m}, {-m / 2, 2 * m}, {m / 2, 2 * m}};
    for (const auto& p : inside) qzglVertex3f(p[0], 0.0f, p[1]);
    qzglEnd();
    qzglPopMatrix();
}

} // namespace

void draw_track_map(int32_t viewed)
{
    if (!track_load_state.map_texture)
        return;
    const float hx = overlay_half_width, hy = overlay_half_height;
    // Guards the divisions by scale in the arrow against a zero or negative setting.
    const float scale = map_scale > 0.0f ? map_scale : 1.0f;
    const float extent = track_terrain.extent;
    const float s = hy * scale * map_unit;
    qzglPushMatrix();
    // The scaled unit square hangs from the upper right corner, shifted left by its own width. The
    // quarter turn about x then maps (x, 0, z) to (x, -z), so growing z runs down the screen. No
    // depth is added here, so the matrix on entry must already place the overlay plane.
    qzglTranslatef(hx, hy, 0.0f);
    qzglScalef(s, s, s);
    qzglTranslatef(-1.0f, 0.0f, 0.0f);
    qzglRotatef(90.0f, 1.0f, 0.0f, 0.0f);

    qzglEnable(GL_BLEND);
    qzglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    set_draw_colour(1, 1, 1, 1);
    qzglBindTexture(GL_TEXTURE_2D, track_load_state.map_texture);
    float* st = immediate_batch.current_texcoord;
    st[2] = 0.0f;
    st[3] = 1.0f;
    qzglBegin(GL_QUADS);
    st[0] = 0, st[1] = 0;
    qzglVertex3f(0, 0, 0);
    st[0] = 0, st[1] = 1;
    qzglVertex3f(0, 0, 1);
    st[0] = 1, st[1] = 1;
    qzglVertex3f(1, 0, 1);
    st[0] = 1, st[1] = 0;
    qzglVertex3f(1, 0, 0);
    qzglEnd();
    st[0] = st[1] = 0;

    // With a plain white texture the dots show the draw colour alone.
    qzglBindTexture(GL_TEXTURE_2D, white_texture);
    float x, z;
    set_draw_colour(0, 0, 0, 1);
    // Black squares for the riders go in before the coloured dots, so one rider's outline cannot
    // cover another's dot.
    qzglBegin(GL_QUADS);
    for (int32_t k = 0; k < RIDER_SLOTS; k++) {
        const rider_slot* rider = instrumented_rider(k);
        if (!rider || slot_hidden(k))
            continue;
        body_ground(rider, &x, &z);
        map_square(x, z, extent, map_outline_half_size(scale));
    }
    qzglEnd();
    qzglBegin(GL_QUADS);
    // Last place first, so that where dots overlap the leader's ends up on top. A finished rider
    // is grey even in first place.
    for (int32_t r = standings_count - 1; r >= 0; r--) {
        rider_slot* rider = instrumented_rider(standings[r].slot);
        if (!rider)
            continue;
        if (rider_is_finished(rider))
            set_draw_colour(0.25f, 0.25f, 0.25f, 1);
        else if (r == 0)
            set_draw_colour(0, 1, 0, 1);
        else
            set_draw_colour(1, 1, 1, 1);
        body_ground(rider, &x, &z);
        map_square(x, z, extent, map_dot_half_size(scale));
    }
    qzglEnd();
    const rider_slot* own = instrumented_rider(viewed);
    if (own)
        draw_arrow(own, extent, scale);
    qzglPopMatrix();
}

// The rider instruments: graphs, tachometer, gear, lean indicator and the start caption.
#include "frontend/rider_instruments.h"

#include <cmath>
#include <cstdio>

#include "bike/race_shared.h"
#include "bike/drivetrain.h"
#include "bike/rider_accessors.h"
#include "frontend/hud_rules.h"
#include "race/points_series.h"
#include "frontend/menu_items.h"
#include "frontend/running_order.h"
#include "frontend/widgets.h"
#include "race/race_state.h"
#include "race/suspension_telemetry.h"
#include "race/track_load.h"
#include "render/command_queue.h"
#include "render/font_text.h"
#include "render/gl_init.h"
#include "render/hud_textures.h"
#include "render/vertex_batch.h"
#include "terrain/height_queries.h"
#include "terrain/terrain_inputs.h"

namespace {

const float pi = 3.14159265358979f;
// The instruments' unit: the dial is two of them across.
const float dial_scale = 0.23340251f;
// Outer radius of the lean arcs as a fraction of the overlay's half-height.
const float lean_scale = 0.93361f;

void blend_on()
{
    qzglEnable(GL_BLEND);
    qzglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// One ring of the graphs as a strip, oldest sample first.
void draw_ring(const float* ring, const float* share, float factor)
{
    // An index at or past the end counts as 0, so the walk starts inside the ring and the modulo
    // below wraps it. With a start of 5, the last sample drawn is the one at 4.
    const int32_t start = suspension_telemetry.index >= TELEMETRY_TICS ? 0 : suspension_telemetry.index;
    qzglBegin(GL_LINE_STRIP);
    for (int32_t i = 0; i < TELEMETRY_TICS; i++) {
        const int32_t at = (start + i) % TELEMETRY_TICS;
        float y = ring[at] * factor;
        // Clamped to the frame, whose inside runs from -1 to 1, so a large speed flattens at the
        // edge instead of running into its surroundings.
        y = y < -1.0f ? -1.0f : y > 1.0f ? 1.0f : y;
        if (share) {
            const float r = share[at];
            // A share of 0 draws green and 1 draws red, matching the legend colours for high and
            // low speed. Without a share the caller's colour stays.
            set_draw_colour(r, 1.0f - r, 0.0f, 1.0f);
        }
        qzglVertex2f(-1.0f + 2.0f * (float)i / (float)TELEMETRY_TICS, y);
    }
    qzglEnd();
}

void draw_suspension_box(float x, const float* position, const float* speed, const float* share, float speed_factor)
{
    qzglPushMatrix();
    qzglTranslatef(x, 1.0f, 0.0f);
    set_draw_colour(1, 1, 1, 1);
    draw_graph_frame();
    draw_ring(position, nullptr, 1.0f);
    draw_ring(speed, share, speed_factor);
    qzglPopMatrix();
}

// Moves the origin down 2 units for each name after the first and does not restore it, so it ends
// 4 units lower. draw_suspension_graphs relies on that when it places the second legend.
void draw_legends(const char* const names[3])
{
    const float colours[3][3] = {{1, 1, 1}, {0, 1, 0}, {1, 0, 0}};
    for (int k = 0; k < 3; k++) {
        if (k)
            qzglTranslatef(0.0f, -2.0f, 0.0f);
        draw_text(colours[k][0], colours[k][1], colours[k][2], 1.0f, names[k]);
    }
}

// Needs the matrix set by draw_rider_instruments, with its origin at the lower right corner, so
// negative x leads left. The fork's box is centred at -7 and the shock's at -4, clear of the dial,
// which spans -2 to 0.
void draw_suspension_graphs()
{
    qzglBindTexture(GL_TEXTURE_2D, white_texture);
    blend_on();
    const auto& rings = suspension_telemetry.rings;
    draw_suspension_box(-4.0f, rings[3], rings[4], rings[5], -1.0f);
    draw_suspension_box(-7.0f, rings[0], rings[1], rings[2], -0.25f);
    qzglPushMatrix();
    qzglTranslatef(-6.0f, 2.0f, 0.0f);
    qzglScalef(1.0f / 12, 1.0f / 12, 1.0f);
    const char* const fork[3] = {" Fork Position", " Fork Speed (High)", " Fork Speed (Low)"};
    const char* const shock[3] = {" Swingarm Position", " Shock Speed (High)", " Shock Speed (Low)"};
    draw_legends(fork);
    // At 1/12 scale, 36 units are 3 dial units, the distance between the two boxes. The 4 upward
    // undo the two steps of -2 made in draw_legends.
    qzglTranslatef(36.0f, 4.0f, 0.0f);
    draw_legends(shock);
    qzglPopMatrix();
}

void draw_tachometer(const rider_slot* rider)
{
    qzglPushMatrix();
    // The dial reaches 1 unit each way from its centre, so this lays its edges on the right and
    // bottom borders of the overlay.
    qzglTranslatef(-1.0f, 1.0f, 0.0f);
    if (tach_texture) {
        blend_on();
        set_draw_colour(1, 1, 1, 1);
        draw_texture_part(tach_texture, -1.0f, 1.0f, 1.0f, -1.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    }
    // The needle is drawn opaque. Blending comes back below only for the gear digit.
    qzglDisable(GL_BLEND);
    qzglPushMatrix();
    // OpenGL turns counter-clockwise for positive angles, so the minus makes a growing needle
    // angle turn clockwise.
    qzglRotatef(-needle_degrees(rider_engine_rpm(rider)), 0.0f, 0.0f, 1.0f);
    qzglBindTexture(GL_TEXTURE_2D, white_texture);
    set_draw_colour(0.75f, 0.0f, 0.0f, 1.0f);
    qzglBegin(GL_TRIANGLES);
    qzglVertex2f(0.0f, 0.75f);
    qzglVertex2f(-0.1f, 0.25f);
    qzglVertex2f(0.1f, 0.25f);
    qzglEnd();
    qzglPopMatrix();
    if (shifter_texture) {
        int32_t column, row;
        // The shifter texture is read as a grid of cells a third wide and high. Column 1, row 2
        // takes s from 1/3 to 2/3 and t from 2/3 to 1.
        gear_cell(rider_get_gear(rider), &column, &row);
        blend_on();
        set_draw_colour(1, 1, 1, 1);
        const float third = 1.0f / 3.0f;
        draw_texture_part(shifter_texture, -third, third, third, -third, column * third, row * third,
                          (column + 1) * third, (row + 1) * third);
    }
    qzglPopMatrix();
}

// Turns the ground normal under the bike into the bike's own axes, so the lean is measured against
// the slope and not against the horizon.
void draw_lean_indicator(const rider_slot* rider)
{
    dBodyID bike = rider_get_bike_body(rider);
    const dReal* p = dBodyGetPosition(bike);
    float ground[3];
    terrain_normal_at(&track_terrain, (float)p[0], (float)p[2], ground);
    dVector3 local;
    dBodyVectorFromWorld(bike, ground[0], ground[1], ground[2], local);
    const float n[3] = {(float)local[0], (float)local[1], (float)local[2]};
    const float u = lean_angle(n);
    // A lean that is not finite draws nothing. The test stands before the matrix push, so this
    // return leaves the stack balanced.
    if (!std::isfinite(u))
        return;
    // Black up to 0.2 pi, which is 36 degrees, and red beyond it on either side.
    const float red = std::fabs(u) > 0.2f * pi ? 1.0f : 0.0f;
    const rgba inner = {red, 0, 0, 0.0f}, outer = {red, 0, 0, 0.25f};
    const float hy = overlay_half_height;
    qzglPushMatrix();
    qzglScalef(hy * lean_scale, hy * lean_scale, 1.0f);
    qzglBindTexture(GL_TEXTURE_2D, white_texture);
    blend_on();
    // A negative lean fills upward from the right side, a positive one from the left. With u =
    // -0.5 the band runs from 1.57 to 1.07. Both calls go from the larger angle to the smaller,
    // which keeps the strip's winding the same.
    if (u < 0.0f)
        draw_arc_band(pi / 2, pi / 2 + u, &inner, &outer);
    else
        draw_arc_band(u - pi / 2, -pi / 2, &inner, &outer);
    qzglPopMatrix();
}

// A series event name takes the place of both the track title and the race length. Without one the
// two are stacked, one unit apart.
void draw_start_caption()
{
    const double t = race.current_tic * race.tic_length;
    const float a = start_caption_alpha(t);
    if (a <= 0.0f)
        return;
    char length[96];
    qzglPushMatrix();
    qzglScalef(0.1f, 0.1f, 1.0f);
    const char* series = running_series_event_name();
    if (series && series[0]) {
        draw_text_centred_shadowed(1, 1, 1, a, -10.0f, 10.0f, series);
    } else {
        draw_text_centred_shadowed(1, 1, 1, a, -10.0f, 10.0f, track_load_state.track_title ? track_load_state.track_title : "");
        qzglTranslatef(0.0f, -1.0f, 0.0f);
        format_race_length(length, sizeof length, race_status.race_length, race_status.laps, race.tic_length);
        draw_text_centred_shadowed(1, 1, 1, a, -10.0f, 10.0f, length);
    }
    qzglPopMatrix();
}

} // namespace

void set_draw_colour(float r, float g, float b, float a)
{
    float* c = immediate_batch.current_color;
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
}

void draw_texture_part(uint32_t texture, float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1)
{
    qzglBindTexture(GL_TEXTURE_2D, texture ? texture : white_texture);
    float* st = immediate_batch.current_texcoord;
    st[2] = 0.0f;
    st[3] = 1.0f;
    qzglBegin(GL_QUADS);
    st[0] = s0, st[1] = t0;
    qzglVertex2f(x0, y0);
    st[0] = s0, st[1] = t1;
    qzglVertex2f(x0, y1);
    st[0] = s1, st[1] = t1;
    qzglVertex2f(x1, y1);
    st[0] = s1, st[1] = t0;
    qzglVertex2f(x1, y0);
    qzglEnd();
    // Puts s and t back to 0 so that later shapes that set no coordinates do not inherit those of
    // the last corner.
    st[0] = st[1] = 0.0f;
}

void draw_arc_band(float a, float b, const rgba* inner, const rgba* outer)
{
    const int32_t n = arc_band_segments(a, b);
    qzglBegin(GL_QUAD_STRIP);
    // n segments need n + 1 pairs of vertices, hence the <=.
    for (int32_t i = 0; i <= n; i++) {
        const float angle = a + (b - a) * (float)i / (float)n;
        const float s = std::sin(angle), c = std::cos(angle);
        set_draw_colour(inner->r, inner->g, inner->b, inner->a);
        qzglVertex2f(0.5f * s, 0.5f * c);
        set_draw_colour(outer->r, outer->g, outer->b, outer->a);
        qzglVertex2f(s, c);
    }
    qzglEnd();
}

void draw_graph_frame()
{
    qzglBegin(GL_LINE_LOOP);
    qzglVertex2f(-1.0f, -1.0f);
    qzglVertex2f(1.0f, -1.0f);
    qzglVertex2f(1.0f, 1.0f);
    qzglVertex2f(-1.0f, 1.0f);
    qzglEnd();
    qzglBegin(GL_LINES);
    qzglVertex2f(1.0f, 0.0f);
    qzglVertex2f(-1.0f, 0.0f);
    qzglEnd();
}

// Each check depends on the one before it: range, pointer, built flag, bodies. One missing body is
// enough to reject the rider, so the instruments can read the bodies without testing them.
rider_slot* instrumented_rider(int32_t slot)
{
    if (slot < 0 || slot >= RIDER_SLOTS)
        return nullptr;
    rider_slot* rider = race.riders[slot];
    if (!rider || !(rider->assists & ASSIST_BUILT))
        return nullptr;
    for (dBodyID body : rider->bodies)
        if (!body)
            return nullptr;
    return rider;
}

void draw_rider_instruments(int32_t slot)
{
    const float hx = overlay_half_width, hy = overlay_half_height;
    // Must come before the drawing. The pushes in this function are matched by their own pops, and
    // the final pop belongs to the matrix set up here.
    begin_overlay_plane();
    rider_slot* rider = instrumented_rider(slot);
    if (rider) {
        qzglPushMatrix();
        qzglTranslatef(hx, -hy, 0.0f);
        qzglScalef(hy * dial_scale, hy * dial_scale, 1.0f);
        if (suspension_telemetry.enabled)
            draw_suspension_graphs();
        draw_tachometer(rider);
        qzglPopMatrix();
        draw_timing_panel(slot);
        // The slot is a valid index at this point because instrumented_rider has checked its
        // range.
        if (race.slot_kinds[slot] == SLOT_FROM_HISTORY)
            draw_rider_caption(slot);
        if (lean_indicator_choice.index == option_yes)
            draw_lean_indicator(rider);
    }
    draw_track_map(slot);
    draw_start_caption();
    qzglDisable(GL_BLEND);
    qzglBindTexture(GL_TEXTURE_2D, 0);
    qzglPopMatrix();
}

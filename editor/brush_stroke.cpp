// The brush stroke, its Smooth and Smudge means, Snap and the held actions.
#include "editor/brush_stroke.h"

#include <cmath>
#include <vector>

#include "editor/editor_panel.h"
#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "editor/gradients.h"
#include "editor/ground_objects.h"
#include "terrain/ground_pyramid.h"
#include "terrain/height_queries.h"
#include "terrain/terrain.h"

namespace {

// Reshapes the terrain's heights under the cursor. A held step joins the last point to the cursor
// and hands the segment to brush_stroke, which works out each element's target from
// editor.base_heights and writes it to the terrain's live heights; Snap goes through snap_cell_at
// instead. Because neighbours are read from the base heights, the result does not depend on the
// order in which elements are visited. Both paths end in after_writes, which has to follow the
// last height written.
const int32_t smooth_radius_limit = 1024;

int32_t clamp_index(double v, int32_t last)
{
    // The negated test also sends NaN to 0. Both limits are applied before the cast, since
    // converting a double outside the int32_t range is undefined.
    if (!(v >= 0.0))
        return 0;
    if (v > (double)last)
        return last;
    return (int32_t)v;
}

// The blend of a cell's four corners at fractions (fu, fv), the triangle
// chosen by the cell's parity as the terrain's height query chooses it.
float corner_blend(float h00, float h10, float h01, float h11, int32_t parity, float fu, float fv)
{
    // Odd cells are split along the h10-h01 diagonal, even ones along h00-h11. At the centre (0.5,
    // 0.5) an odd cell gives the mean of h10 and h01, an even one the mean of h00 and h11.
    if (parity & 1) {
        if (fu + fv <= 1.0f)
            return h00 + fu * (h10 - h00) + fv * (h01 - h00);
        return h11 + (1.0f - fu) * (h01 - h11) + (1.0f - fv) * (h10 - h11);
    }
    const float a = 1.0f - fu;
    if (a + fv <= 1.0f)
        return h10 + a * (h00 - h10) + fv * (h11 - h10);
    return h01 + fu * (h11 - h01) + (1.0f - fv) * (h00 - h01);
}

float base_element(const terrain* t, int32_t c, int32_t r)
{
    const int32_t last = t->n - 1;
    // Positions outside the field read the nearest edge element, so discs and samples may overhang
    // the border.
    c = c < 0 ? 0 : c > last ? last : c;
    r = r < 0 ? 0 : r > last ? last : r;
    return editor.base_heights[r * t->n + c];
}

void write_height(terrain* t, int32_t c, int32_t r, float v)
{
    if (t->edit_lock || c < 0 || r < 0 || c >= t->n || r >= t->n)
        return;
    t->heights[r * t->n + c] = v;
    t->unsaved_changes = 7;
    // The range only widens here: lowering the highest element leaves max_height as it was.
    if (v > t->max_height)
        t->max_height = v;
    if (v < t->min_height)
        t->min_height = v;
}

// Reports a rectangle of elements, corners included, once their heights are final; the objects on
// it are settled last, on the new ground.
void after_writes(terrain* t, int32_t c0, int32_t r0, int32_t c1, int32_t r1)
{
    editor.status = status_update_needed;
    editor.changed = 1;
    terrain_mark_heights_dirty(t, c0, r0, c1, r1);
    // The ground texture's levels over the changed elements draw again.
    terrain_mark_pyramid_dirty(t, c0, r0, c1, r1);
    t->height_change_count++;
    settle_objects_on_changed_ground(t, c0, r0, c1, r1);
}

// The Smooth disc: rows -(n-1) .. n-1 around an element, half width w_|k|.
struct smooth_disc {
    int32_t n = 1;
    std::vector<int32_t> half;
    int64_t count = 0;

    explicit smooth_disc(float s)
    {
        const float trunc = std::trunc(s);
        // A strength below 1 or NaN gives a disc of one element. For s = 3.7, n is 3, the half
        // widths are 3, 2, 2 and the count is 7 + 2 * 5 + 2 * 5 = 27.
        n = !(trunc >= 1.0f) ? 1 : trunc > (float)smooth_radius_limit ? smooth_radius_limit : (int32_t)trunc;
        half.resize((size_t)n);
        for (int32_t k = 0; k < n; k++) half[(size_t)k] = (int32_t)std::sqrt((double)n * n - (double)k * k);
        for (int32_t k = -(n - 1); k <= n - 1; k++) count += 2 * half[(size_t)std::abs(k)] + 1;
    }
    double sum_at(const terrain* t, int32_t j, int32_t i) const
    {
        double sum = 0.0;
        for (int32_t k = -(n - 1); k <= n - 1; k++) {
            const int32_t w = half[(size_t)std::abs(k)];
            for (int32_t c = j - w; c <= j + w; c++) sum += base_element(t, c, i + k);
        }
        return sum;
    }
    // The sum at (j + 1, i) from the sum at (j, i).
    double step_right(const terrain* t, int32_t j, int32_t i, double sum) const
    {
        // Each row gains one element on the right and loses one on the left, which spares summing
        // the whole disc again. With j = 5 and w = 2 the row 3..7 becomes 4..8: column 8 is added
        // and column 3 taken off.
        for (int32_t k = -(n - 1); k <= n - 1; k++) {
            const int32_t w = half[(size_t)std::abs(k)];
            sum += base_element(t, j + 1 + w, i + k) - base_element(t, j - w, i + k);
        }
        return sum;
    }
};

// Averages base heights from (qx, qz) in the direction from the cursor to the anchor, every half
// element over a length of s elements. With s = 2 the samples lie at 0, 0.5, 1 and 1.5 elements.
// Without any sample the result is the base height at the point itself.
float smudge_mean(const terrain* t, float qx, float qz, float px, float pz, float s)
{
    float ux = editor.smudge_anchor[0] - px, uz = editor.smudge_anchor[1] - pz;
    const float length = std::hypot(ux, uz);
    if (length > 0.0f) {
        ux /= length;
        uz /= length;
    } else {
        ux = uz = 0.0f;
    }
    const float limit = s * t->spacing, step = t->spacing / 2.0f;
    double sum = 0.0;
    int32_t samples = 0;
    // The bound on k ends the loop even for a huge strength.
    for (int32_t k = 0; k < 1 << 20; k++) {
        const float along = (float)k * step;
        if (!(along < limit))
            break;
        sum += base_height_at(qx + ux * along, qz + uz * along);
        samples++;
    }
    return samples ? (float)(sum / samples) : base_height_at(qx, qz);
}

} // namespace

float base_height_at(float x, float z)
{
    const terrain* t = editor.ground;
    const terrain_triangle tri = terrain_triangle_at(t, x, z);
    const float h0 = base_element(t, tri.c0, tri.r0);
    const float hx = base_element(t, tri.c0 + tri.dc, tri.r0);
    const float hz = base_element(t, tri.c0, tri.r0 + tri.dr);
    return h0 + tri.wx * (hx - h0) + tri.wz * (hz - h0);
}

float brush_outer_radius()
{
    return (float)radius_slider.value * editor_pixel_size();
}

float brush_inner_radius()
{
    return (float)focus_slider.value * brush_outer_radius();
}

float brush_strength()
{
    // The slider is a power of two: 3 gives a strength of 8, -1 gives 0.5.
    return (float)std::exp(strength_slider.value * std::log(2.0));
}

void brush_stroke(float x0, float z0, float x1, float z1, float outer, float inner, float s)
{
    terrain* t = editor.ground;
    const int32_t last = t->n - 1;
    const double spacing = t->spacing;
    const int32_t c0 = clamp_index(std::floor((std::fmin(x0, x1) - outer) / spacing), last);
    const int32_t c1 = clamp_index(std::ceil((std::fmax(x0, x1) + outer) / spacing), last);
    const int32_t r0 = clamp_index(std::floor((std::fmin(z0, z1) - outer) / spacing), last);
    const int32_t r1 = clamp_index(std::ceil((std::fmax(z0, z1) + outer) / spacing), last);
    const int32_t mode = editor.mode;
    const int32_t submode = submode_choice.index;
    // A stroke that has not moved has ww = 0. Then along is 0 too, the end point tests below catch
    // every element, and inverse_length is not used.
    const float wx = x1 - x0, wz = z1 - z0, ww = wx * wx + wz * wz;
    const float inverse_length = ww > 0.0f ? 1.0f / std::sqrt(ww) : 0.0f;
    const float inverse_band = outer > inner ? 1.0f / (outer - inner) : 0.0f;
    const float outer_squared = outer * outer;
    const float step_fraction = s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s;
    smooth_disc disc(mode == mode_smooth ? s : 1.0f);

    for (int32_t i = r0; i <= r1; i++) {
        double smooth_sum = 0.0;
        int32_t smooth_at = -2;
        for (int32_t j = c0; j <= c1; j++) {
            const float qx = (float)j * t->spacing, qz = (float)i * t->spacing;
            const float along = (qx - x0) * wx + (qz - z0) * wz;
            float d;
            if (along >= ww || along <= 0.0f) {
                const float ex = along >= ww ? qx - x1 : qx - x0, ez = along >= ww ? qz - z1 : qz - z0;
                // Compares squares first, so elements in the rectangle's corners are dropped
                // without a square root.
                if (!(ex * ex + ez * ez < outer_squared))
                    continue;
            }
            if (along >= ww)
                d = std::sqrt((qx - x1) * (qx - x1) + (qz - z1) * (qz - z1));
            else if (along <= 0.0f)
                d = std::sqrt((qx - x0) * (qx - x0) + (qz - z0) * (qz - z0));
            else
                d = std::fabs((qx - x0) * wz - (qz - z0) * wx) * inverse_length;
            if (!(d < outer))
                continue;
            float k = 1.0f;
            if (d >= inner) {
                const float f = (d - inner) * inverse_band;
                // A smooth falloff, 1 at the inner radius and 0 at the outer: f = 0.25 gives
                // 0.84375 and f = 0.5 gives 0.5.
                k = (2.0f * f - 3.0f) * f * f + 1.0f;
            }
            const float base = editor.base_heights[i * t->n + j];
            const float current = t->heights[i * t->n + j];
            float m;
            switch (mode) {
            case mode_raise: m = s; break;
            case mode_lower: m = -s; break;
            case mode_smooth:
                // The running sum can only be stepped from the column directly to the left. After
                // elements skipped by the tests above it is summed afresh, as at the start of a
                // row, where -2 matches no j - 1.
                smooth_sum = smooth_at == j - 1 ? disc.step_right(t, j - 1, i, smooth_sum) : disc.sum_at(t, j, i);
                smooth_at = j;
                m = (float)(smooth_sum / (double)disc.count) - base;
                break;
            case mode_smudge: m = smudge_mean(t, qx, qz, x1, z1, s) - base; break;
            case mode_linear_paint: m = gradient_linear_value(qx, qz) - base; break;
            case mode_linear_add: m = gradient_linear_value(qx, qz); break;
            case mode_radial_paint: m = gradient_radial_value(qx, qz) - base; break;
            case mode_radial_add: m = gradient_radial_value(qx, qz); break;
            default: m = 0.0f; break;
            }
            const float change = k * m;
            // Keeps passes from adding up: an element is written only if this change reaches
            // further from the base than its present height does. Raising a base of 10 by 4 gives
            // 14, and a second pass with the same change is skipped.
            if (!(std::fabs(change) > std::fabs(current - base)))
                continue;
            float v;
            if (mode <= mode_smudge) {
                v = base + change;
            } else {
                // The gradient modes approach the target in steps and stop on it. With base 10,
                // change 8 and s = 0.25 successive passes give 12, 14, 16 and 18.
                const float e = change * step_fraction, target = base + change;
                v = e < 0.0f ? std::fmax(current + e, target) : std::fmin(current + e, target);
            }
            // Submode 1 never leaves an element below its base height, submode 2 never above it.
            if (submode == 1)
                v = std::fmax(v, base);
            else if (submode == 2)
                v = std::fmin(v, base);
            write_height(t, j, i, v);
        }
    }
    after_writes(t, c0, r0, c1, r1);
}

int32_t snap_grid_step(float s, float spacing)
{
    if (!(s > spacing))
        return 1;
    // The step is the first power of two whose length reaches s: strength 5 on a spacing of 1
    // gives 8.
    int32_t g = 2;
    while ((float)g * spacing < s && g < (1 << 20)) g *= 2;
    return g;
}

void snap_cell_at(float x, float z)
{
    terrain* t = editor.ground;
    const int32_t last = t->n - 1;
    const int32_t g = snap_grid_step(brush_strength(), t->spacing);
    auto cell_start = [&](float p) {
        const double e = std::floor(p / t->spacing);
        if (!(e > 0.0))
            return 0;
        const int32_t c = e > (double)last ? last : (int32_t)e;
        // Rounds down to a multiple of the step: with g = 8, element 13 belongs to the cell
        // starting at 8.
        return c - c % g;
    };
    const int32_t c0 = cell_start(x), r0 = cell_start(z);
    // Corners past the field's edge read its last element.
    const int32_t ce = c0 + g > last ? last : c0 + g, re = r0 + g > last ? last : r0 + g;
    // The corners come from the base heights, so snapping the same cell again gives the same
    // surface.
    const float h00 = base_element(t, c0, r0), h10 = base_element(t, ce, r0);
    const float h01 = base_element(t, c0, re), h11 = base_element(t, ce, re);
    // Parity counts whole Snap cells, not elements, so the diagonals alternate from one cell to
    // the next.
    const int32_t parity = c0 / g + r0 / g;
    for (int32_t j = r0; j <= re; j++)
        for (int32_t k = c0; k <= ce; k++)
            write_height(t, k, j, corner_blend(h00, h10, h01, h11, parity, (float)(k - c0) / (float)g,
                                               (float)(j - r0) / (float)g));
    const int32_t lo_c = c0 - 1 < 0 ? 0 : c0 - 1, lo_r = r0 - 1 < 0 ? 0 : r0 - 1;
    const int32_t hi_c = c0 + g + 1 > last ? last : c0 + g + 1, hi_r = r0 + g + 1 > last ? last : r0 + g + 1;
    after_writes(t, lo_c, lo_r, hi_c, hi_r);
}

// ---- The held actions ----

void smudge_anchor_press()
{
    cursor_point(&editor.smudge_anchor[0], &editor.smudge_anchor[1]);
}

void brush_stroke_step()
{
    float px, pz;
    cursor_point(&px, &pz);
    if (editor.mode == mode_smudge) {
        const float ax = editor.smudge_anchor[0] - px, az = editor.smudge_anchor[1] - pz;
        const float away = std::hypot(ax, az);
        // Until the cursor is a foot from the anchor there is no direction to smudge in;
        // last_point stays too, so the next stroke still starts from there.
        if (away < 1.0f)
            return;
        // The anchor is drawn along one foot behind the cursor: with the anchor at x = 4 and the
        // cursor at x = 10 it moves to x = 9.
        editor.smudge_anchor[0] = px + ax / away;
        editor.smudge_anchor[1] = pz + az / away;
    }
    float sx = px, sz = pz;
    // A negative x means there is no last point yet, and the stroke is a single dab at the cursor.
    if (editor.last_point[0] >= 0.0f) {
        sx = editor.last_point[0];
        sz = editor.last_point[1];
    }
    editor.last_point[0] = px;
    editor.last_point[1] = pz;
    brush_stroke(sx, sz, px, pz, brush_outer_radius(), brush_inner_radius(), brush_strength());
}

void snap_held()
{
    if (editor.held_tics % 16 == 0) {
        float px, pz;
        cursor_point(&px, &pz);
        snap_cell_at(px, pz);
    }
    editor.held_tics++;
}

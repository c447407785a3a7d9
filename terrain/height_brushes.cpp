#include "terrain/height_brushes.h"

#include <cmath>

#include "terrain/height_queries.h"

namespace {

// The brush square: columns fx - h + 1 .. fx + h, rows fz - h + 1 .. fz + h.
struct brush_square {
    float cx, cz;             // centre, elements
    float rr;                 // radius, elements
    double inverse_rr;
    int32_t h;
    int32_t fx, fz;
};

// Positions and radii become integers only after they are limited: a radius
// is capped at four fields, and a centre further out than the radius from
// the field is moved to that distance, where the square still misses every
// element and NaN cannot reach a conversion.
brush_square make_square(const terrain* t, float x, float z, float radius)
{
    brush_square sq;
    const float field = (float)t->n;
    float rr = radius * t->inverse_spacing;
    if (!(rr >= 0.0f)) rr = 0.0f;
    if (rr > 4.0f * field) rr = 4.0f * field;
    sq.rr = rr;
    sq.inverse_rr = 1.0 / (double)rr;
    sq.h = (int32_t)std::ceil(rr);
    const float reach = (float)sq.h + 2.0f;
    auto limit = [&](float p) {
        if (!(p >= -reach)) return -reach;
        if (!(p <= field + reach)) return field + reach;
        return p;
    };
    sq.cx = limit(x * t->inverse_spacing);
    sq.cz = limit(z * t->inverse_spacing);
    sq.fx = (int32_t)std::floor(sq.cx);
    sq.fz = (int32_t)std::floor(sq.cz);
    return sq;
}

// f(w) for element (c, r), or a negative value outside the disc.
inline double falloff(const brush_square& sq, int32_t c, int32_t r)
{
    float dx = sq.cx - (float)c;
    float dz = sq.cz - (float)r;
    float d = (float)std::sqrt((double)(dx * dx + dz * dz));
    if (d > sq.rr) return -1.0;
    double w = (double)d * sq.inverse_rr;
    return (2.0 * w - 3.0) * w * w + 1.0;
}

// Writes height + scale * f(w) into every element of the square inside the
// field (elements outside the disc get a change of 0), widening the range.
// Returns the sum of the changes inside the disc, written or not.
float apply_square(terrain* t, const brush_square& sq, double scale)
{
    float sum = 0.0f;
    const int32_t n = t->n;
    for (int32_t r = sq.fz - sq.h + 1; r <= sq.fz + sq.h; r++) {
        for (int32_t c = sq.fx - sq.h + 1; c <= sq.fx + sq.h; c++) {
            double f = falloff(sq, c, r);
            float change = f < 0.0 ? 0.0f : (float)(scale * f);
            if (f >= 0.0) sum += change;
            if (t->edit_lock || c < 0 || r < 0 || c >= n || r >= n) continue;
            float* height = &t->heights[r * n + c];
            *height += change;
            t->unsaved_changes = 7;
            if (*height > t->max_height) t->max_height = *height;
            if (*height < t->min_height) t->min_height = *height;
        }
    }
    return sum;
}

void finish_stroke(terrain* t, const brush_square& sq)
{
    terrain_mark_heights_dirty(t, sq.fx - sq.h + 1, sq.fz - sq.h + 1, sq.fx + sq.h, sq.fz + sq.h);
    t->height_change_count++;
}

} // namespace

float terrain_brush_add(terrain* t, float x, float z, float radius, float amount)
{
    if (amount == 0.0f) return 0.0f;
    brush_square sq = make_square(t, x, z, radius);
    float sum = apply_square(t, sq, amount);
    finish_stroke(t, sq);
    return sum;
}

void terrain_brush_volume(terrain* t, float x, float z, float radius, float volume)
{
    if (volume == 0.0f) return;
    brush_square sq = make_square(t, x, z, radius);
    // The weights of the whole disc, also where it leaves the field, so that
    // a stroke at the edge spreads the same share over the elements it keeps.
    double weights = 0.0;
    for (int32_t r = sq.fz - sq.h + 1; r <= sq.fz + sq.h; r++) {
        for (int32_t c = sq.fx - sq.h + 1; c <= sq.fx + sq.h; c++) {
            double f = falloff(sq, c, r);
            if (f >= 0.0) weights += f;
        }
    }
    double k = (double)volume / (weights > 1.0 ? weights : 1.0);
    apply_square(t, sq, k);
    finish_stroke(t, sq);
}

// Exact rejections of tyre-triangle and sphere-triangle pairs that cannot touch.
#include "bike/contact_reach.h"

#include <cmath>

namespace {

// The half width of a solid cylinder (radius `wide`, half-height `thick`,
// unit axis with component k along a unit direction) along that direction.
float cylinder_half_width(float wide, float thick, float k)
{
    const float across = 1 - k * k;
    return wide * std::sqrt(across > 0 ? across : 0) + thick * std::fabs(k);
}

struct box {
    float lo[3], hi[3];
};

box triangle_box(const float* t)
{
    box b;
    for (int k = 0; k < 3; k++) {
        b.lo[k] = reach_min(t[k], reach_min(t[3 + k], t[6 + k]));
        b.hi[k] = reach_max(t[k], reach_max(t[3 + k], t[6 + k]));
    }
    return b;
}

// The face normal (V1 - V0) x (V2 - V0) made unit, and the signed distance
// of q above the plane; 0 when the triangle has no area or q is not a
// number, so that the caller does not reject.
bool height_over_plane(const float* t, const float q[3], float* height, float unit[3])
{
    const float e1[3] = {t[3] - t[0], t[4] - t[1], t[5] - t[2]};
    const float e2[3] = {t[6] - t[0], t[7] - t[1], t[8] - t[2]};
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0)) return false;
    for (int k = 0; k < 3; k++) unit[k] = n[k] / length;
    *height = unit[0] * (q[0] - t[0]) + unit[1] * (q[1] - t[1]) + unit[2] * (q[2] - t[2]);
    return *height == *height;
}

// The squared distance from the origin to the 2D triangle (x, y pairs);
// 0 when the origin is inside it or the triangle is flat; NaN passes.
float plane_triangle_distance_squared(const float x[3], const float y[3])
{
    int left = 0, right = 0;
    for (int i = 0; i < 3; i++) {
        const int j = (i + 1) % 3;
        const float turn = (x[j] - x[i]) * -y[i] - (y[j] - y[i]) * -x[i];
        left += turn >= 0;
        right += turn <= 0;
    }
    if (left == 3 || right == 3) return 0;
    float best = INFINITY;
    for (int i = 0; i < 3; i++) {
        const int j = (i + 1) % 3;
        const float ex = x[j] - x[i], ey = y[j] - y[i];
        const float ee = ex * ex + ey * ey;
        float t = ee > 0 ? -(x[i] * ex + y[i] * ey) / ee : 0;
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        const float dx = x[i] + t * ex, dy = y[i] + t * ey;
        const float d = dx * dx + dy * dy;
        if (!(d == d)) return d;
        if (d < best) best = d;
    }
    return best;
}

} // namespace

float contact_reach_margin(const float p[3])
{
    // Far more than the full tests' float rounding at these coordinates, far
    // less than a ground cell.
    return 1.0f / 64 + 1e-5f * (std::fabs(p[0]) + std::fabs(p[1]) + std::fabs(p[2]));
}

void tyre_reach_of(tyre_reach* out, const float c[3], const float a[3], float R, float r)
{
    const float length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    for (int k = 0; k < 3; k++) {
        out->c[k] = c[k];
        // A zero or broken axle leaves a NaN direction, which rejects nothing.
        out->axle[k] = a[k] / length;
    }
    // Across the axle: the axis it leans on least, crossed with it.
    int least = 0;
    for (int k = 1; k < 3; k++)
        if (std::fabs(out->axle[k]) < std::fabs(out->axle[least])) least = k;
    float e[3] = {0, 0, 0};
    e[least] = 1;
    const float* x = out->axle;
    float u[3] = {x[1] * e[2] - x[2] * e[1], x[2] * e[0] - x[0] * e[2], x[0] * e[1] - x[1] * e[0]};
    const float u_length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (int k = 0; k < 3; k++) out->u[k] = u[k] / u_length;
    const float* v = out->u;
    out->w[0] = x[1] * v[2] - x[2] * v[1];
    out->w[1] = x[2] * v[0] - x[0] * v[2];
    out->w[2] = x[0] * v[1] - x[1] * v[0];
    out->R = R;
    out->r = r;
    for (int k = 0; k < 3; k++) out->extent[k] = cylinder_half_width(R + r, r, out->axle[k]);
    out->margin = contact_reach_margin(c);
}

int tyre_above(const tyre_reach* tyre, float top)
{
    return tyre->c[1] - tyre->extent[1] - tyre->margin > top;
}

int tyre_misses_triangle(const tyre_reach* tyre, const float triangle[9])
{
    const float m = tyre->margin;
    // Boxes apart: no point of the triangle lies in the cylinder. A tyre
    // buried under the face is a contact however far below it is, so the
    // boxes count as apart only across X or Z, which keeps the wheel centre
    // out of the triangle's plan, or with the whole triangle below the
    // cylinder, which keeps the centre above the face.
    const box b = triangle_box(triangle);
    for (int k = 0; k < 3; k += 2)
        if (b.lo[k] - m > tyre->c[k] + tyre->extent[k] || tyre->c[k] - tyre->extent[k] - m > b.hi[k]) return 1;
    if (tyre->c[1] - tyre->extent[1] - m > b.hi[1]) return 1;

    // The rest holds only with the wheel centre above the plane.
    float height, n[3];
    if (!height_over_plane(triangle, tyre->c, &height, n) || !(height > m)) return 0;
    // The cylinder's lowest point toward the plane stays above it.
    const float toward = n[0] * tyre->axle[0] + n[1] * tyre->axle[1] + n[2] * tyre->axle[2];
    if (height - cylinder_half_width(tyre->R + tyre->r, tyre->r, toward) > m) return 1;
    // Every corner beyond the same face of the cylinder's slab.
    const float half = tyre->r + m;
    int beyond = 0, before = 0;
    for (int i = 0; i < 3; i++) {
        const float* v = triangle + 3 * i;
        const float along = (v[0] - tyre->c[0]) * tyre->axle[0] + (v[1] - tyre->c[1]) * tyre->axle[1] +
                            (v[2] - tyre->c[2]) * tyre->axle[2];
        beyond += along > half;
        before += -along > half;
    }
    if (beyond == 3 || before == 3) return 1;
    // Seen along the axle, the triangle stays outside the cylinder's circle.
    // A corner inside the circle settles it without the edges.
    const float round = tyre->R + tyre->r + m;
    float x[3], y[3];
    for (int i = 0; i < 3; i++) {
        const float d[3] = {triangle[3 * i] - tyre->c[0], triangle[3 * i + 1] - tyre->c[1],
                            triangle[3 * i + 2] - tyre->c[2]};
        x[i] = d[0] * tyre->u[0] + d[1] * tyre->u[1] + d[2] * tyre->u[2];
        y[i] = d[0] * tyre->w[0] + d[1] * tyre->w[1] + d[2] * tyre->w[2];
        if (x[i] * x[i] + y[i] * y[i] <= round * round) return 0;
    }
    return plane_triangle_distance_squared(x, y) > round * round;
}

void tyre_edge_floors(const tyre_reach* tyre, const float triangle[9], float floors[3])
{
    // Every point p of an edge lies |(p - c) . axle| off the disc's plane
    // and, seen along the axle, at least the edge's own distance from the
    // centre: its distance to the disc is at least the hypotenuse of the
    // least of the first and the second less R.
    float x[3], y[3], along[3];
    for (int i = 0; i < 3; i++) {
        const float d[3] = {triangle[3 * i] - tyre->c[0], triangle[3 * i + 1] - tyre->c[1],
                            triangle[3 * i + 2] - tyre->c[2]};
        x[i] = d[0] * tyre->u[0] + d[1] * tyre->u[1] + d[2] * tyre->u[2];
        y[i] = d[0] * tyre->w[0] + d[1] * tyre->w[1] + d[2] * tyre->w[2];
        along[i] = d[0] * tyre->axle[0] + d[1] * tyre->axle[1] + d[2] * tyre->axle[2];
    }
    for (int i = 0; i < 3; i++) {
        const int j = (i + 1) % 3;
        // Ends on both sides of the plane (or not numbers) leave no gap
        // across it.
        float across = 0;
        if (along[i] > 0 && along[j] > 0)
            across = reach_min(along[i], along[j]);
        else if (along[i] < 0 && along[j] < 0)
            across = -reach_max(along[i], along[j]);
        const float ex = x[j] - x[i], ey = y[j] - y[i];
        const float ee = ex * ex + ey * ey;
        float t = ee > 0 ? -(x[i] * ex + y[i] * ey) / ee : 0;
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        const float dx = x[i] + t * ex, dy = y[i] + t * ey;
        float outward = std::sqrt(dx * dx + dy * dy) - tyre->R;
        if (!(outward > 0)) outward = 0;
        // The margin covers the rounding of the search and of this bound.
        const float floor = std::sqrt(across * across + outward * outward) - tyre->margin;
        floors[i] = floor == floor ? floor : -INFINITY;
    }
}

int tyre_edge_floors_below(const tyre_reach* tyre, const float floors[3], float depth)
{
    // The search's depth is r less a distance from one of the edges (never
    // negative).
    const float nearest = reach_min(floors[0], reach_min(floors[1], floors[2]));
    return tyre->r - nearest < depth;
}

int tyre_edge_search_below(const tyre_reach* tyre, const float triangle[9], float depth)
{
    float floors[3];
    tyre_edge_floors(tyre, triangle, floors);
    return tyre_edge_floors_below(tyre, floors, depth);
}

int sphere_misses_triangle(const float p[3], float b, const float triangle[9])
{
    const float m = contact_reach_margin(p);
    const box t = triangle_box(triangle);
    // Across X or Z the centre is out of the triangle's plan too; above it,
    // the centre is over the face.
    if (t.lo[0] - m > p[0] + b || p[0] - b - m > t.hi[0]) return 1;
    if (t.lo[2] - m > p[2] + b || p[2] - b - m > t.hi[2]) return 1;
    if (p[1] - b - m > t.hi[1]) return 1;
    float height, n[3];
    return height_over_plane(triangle, p, &height, n) && height - b > m;
}

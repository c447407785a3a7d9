// Reading the ground: the height and upward normal of the triangulated
// surface, a smoothed height for cameras, and the marking of height blocks
// whose GPU copy must be refreshed.
//
// Cell (i, j) spans elements i .. i + 1 in x and j .. j + 1 in z. When i + j is
// even it is split along the diagonal from (i, j) to (i + 1, j + 1), when odd
// along the one from (i + 1, j) to (i, j + 1); drawing and contacts use the
// same split. Outside the field the surface continues from its edge elements.
#pragma once
#include <cmath>

#include "terrain/terrain.h"

// The cell under a position and the triangle of it, as both queries pick it.
struct terrain_triangle {
    int32_t i, j;      // the cell
    float fu, fv;      // the position's fractions inside the cell
    int32_t c0, r0;    // the corner the interpolation starts from
    int32_t dc, dr;    // from it, the neighbour along x is (c0 + dc, r0), along z (c0, r0 + dr)
    float wx, wz;      // the weights of those two neighbours
};

// Positions in elements are limited before they become integers. Beyond one
// element outside the field both columns (or rows) of a cell read the same
// edge element, so the height no longer depends on the position along that
// axis and limiting it there changes nothing; NaN goes to the low edge.
inline float clamp_element_position(float u, float last)
{
    if (!(u >= -1.0f)) return -1.0f;
    if (!(u <= last + 1.0f)) return last + 1.0f;
    return u;
}

inline terrain_triangle terrain_triangle_at(const terrain* t, float x, float z)
{
    float last = (float)(t->n - 1);
    float u = clamp_element_position(x * t->inverse_spacing, last);
    float v = clamp_element_position(z * t->inverse_spacing, last);
    float fi = std::floor(u), fj = std::floor(v);
    terrain_triangle tri;
    tri.i = (int32_t)fi;
    tri.j = (int32_t)fj;
    tri.fu = u - fi;
    tri.fv = v - fj;
    if ((tri.i + tri.j) & 1) {
        if (tri.fu + tri.fv <= 1.0f) {
            tri.c0 = tri.i, tri.r0 = tri.j, tri.dc = 1, tri.dr = 1;
            tri.wx = tri.fu, tri.wz = tri.fv;
        } else {
            tri.c0 = tri.i + 1, tri.r0 = tri.j + 1, tri.dc = -1, tri.dr = -1;
            tri.wx = 1.0f - tri.fu, tri.wz = 1.0f - tri.fv;
        }
    } else {
        float a = 1.0f - tri.fu;
        if (a + tri.fv <= 1.0f) {
            tri.c0 = tri.i + 1, tri.r0 = tri.j, tri.dc = -1, tri.dr = 1;
            tri.wx = a, tri.wz = tri.fv;
        } else {
            tri.c0 = tri.i, tri.r0 = tri.j + 1, tri.dc = 1, tri.dr = -1;
            tri.wx = tri.fu, tri.wz = 1.0f - tri.fv;
        }
    }
    return tri;
}

// The height of the triangulated surface at (x, z); any position is accepted.
// Single precision throughout, no side effects.
inline float terrain_height(const terrain* t, float x, float z)
{
    terrain_triangle tri = terrain_triangle_at(t, x, z);
    float h0 = terrain_element(t, tri.c0, tri.r0);
    float hx = terrain_element(t, tri.c0 + tri.dc, tri.r0);
    float hz = terrain_element(t, tri.c0, tri.r0 + tri.dr);
    return h0 + tri.wx * (hx - h0) + tri.wz * (hz - h0);
}

// The upward normal of the triangle under (x, z), not normalised:
// (-gx * s^2, s^2, -gz * s^2) with the triangle's slopes gx, gz and spacing s.
void terrain_normal_at(const terrain* t, float x, float z, float* normal);

// The height averaged over a disc of 10 feet around (x, z) with a linear rim
// one spacing wide, for the camera.
float terrain_average_height(const terrain* t, float x, float z);

// Marks every 128 x 128 block touched by the rectangle of elements from
// (x0, z0) to (x1, z1); the end is rounded up to the next block.
void terrain_mark_heights_dirty(terrain* t, int32_t x0, int32_t z0, int32_t x1, int32_t z1);

// 1 when block (bx, bz) is marked.
int terrain_height_block_dirty(const terrain* t, int32_t bx, int32_t bz);

// Cheap tests that tell, before the full contact tests of
// bike/contact_geometry.h, that a tyre or a sphere cannot touch one ground
// triangle. They are exact rejections, never guesses: whenever one says
// "misses", the full test would have found no contact (a depth of 0 or
// less), so skipping it changes no contact and no simulated result. When in
// doubt (a centre under the triangle's plane, a degenerate triangle, a NaN)
// they say nothing and the full test runs.
//
// The tyre is bounded by the solid cylinder around the wheel centre with the
// axle as its axis, radius R + r and half-height r: it holds the tyre and
// every point of the wheel's disc, which the full test's rim-through-face
// cases can report. The triangles are ground triangles: wound so that their
// face normal points up (+Y).
#pragma once

// std::fmin and std::fmax as the reach tests use them (a NaN gives way to
// the other value), inlined: the library calls cost more than the box tests
// they serve. Which zero comes back from -0 against +0 is left open, as
// theirs is.
inline float reach_min(float a, float b)
{
    return b < a || a != a ? b : a;
}
inline float reach_max(float a, float b)
{
    return b > a || a != a ? b : a;
}

// The bounds of a tyre for one tic, made once and used for every triangle
// under it.
struct tyre_reach {
    float c[3];         // wheel centre
    float axle[3];      // unit axle direction
    float R, r;         // the tyre's core circle and tube radii
    float u[3], w[3];   // unit directions across the axle, spanning the wheel plane
    float extent[3];    // half size of the cylinder's box along X, Y and Z
    float margin;       // slack that covers the full test's rounding
};

// The bounds of the tyre with centre c, axle direction a (any nonzero
// length) and radii R and r.
void tyre_reach_of(tyre_reach* out, const float c[3], const float a[3], float R, float r);

// 1 when the tyre cannot touch the triangle (nine floats, face up).
int tyre_misses_triangle(const tyre_reach* tyre, const float triangle[9]);
// 1 when the edge and corner search of torus_triangle_edge_contact, for a
// triangle the face cases leave to it, certainly reports a depth below
// `depth`: the triangle lies farther from the wheel's disc than r less that
// depth. With `depth` the depth of another triangle's contact, that search
// cannot give the deepest contact.
int tyre_edge_search_below(const tyre_reach* tyre, const float triangle[9], float depth);
// The same test in two steps. First, for each edge i of the triangle (corner
// i to corner i + 1, both ends included), a distance that no point of it
// comes nearer the wheel's solid disc than, less the margin, so that the
// search's own reckoning of a distance from that edge, rounding and all,
// never falls below it; -infinity where nothing can be told. Then 1 when
// the search certainly reports a depth below `depth`.
void tyre_edge_floors(const tyre_reach* tyre, const float triangle[9], float floors[3]);
int tyre_edge_floors_below(const tyre_reach* tyre, const float floors[3], float depth);

// 1 when every point of the tyre lies above height `top`: then it touches no
// ground triangle whose corners are all at or below `top`.
int tyre_above(const tyre_reach* tyre, float top);

// The slack that covers the full tests' rounding for a shape near point p.
float contact_reach_margin(const float p[3]);

// 1 when the sphere of centre p and radius b cannot touch the triangle.
int sphere_misses_triangle(const float p[3], float b, const float triangle[9]);

// The geometry behind every contact of a wheel or a collision sphere with one
// ground triangle: how deep the tyre (a torus: a core circle of radius R about
// the wheel centre in the plane perpendicular to the axle, swept by a tube of
// radius r) or a sphere reaches into it, where the contact point lies and in
// which direction the ground pushes.
//
// A triangle is nine floats, vertices V0, V1, V2, wound so that its face
// normal (V1 - V0) x (V2 - V0) points up, out of the ground. Every test
// returns a depth; there is a contact only when it is above 0, and only then
// are the point and normal certain to be written. The normal points from the
// ground toward the tyre or sphere and is not always of unit length.
#pragma once

// The full tyre test, used for the physics contact of each wheel. The axle
// direction a may have any nonzero length.
float torus_triangle_contact(float point[3], float normal[3], const float c[3], const float a[3], float R, float r,
                             const float triangle[9]);

// The full tyre test in its two steps, for callers that can tell the second
// cannot matter. The face cases come first: 1 with the depth written (0 for
// a triangle of no area) when they decide, 0 when only the search of the
// edges and corners can tell. That search, for the triangles the face cases
// leave, never reports a depth above r less the distance from the triangle
// to the wheel's solid disc of radius R (see tyre_edge_search_below).
int torus_triangle_face_contact(float point[3], float normal[3], float* depth, const float c[3], const float a[3],
                                float R, float r, const float triangle[9]);
float torus_triangle_edge_contact(float point[3], float normal[3], const float c[3], const float a[3], float R,
                                  float r, const float triangle[9]);
// The same search told, for each edge i (corner i to corner i + 1, both
// ends included), a distance that its points come no nearer the core circle
// than, as the search reckons distances (see tyre_edge_floors): it skips
// the edges that cannot hold the nearest point, with the same answer.
float torus_triangle_edge_contact_within(float point[3], float normal[3], const float c[3], const float a[3], float R,
                                         float r, const float triangle[9], const float floors[3]);
// A cheaper tyre test that knows only the face and the rim crossing an edge;
// 0 where the full test would search the edges and corners.
float disc_triangle_contact(float point[3], float normal[3], const float c[3], const float a[3], float R, float r,
                            const float triangle[9]);

// A sphere of centre p and radius b.
float sphere_triangle_contact(float point[3], float normal[3], const float p[3], float b, const float triangle[9]);

// The point of the core circle nearest to q.
void nearest_ring_point(float out[3], const float c[3], const float a[3], float R, const float q[3]);

// A root of c4 x^4 + c3 x^3 + c2 x^2 + c1 x + c0 refined from x0 by at most
// four Newton steps, none of which may make |p(x)| larger.
float refine_quartic_root(const float coefficients[5], float x0);

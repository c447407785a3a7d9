#include "bike/contact_geometry.h"

#include <cmath>

#include "core/vecmath.h"

namespace {

struct v3 {
    float x, y, z;
};

v3 load(const float* p)
{
    return {p[0], p[1], p[2]};
}

void store(float* out, v3 v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

v3 operator+(v3 a, v3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

v3 operator-(v3 a, v3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

v3 operator-(v3 a)
{
    return {-a.x, -a.y, -a.z};
}

v3 operator*(v3 a, float k)
{
    return {a.x * k, a.y * k, a.z * k};
}

float dot(v3 a, v3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double dot_double(v3 a, v3 b)
{
    return (double)a.x * b.x + (double)a.y * b.y + (double)a.z * b.z;
}

v3 cross(v3 a, v3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float length(v3 a)
{
    return std::sqrt(dot(a, a));
}

v3 normalized(v3 a)
{
    float v[3] = {a.x, a.y, a.z};
    normalize3(v);
    return load(v);
}

// Below this squared length a direction is taken as none.
const double tiny_fraction = 1e-6;
// A nudge that keeps a rim-on-edge contact just short of the tube's radius.
const float edge_nudge = 1.0f / (1 << 20);

struct triangle_frame {
    v3 v[3];
    v3 n; // (V1 - V0) x (V2 - V0), not normalised
};

triangle_frame make_frame(const float* t)
{
    triangle_frame f;
    for (int i = 0; i < 3; i++) f.v[i] = load(t + 3 * i);
    f.n = cross(f.v[1] - f.v[0], f.v[2] - f.v[0]);
    return f;
}

// Above 0 when q lies outside the edge from u to w.
float outside_edge(v3 u, v3 w, v3 n, v3 q)
{
    return dot(cross(w - u, n), q - u);
}

bool inside_prism(const triangle_frame& f, v3 q)
{
    for (int i = 0; i < 3; i++)
        if (outside_edge(f.v[i], f.v[(i + 1) % 3], f.n, q) > 0) return false;
    return true;
}

bool inside_in_plan(const triangle_frame& f, v3 q)
{
    for (int i = 0; i < 3; i++) {
        v3 u = f.v[i], w = f.v[(i + 1) % 3];
        if ((w.x - u.x) * (q.z - u.z) - (w.z - u.z) * (q.x - u.x) > 0) return false;
    }
    return true;
}

float plane_distance(const triangle_frame& f, v3 q)
{
    return dot(f.n, q - f.v[0]);
}

v3 perpendicular_part(v3 d, v3 a)
{
    return d - a * (dot(d, a) / dot(a, a));
}

v3 ring_point(v3 c, v3 a, float R, v3 q)
{
    v3 v = perpendicular_part(q - c, a);
    double vv = dot_double(v, v);
    double limit = R * tiny_fraction;
    // On the axle every ring point is as near: take the first trial direction
    // that is not along the axle.
    for (int k = 1; vv < limit && k < 8; k++) {
        v3 t = {(k & 1) ? R : 0, (k & 2) ? R : 0, (k & 4) ? R : 0};
        v = perpendicular_part(t, a);
        vv = dot_double(v, v);
    }
    if (vv == 0) return c; // a ring of no size
    return c + v * (R / (float)std::sqrt(vv));
}

struct tyre_contact {
    float depth;
    v3 point;
    v3 normal;
};

// The cases both tyre tests share, answered from the lowest rim point. Returns
// false when only a search of the triangle's edges and corners can tell.
bool tyre_face_cases(tyre_contact* out, v3 c, v3 a, float R, float r, const triangle_frame& f)
{
    // The direction in the wheel plane that points against the face normal.
    v3 s = cross(cross(f.n, a), a);
    if (dot(f.n, s) > 0) s = -s;
    float s_length = length(s);
    if (s_length == 0) return false; // axle along the face normal
    v3 reach = s * (R / s_length);
    v3 lowest = c + reach;
    v3 highest = c - reach;
    float lowest_distance = plane_distance(f, lowest);
    float highest_distance = plane_distance(f, highest);

    if (lowest_distance <= 0 && highest_distance <= 0) {
        // The whole core circle is at or under the face.
        if (!inside_in_plan(f, c)) return false;
        out->depth = 2 * R;
        out->point = lowest;
        out->normal = {0, 1, 0};
        return true;
    }

    if (lowest_distance <= 0) {
        // The rim reaches through the face: where does the line from the
        // centre toward the lowest point meet the plane?
        float ns = dot(f.n, s);
        v3 x = ns != 0 ? c + s * (dot(f.n, f.v[0] - c) / ns) : c;
        if (inside_prism(f, x)) {
            v3 m = normalized(f.n);
            out->depth = r + std::fabs(lowest_distance) / length(f.n);
            out->normal = m;
            out->point = ring_point(c, a, R, lowest) - m * r;
            return true;
        }
        for (int i = 0; i < 3; i++) {
            v3 u = f.v[i], w = f.v[(i + 1) % 3];
            if (outside_edge(u, w, f.n, x) <= 0) continue;
            if ((dot(a, u - c) <= 0) == (dot(a, w - c) <= 0)) continue; // edge does not cross the wheel plane
            float along = dot(a, w - u);
            v3 y = along != 0 ? u + (w - u) * (dot(a, c - u) / along) : u;
            v3 radial = y - c;
            if (dot(radial, radial) >= R * R) continue;
            v3 tangent = cross(radial, a);
            if (dot(f.n, tangent) < 0) tangent = -tangent;
            v3 m = cross(w - u, tangent);
            // An edge through the wheel centre has no rim tangent: push along
            // the face normal instead.
            m = dot(m, m) > 0 ? normalized(m) : normalized(f.n);
            out->depth = r - edge_nudge;
            out->normal = m;
            out->point = ring_point(c, a, R, y) - m * r;
            return true;
        }
        return false;
    }

    // The face lies under the rim.
    if (!inside_prism(f, lowest)) return false;
    float nn = dot(f.n, f.n);
    v3 projection = lowest - f.n * (dot(f.n, lowest - f.v[0]) / nn);
    v3 m = normalized(f.n);
    out->depth = r - lowest_distance / std::sqrt(nn);
    out->normal = m;
    out->point = ring_point(c, a, R, projection) - m * r;
    return true;
}

// The quartic in t whose roots are where the distance from the edge point
// u + t d to the core circle is stationary:
// R^2 (q_perp . d)^2 - (q . d)^2 |q_perp|^2 with q = u + t d - c.
void edge_quartic(float coefficients[5], v3 u, v3 d, v3 c, v3 a, float R)
{
    v3 q0 = u - c;
    v3 A = perpendicular_part(q0, a); // q_perp at t = 0
    v3 B = perpendicular_part(d, a); // its change per unit of t
    double alpha = dot_double(A, B); // q_perp . d = alpha + beta t
    double beta = dot_double(B, B);
    double gamma = dot_double(q0, d); // q . d = gamma + Q t
    double kappa = dot_double(A, A); // |q_perp|^2 = kappa + 2 alpha t + beta t^2
    double Q = dot_double(d, d);
    double R2 = (double)R * R;
    coefficients[0] = (float)(R2 * alpha * alpha - gamma * gamma * kappa);
    coefficients[1] = (float)(2 * R2 * alpha * beta - 2 * alpha * gamma * gamma - 2 * gamma * Q * kappa);
    coefficients[2] = (float)(R2 * beta * beta - beta * gamma * gamma - 4 * alpha * gamma * Q - Q * Q * kappa);
    coefficients[3] = (float)(-2 * beta * gamma * Q - 2 * alpha * Q * Q);
    coefficients[4] = (float)(-Q * Q * beta);
}

float clamp01(float t)
{
    return std::fmax(0.0f, std::fmin(t, 1.0f));
}

// A point of an edge where the distance to the core circle is stationary,
// with the ring point nearest it and that distance.
struct edge_candidate {
    float distance;
    v3 point, ring;
};

// Edge i's candidates, refined from a guess either side of the point of the
// edge's line nearest the wheel centre (the edge's first corner alone when
// it has no length); returns how many.
int edge_candidates(edge_candidate out[2], v3 c, v3 a, float R, const triangle_frame& f, int i)
{
    v3 u = f.v[i];
    v3 d = f.v[(i + 1) % 3] - u;
    float Q = dot(d, d);
    float guesses[2] = {0, 0};
    int count = 1;
    if (Q > 0) {
        float coefficients[5];
        edge_quartic(coefficients, u, d, c, a, R);
        float t0 = dot(c - u, d) / Q;
        v3 j = cross(cross(d, a), a);
        float g;
        if (dot_double(j, j) < R * tiny_fraction)
            g = 0.001f * R;
        else
            g = std::fabs(dot(j, d)) * R / (length(j) * Q);
        guesses[0] = clamp01(refine_quartic_root(coefficients, t0 - g));
        guesses[1] = clamp01(refine_quartic_root(coefficients, t0 + g));
        count = 2;
    }
    for (int k = 0; k < count; k++) {
        v3 e = u + d * guesses[k];
        v3 ring = ring_point(c, a, R, e);
        out[k] = {length(ring - e), e, ring};
    }
    return count;
}

// The triangle feature nearest to the core circle: an edge point or a
// corner, the first in the order edges 0..2 then corners 0..2 among equals.
// With floors, the edges whose floor lies above the nearest distance found
// among the corners and the nearer edges are not searched: none of their
// points could be the nearest, so the answer is the full search's.
float general_search(tyre_contact* out, v3 c, v3 a, float R, float r, const triangle_frame& f,
                     const float* floors)
{
    float corner_distance[3];
    float nearest = INFINITY;
    for (int i = 0; i < 3; i++) {
        // Distance from the corner to the solid disc of radius R.
        v3 q = f.v[i] - c;
        v3 q_perp = perpendicular_part(q, a);
        float qq = dot(q_perp, q_perp);
        if (qq > R * R) q_perp = q_perp * (R / std::sqrt(qq));
        corner_distance[i] = length(q - q_perp);
        if (corner_distance[i] < nearest) nearest = corner_distance[i];
    }

    edge_candidate candidates[3][2];
    int counts[3] = {0, 0, 0};
    int order[3] = {0, 1, 2};
    if (floors) // lowest floor first, so that the near edges set the bar for the far ones
        for (int i = 1; i < 3; i++)
            for (int k = i; k > 0 && floors[order[k]] < floors[order[k - 1]]; k--) {
                int swap = order[k];
                order[k] = order[k - 1];
                order[k - 1] = swap;
            }
    for (int i : order) {
        if (floors && floors[i] > nearest) continue;
        counts[i] = edge_candidates(candidates[i], c, a, R, f, i);
        for (int k = 0; k < counts[i]; k++)
            if (candidates[i][k].distance < nearest) nearest = candidates[i][k].distance;
    }

    float best_distance = INFINITY;
    int best_feature = -1; // 0..2 edges, 3..5 corners
    v3 best_point = {0, 0, 0}, best_ring = {0, 0, 0};
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < counts[i]; k++) {
            const edge_candidate& e = candidates[i][k];
            if (e.distance < best_distance) {
                best_distance = e.distance;
                best_feature = i;
                best_point = e.point;
                best_ring = e.ring;
            }
        }
    for (int i = 0; i < 3; i++)
        if (corner_distance[i] < best_distance) {
            best_distance = corner_distance[i];
            best_feature = 3 + i;
            best_point = f.v[i];
        }

    out->depth = r - best_distance;
    if (best_feature >= 3) {
        out->point = best_point;
        out->normal = dot(best_point - c, a) <= 0 ? a : -a;
        return out->depth;
    }
    if (best_distance > edge_nudge) {
        out->point = best_point;
        out->normal = best_ring - best_point;
        return out->depth;
    }
    // The edge touches the core circle: push across the edge, away from the
    // ground.
    v3 d = f.v[(best_feature + 1) % 3] - f.v[best_feature];
    v3 tangent = cross(best_ring - c, a);
    if (dot(f.n, tangent) < 0) tangent = -tangent;
    v3 m = cross(d, tangent);
    if (dot(m, m) < edge_nudge) m = f.n;
    m = normalized(m);
    out->normal = m;
    out->point = best_ring - m * r;
    return out->depth;
}

void write_contact(float point[3], float normal[3], const tyre_contact& contact)
{
    store(point, contact.point);
    store(normal, contact.normal);
}

} // namespace

void nearest_ring_point(float out[3], const float c[3], const float a[3], float R, const float q[3])
{
    store(out, ring_point(load(c), load(a), R, load(q)));
}

float refine_quartic_root(const float k[5], float x0)
{
    auto p = [k](float x) { return (((k[4] * x + k[3]) * x + k[2]) * x + k[1]) * x + k[0]; };
    auto slope = [k](float x) {
        double xd = x;
        return (float)(((4.0 * k[4] * xd + 3.0 * k[3]) * xd + 2.0 * k[2]) * xd + k[1]);
    };
    float x = x0;
    float px = p(x);
    for (int step = 0; step < 4; step++) {
        float dp = slope(x);
        if (std::fabs(dp) < 0x1p-30f) return x;
        float next = x - px / dp;
        float p_next = p(next);
        if (std::fabs(p_next) > std::fabs(px)) return x;
        x = next;
        px = p_next;
    }
    return x;
}

float torus_triangle_contact(float point[3], float normal[3], const float c[3], const float a[3], float R, float r,
                             const float triangle[9])
{
    float depth;
    if (torus_triangle_face_contact(point, normal, &depth, c, a, R, r, triangle)) return depth;
    return torus_triangle_edge_contact(point, normal, c, a, R, r, triangle);
}

int torus_triangle_face_contact(float point[3], float normal[3], float* depth, const float c[3], const float a[3],
                                float R, float r, const float triangle[9])
{
    triangle_frame f = make_frame(triangle);
    if (dot(f.n, f.n) == 0) { // a triangle of no area
        *depth = 0;
        return 1;
    }
    tyre_contact contact;
    if (!tyre_face_cases(&contact, load(c), load(a), R, r, f)) return 0;
    write_contact(point, normal, contact);
    *depth = contact.depth;
    return 1;
}

float torus_triangle_edge_contact(float point[3], float normal[3], const float c[3], const float a[3], float R,
                                  float r, const float triangle[9])
{
    return torus_triangle_edge_contact_within(point, normal, c, a, R, r, triangle, nullptr);
}

float torus_triangle_edge_contact_within(float point[3], float normal[3], const float c[3], const float a[3], float R,
                                         float r, const float triangle[9], const float floors[3])
{
    triangle_frame f = make_frame(triangle);
    tyre_contact contact;
    general_search(&contact, load(c), load(a), R, r, f, floors);
    write_contact(point, normal, contact);
    return contact.depth;
}

float disc_triangle_contact(float point[3], float normal[3], const float c[3], const float a[3], float R, float r,
                            const float triangle[9])
{
    triangle_frame f = make_frame(triangle);
    if (dot(f.n, f.n) == 0) return 0;
    tyre_contact contact;
    if (!tyre_face_cases(&contact, load(c), load(a), R, r, f)) return 0;
    write_contact(point, normal, contact);
    return contact.depth;
}

float sphere_triangle_contact(float point[3], float normal[3], const float p_in[3], float b, const float triangle[9])
{
    triangle_frame f = make_frame(triangle);
    if (dot(f.n, f.n) == 0) return 0;
    v3 p = load(p_in);
    v3 m = normalized(f.n);
    if (inside_prism(f, p)) {
        float depth = b - dot(m, p - f.v[0]);
        // A sphere wholly under the face still pushes straight out of it.
        if (depth > 2 * b && !inside_in_plan(f, p)) return 0;
        store(normal, m);
        store(point, p - m * b);
        return depth;
    }
    // The nearest feature, in a fixed order: the first edge the centre
    // projects onto, else the nearest corner.
    v3 q = {0, 0, 0};
    bool found = false;
    for (int i = 0; i < 3 && !found; i++) {
        v3 u = f.v[i];
        v3 e = f.v[(i + 1) % 3] - u;
        float t = dot(p - u, e) / dot(e, e);
        if (t >= 0 && t <= 1) {
            q = u + e * t;
            found = true;
        }
    }
    if (!found) {
        v3 d0 = p - f.v[0], d1 = p - f.v[1], d2 = p - f.v[2];
        float s0 = dot(d0, d0), s1 = dot(d1, d1), s2 = dot(d2, d2);
        q = f.v[0];
        float best = s0;
        if (s1 < best) {
            q = f.v[1];
            best = s1;
        }
        if (s2 < best) q = f.v[2];
    }
    v3 away = p - q;
    float L = length(away);
    // A centre exactly on the triangle's rim has no direction of its own.
    v3 n = L > 0 ? v3{away.x / L, away.y / L, away.z / L} : m;
    store(normal, n);
    store(point, p - n * b);
    return b - L;
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "bike/contact_geometry.h"

namespace {

const float R = 0.8333333f; // front tyre
const float r = 0.3333333f;
const float axle_x[3] = {1, 0, 0};

// A large flat triangle at height h, wound so that its normal points up.
struct flat_ground {
    float t[9];
    explicit flat_ground(float h)
    {
        const float v[9] = {-50, h, -50, -50, h, 100, 100, h, -50};
        memcpy(t, v, sizeof v);
    }
};

void expect_vec(const float* v, float x, float y, float z, float tolerance)
{
    EXPECT_NEAR(v[0], x, tolerance);
    EXPECT_NEAR(v[1], y, tolerance);
    EXPECT_NEAR(v[2], z, tolerance);
}

TEST(TyreContact, FaceBelowTheRim)
{
    flat_ground ground(2);
    const float c[3] = {3, 2 + R + r - 0.1f, 4};
    float point[3], normal[3];
    float depth = torus_triangle_contact(point, normal, c, axle_x, R, r, ground.t);
    EXPECT_NEAR(depth, 0.1f, 1e-5f);
    expect_vec(normal, 0, 1, 0, 1e-6f);
    expect_vec(point, 3, 1.9f, 4, 1e-5f);

    float disc_point[3], disc_normal[3];
    EXPECT_EQ(disc_triangle_contact(disc_point, disc_normal, c, axle_x, R, r, ground.t), depth);
    EXPECT_EQ(memcmp(disc_point, point, sizeof point), 0);
    EXPECT_EQ(memcmp(disc_normal, normal, sizeof normal), 0);

    // Farther above than the tube's radius: a negative depth, no contact.
    const float high[3] = {3, 2 + R + r + 0.2f, 4};
    EXPECT_NEAR(torus_triangle_contact(point, normal, high, axle_x, R, r, ground.t), -0.2f, 1e-5f);
}

TEST(TyreContact, RimThroughTheFace)
{
    flat_ground ground(0);
    const float c[3] = {1, R - 0.05f, 2};
    float point[3], normal[3];
    float depth = torus_triangle_contact(point, normal, c, axle_x, R, r, ground.t);
    EXPECT_NEAR(depth, r + 0.05f, 1e-5f);
    expect_vec(normal, 0, 1, 0, 1e-6f);
    expect_vec(point, 1, -0.05f - r, 2, 1e-5f);
    EXPECT_EQ(disc_triangle_contact(point, normal, c, axle_x, R, r, ground.t), depth);
}

TEST(TyreContact, WholeCircleUnderTheFace)
{
    flat_ground ground(1);
    const float c[3] = {0, 1 - R - 0.5f, 0};
    for (auto test : {torus_triangle_contact, disc_triangle_contact}) {
        float point[3], normal[3];
        EXPECT_EQ(test(point, normal, c, axle_x, R, r, ground.t), 2 * R);
        EXPECT_EQ(normal[0], 0.0f);
        EXPECT_EQ(normal[1], 1.0f);
        EXPECT_EQ(normal[2], 0.0f);
        expect_vec(point, 0, 1 - 2 * R - 0.5f, 0, 1e-5f);
    }
    // Out of the triangle in plan: the disc test knows nothing.
    const float outside[3] = {-60, 1 - R - 0.5f, 0};
    float point[3], normal[3];
    EXPECT_EQ(disc_triangle_contact(point, normal, outside, axle_x, R, r, ground.t), 0.0f);
}

TEST(TyreContact, AxleAlongTheFaceNormal)
{
    // A wheel lying flat 0.2 above a small triangle inside its rim: only the
    // corners reach it, along the axle.
    const float t[9] = {0, 0, 0, 0, 0, 0.4f, 0.4f, 0, 0};
    const float c[3] = {0.1f, 0.2f, 0.1f};
    const float up[3] = {0, 2, 0};
    float point[3] = {9, 9, 9}, normal[3];
    EXPECT_NEAR(torus_triangle_contact(point, normal, c, up, R, r, t), r - 0.2f, 1e-6f);
    expect_vec(point, 0, 0, 0, 0);
    expect_vec(normal, 0, 2, 0, 0);
    EXPECT_EQ(disc_triangle_contact(point, normal, c, up, R, r, t), 0.0f);
}

TEST(TyreContact, RimCrossingAnEdge)
{
    // The wheel sinks 0.1 into the plane just beyond the edge from V2 to V0;
    // its rim crosses that edge.
    const float t[9] = {0, 0, 0, 0, 0, 4, 4, 0, 0};
    const float c[3] = {1, R - 0.1f, -0.3f};
    for (auto test : {torus_triangle_contact, disc_triangle_contact}) {
        float point[3], normal[3];
        EXPECT_EQ(test(point, normal, c, axle_x, R, r, t), r - 1.0f / (1 << 20));
        // Across the edge and the rim tangent there, away from the ground.
        float ty = 0.3f, tz = R - 0.1f;
        float length = std::sqrt(ty * ty + tz * tz);
        expect_vec(normal, 0, tz / length, -ty / length, 1e-5f);
        // The tyre's surface point nearest that crossing.
        float ring[3];
        const float y[3] = {1, 0, 0};
        nearest_ring_point(ring, c, axle_x, R, y);
        expect_vec(point, ring[0] - r * normal[0], ring[1] - r * normal[1], ring[2] - r * normal[2], 1e-5f);
    }
}

TEST(SphereContact, FaceAndCorner)
{
    flat_ground ground(0.5f);
    const float p[3] = {2, 0.75f, 3};
    float point[3], normal[3];
    EXPECT_NEAR(sphere_triangle_contact(point, normal, p, 1, ground.t), 0.75f, 1e-6f);
    expect_vec(normal, 0, 1, 0, 1e-6f);
    expect_vec(point, 2, -0.25f, 3, 1e-6f);

    // Nearest to the corner V0 at a distance of 0.5.
    const float t[9] = {0, 0, 0, 0, 0, 1, 1, 0, 2};
    float k = 0.5f / std::sqrt(3.0f);
    const float near_corner[3] = {-k, k, -k};
    EXPECT_NEAR(sphere_triangle_contact(point, normal, near_corner, 1, t), 0.5f, 1e-6f);
    float u = 1 / std::sqrt(3.0f);
    expect_vec(normal, -u, u, -u, 1e-6f);
    expect_vec(point, -k + u, k - u, -k + u, 1e-6f);
}

TEST(SphereContact, WhollyUnderTheFace)
{
    flat_ground ground(0);
    const float p[3] = {1, -5, 1};
    float point[3], normal[3];
    EXPECT_NEAR(sphere_triangle_contact(point, normal, p, 1, ground.t), 6.0f, 1e-5f);
    // The callers read a point and a normal for every contact: out of the face.
    expect_vec(normal, 0, 1, 0, 1e-6f);
    expect_vec(point, 1, -6, 1, 1e-5f);
}

TEST(SphereContact, CentreOnTheRim)
{
    const float t[9] = {0, 0, 0, 0, 0, 1, 1, 0, 0};
    const float p[3] = {0, 0, -0.0f};
    float point[3], normal[3];
    EXPECT_EQ(sphere_triangle_contact(point, normal, p, 0.5f, t), 0.5f);
    EXPECT_TRUE(std::isfinite(normal[0]) && std::isfinite(normal[1]) && std::isfinite(normal[2]));
}

TEST(QuarticRoot, NewtonSteps)
{
    const float x4_minus_1[5] = {-1, 0, 0, 0, 1};
    EXPECT_NEAR(refine_quartic_root(x4_minus_1, 0.9f), 1.0f, 1e-6f);
    EXPECT_EQ(refine_quartic_root(x4_minus_1, 0.0f), 0.0f);
    // From 0.1 the first step lands near 250, where |p| is far larger.
    EXPECT_EQ(refine_quartic_root(x4_minus_1, 0.1f), 0.1f);
    // At most four steps: from 3 the root is not reached yet.
    float x = refine_quartic_root(x4_minus_1, 3.0f);
    EXPECT_GT(x, 1.01f);
    EXPECT_LT(x, 3.0f);
}

TEST(RingPoint, OnAndOffTheAxle)
{
    const float c[3] = {1, 2, 3};
    float out[3];
    nearest_ring_point(out, c, axle_x, R, c);
    expect_vec(out, 1, 2 + R, 3, 1e-6f);
    const float q_on_axle[3] = {4, 2, 3};
    nearest_ring_point(out, c, axle_x, R, q_on_axle);
    expect_vec(out, 1, 2 + R, 3, 1e-6f);
    const float axle_z[3] = {0, 0, 3};
    nearest_ring_point(out, c, axle_z, R, c);
    expect_vec(out, 1 + R, 2, 3, 1e-6f);
    // Off the axle: straight out from the centre in the wheel plane.
    const float q[3] = {7, 2 - 3, 3 + 4};
    nearest_ring_point(out, c, axle_x, R, q);
    expect_vec(out, 1, 2 - 0.6f * R, 3 + 0.8f * R, 1e-6f);
}

// ---- Brute-force oracle -------------------------------------------------

struct d3 {
    double x, y, z;
};
d3 operator-(d3 a, d3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
d3 operator+(d3 a, d3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
d3 operator*(d3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dot(d3 a, d3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
d3 cross(d3 a, d3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(d3 a) { return std::sqrt(dot(a, a)); }
d3 unit(d3 a) { return a * (1 / length(a)); }
d3 load(const float* p) { return {p[0], p[1], p[2]}; }

// Barycentric coordinates of q's projection onto the triangle's plane.
void barycentric(const d3 v[3], d3 q, double* b1, double* b2)
{
    d3 e1 = v[1] - v[0], e2 = v[2] - v[0], w = q - v[0];
    double a11 = dot(e1, e1), a12 = dot(e1, e2), a22 = dot(e2, e2), r1 = dot(w, e1), r2 = dot(w, e2);
    double det = a11 * a22 - a12 * a12;
    *b1 = (r1 * a22 - r2 * a12) / det;
    *b2 = (r2 * a11 - r1 * a12) / det;
}

d3 closest_on_segment(d3 p, d3 a, d3 b)
{
    double t = dot(p - a, b - a) / dot(b - a, b - a);
    t = std::fmax(0, std::fmin(1, t));
    return a + (b - a) * t;
}

// Distance from p to the solid triangle: to its face when p projects inside,
// else to the nearest point of its three sides.
double point_triangle_distance(const d3 v[3], d3 p, bool* projects_inside = nullptr)
{
    double b1, b2;
    barycentric(v, p, &b1, &b2);
    bool inside = b1 >= 0 && b2 >= 0 && b1 + b2 <= 1;
    if (projects_inside) *projects_inside = inside;
    if (inside) return length(p - (v[0] + (v[1] - v[0]) * b1 + (v[2] - v[0]) * b2));
    double best = INFINITY;
    for (int i = 0; i < 3; i++) best = std::fmin(best, length(p - closest_on_segment(p, v[i], v[(i + 1) % 3])));
    return best;
}

// Whether q lies over the triangle seen from above (x-z only).
bool inside_from_above(const d3 v[3], d3 q)
{
    d3 flat[3] = {{v[0].x, 0, v[0].z}, {v[1].x, 0, v[1].z}, {v[2].x, 0, v[2].z}};
    bool inside;
    point_triangle_distance(flat, {q.x, 0, q.z}, &inside);
    return inside;
}

struct ring {
    d3 c, u, w; // centre and two unit directions spanning the wheel plane
    double R;
    d3 at(double angle) const { return c + u * (R * std::cos(angle)) + w * (R * std::sin(angle)); }
};

ring make_ring(const float* c, const float* a, float radius)
{
    d3 axle = unit(load(a));
    d3 helper = std::fabs(axle.y) < 0.9 ? d3{0, 1, 0} : d3{1, 0, 0};
    d3 u = unit(cross(axle, helper));
    return {load(c), u, cross(axle, u), radius};
}

// Smallest distance between the core circle and the triangle, by dense
// sampling of the circle and a finer pass around the best sample.
double ring_triangle_distance(const ring& g, const d3 v[3])
{
    const int samples = 2048;
    double best = INFINITY, best_angle = 0;
    for (int i = 0; i < samples; i++) {
        double angle = 2 * M_PI * i / samples;
        double d = point_triangle_distance(v, g.at(angle));
        if (d < best) {
            best = d;
            best_angle = angle;
        }
    }
    double step = 2 * M_PI / samples;
    for (int i = -200; i <= 200; i++) best = std::fmin(best, point_triangle_distance(v, g.at(best_angle + i * step / 100)));
    return best;
}

double signed_plane_distance(const d3 v[3], d3 q)
{
    return dot(unit(cross(v[1] - v[0], v[2] - v[0])), q - v[0]);
}

struct random_scene {
    std::mt19937 rng{20240611};
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }

    // A ground triangle like a terrain cell: a few feet across, sloping at
    // most about 35 degrees, wound with its normal up.
    void triangle(float t[9])
    {
        for (;;) {
            double sx = uniform(-0.7, 0.7), sz = uniform(-0.7, 0.7);
            for (int i = 0; i < 3; i++) {
                double x = uniform(-1.5, 1.5), z = uniform(-1.5, 1.5);
                t[3 * i] = (float)x;
                t[3 * i + 1] = (float)(sx * x + sz * z + uniform(-0.1, 0.1));
                t[3 * i + 2] = (float)z;
            }
            d3 v[3] = {load(t), load(t + 3), load(t + 6)};
            d3 n = cross(v[1] - v[0], v[2] - v[0]);
            if (n.y < 0) {
                for (int k = 0; k < 3; k++) std::swap(t[3 + k], t[6 + k]);
                n = n * -1;
            }
            // Keep triangles of a fair size and shape.
            double perimeter = length(v[1] - v[0]) + length(v[2] - v[1]) + length(v[0] - v[2]);
            if (length(n) > 0.08 * perimeter * perimeter) return;
        }
    }

    // A wheel over the ground, leant and turned at random, with an axle
    // vector of random length.
    void tyre(float c[3], float a[3], const float t[9], double low, double high)
    {
        double yaw = uniform(0, 2 * M_PI), lean = uniform(-0.6, 0.6), scale = uniform(0.5, 2);
        a[0] = (float)(std::cos(yaw) * std::cos(lean) * scale);
        a[1] = (float)(std::sin(lean) * scale);
        a[2] = (float)(std::sin(yaw) * std::cos(lean) * scale);
        d3 v[3] = {load(t), load(t + 3), load(t + 6)};
        c[0] = (float)uniform(-1.8, 1.8);
        c[2] = (float)uniform(-1.8, 1.8);
        // Height of the plane under the centre, then the wheel's reach down
        // toward it.
        d3 n = unit(cross(v[1] - v[0], v[2] - v[0]));
        double plane_y = v[0].y - (n.x * (c[0] - v[0].x) + n.z * (c[2] - v[0].z)) / n.y;
        c[1] = (float)(plane_y + R + uniform(low, high));
    }
};

TEST(ContactOracle, TorusAgainstDenseSampling)
{
    random_scene scene;
    int face_cases = 0, search_cases = 0, search_exact = 0, through_cases = 0, deep_cases = 0;
    for (int trial = 0; trial < 2000; trial++) {
        float t[9], c[3], a[3];
        scene.triangle(t);
        scene.tyre(c, a, t, -2.3 * R, 0.5);
        d3 v[3] = {load(t), load(t + 3), load(t + 6)};
        ring g = make_ring(c, a, R);

        // Where the circle stands against the face plane.
        double lowest = INFINITY, highest = -INFINITY, lowest_angle = 0;
        for (int i = 0; i < 720; i++) {
            double d = signed_plane_distance(v, g.at(i * M_PI / 360));
            if (d < lowest) {
                lowest = d;
                lowest_angle = i * M_PI / 360;
            }
            highest = std::fmax(highest, d);
        }
        bool lowest_inside, centre_inside;
        point_triangle_distance(v, g.at(lowest_angle), &lowest_inside);
        point_triangle_distance(v, g.c, &centre_inside);
        double centre_height = signed_plane_distance(v, g.c);

        float point[3], normal[3], disc_point[3], disc_normal[3];
        float depth = torus_triangle_contact(point, normal, c, a, R, r, t);
        float disc = disc_triangle_contact(disc_point, disc_normal, c, a, R, r, t);
        SCOPED_TRACE(::testing::Message() << "trial " << trial);
        ASSERT_TRUE(std::isfinite(depth));

        // The cheaper test either agrees exactly or knows nothing.
        if (disc != 0) {
            EXPECT_EQ(disc, depth);
            EXPECT_EQ(memcmp(disc_point, point, sizeof point), 0);
            EXPECT_EQ(memcmp(disc_normal, normal, sizeof normal), 0);
        }

        if (lowest > 0.01) {
            // Clear of the plane: the depth is the tube radius less the gap
            // between the circle and the triangle. Corners inside the
            // wheel's disc are measured to the solid disc (spokes and hub):
            // leave those out.
            bool corner_in_disc = false;
            d3 axle = unit(load(a));
            for (const d3& q : v) {
                d3 rel = q - g.c;
                if (length(rel - axle * dot(rel, axle)) < R) corner_in_disc = true;
            }
            if (corner_in_disc) continue;
            double gap = ring_triangle_distance(g, v);
            if (gap > 3 * r) continue;
            if (lowest_inside) {
                face_cases++;
                EXPECT_NEAR(depth, r - gap, 1e-4);
                EXPECT_EQ(disc, depth);
                EXPECT_NEAR(length(load(normal)), 1, 1e-5);
                continue;
            }
            // The search measures a real point of the triangle's rim against
            // the circle, so it is never deeper than the truth; four Newton
            // steps from its two guesses fall short of the nearest point
            // only where an edge runs almost along the circle.
            search_cases++;
            EXPECT_LE(depth, r - gap + 1e-4);
            EXPECT_GT(depth, r - gap - 0.03);
            if (std::fabs(depth - (r - gap)) < 1e-3) search_exact++;
            if (r - depth > 1.0 / (1 << 20)) {
                EXPECT_LT(point_triangle_distance(v, load(point)), 1e-5);
                float ring_point[3];
                nearest_ring_point(ring_point, c, a, R, point);
                EXPECT_NEAR(length(load(ring_point) - load(point)), r - depth, 1e-5);
            }
        } else if (highest < -0.01) {
            if (!inside_from_above(v, g.c)) continue;
            deep_cases++;
            EXPECT_EQ(depth, 2 * R);
            EXPECT_EQ(disc, 2 * R);
            EXPECT_EQ(normal[1], 1.0f);
        } else if (lowest < -0.01 && highest > 0.01 && centre_height > 0 && centre_inside && lowest_inside) {
            // The rim reaches through the face: the tube radius plus how far
            // the circle sinks under the plane.
            through_cases++;
            EXPECT_NEAR(depth, r - lowest, 1e-4);
            EXPECT_EQ(disc, depth);
            EXPECT_NEAR(length(load(normal)), 1, 1e-5);
        }
    }
    // The random poses must reach every case, and the search must find the
    // nearest point to 1e-3 in the great majority of them.
    EXPECT_GT(face_cases, 25);
    EXPECT_GT(search_cases, 100);
    EXPECT_GT(search_exact, search_cases * 85 / 100);
    EXPECT_GT(through_cases, 25);
    EXPECT_GT(deep_cases, 15);
}

TEST(ContactOracle, SphereAgainstDenseSampling)
{
    random_scene scene;
    int face_cases = 0, feature_cases = 0, nearest_feature = 0;
    for (int trial = 0; trial < 2000; trial++) {
        float t[9], p[3];
        scene.triangle(t);
        d3 v[3] = {load(t), load(t + 3), load(t + 6)};
        float b = (float)scene.uniform(0.2, 1.0);
        p[0] = (float)scene.uniform(-2.5, 2.5);
        p[2] = (float)scene.uniform(-2.5, 2.5);
        d3 n = unit(cross(v[1] - v[0], v[2] - v[0]));
        double plane_y = v[0].y - (n.x * (p[0] - v[0].x) + n.z * (p[2] - v[0].z)) / n.y;
        p[1] = (float)(plane_y + scene.uniform(0.02, 1.5));

        float point[3], normal[3];
        float depth = sphere_triangle_contact(point, normal, p, b, t);
        SCOPED_TRACE(::testing::Message() << "trial " << trial);
        bool inside;
        double distance = point_triangle_distance(v, load(p), &inside);
        EXPECT_NEAR(length(load(normal)), 1, 1e-5);
        if (inside) {
            face_cases++;
            EXPECT_NEAR(depth, b - distance, 1e-4);
            continue;
        }
        // Off the face the test may take an edge that is not the nearest,
        // but never one nearer than the nearest, and the feature it found
        // is on the triangle's rim.
        feature_cases++;
        EXPECT_LE(depth, b - distance + 1e-4);
        d3 feature = load(p) - load(normal) * (b - depth); // depth = b - distance to it
        EXPECT_LT(point_triangle_distance(v, feature), 1e-4);
        if (std::fabs(depth - (b - distance)) < 1e-4) nearest_feature++;
    }
    EXPECT_GT(face_cases, 100);
    EXPECT_GT(feature_cases, 200);
    EXPECT_GT(nearest_feature, feature_cases / 2);
}

TEST(ContactOracle, RingPointIsTheNearest)
{
    random_scene scene;
    for (int trial = 0; trial < 300; trial++) {
        float c[3], a[3], q[3];
        for (int k = 0; k < 3; k++) {
            c[k] = (float)scene.uniform(-3, 3);
            a[k] = (float)scene.uniform(-1, 1);
            q[k] = (float)scene.uniform(-3, 3);
        }
        float out[3];
        nearest_ring_point(out, c, a, R, q);
        ring g = make_ring(c, a, R);
        double best = INFINITY;
        for (int i = 0; i < 4096; i++) best = std::fmin(best, length(load(q) - g.at(2 * M_PI * i / 4096)));
        EXPECT_NEAR(length(load(q) - load(out)), best, 1e-4) << trial;
        EXPECT_NEAR(length(load(out) - load(c)), R, 1e-5) << trial;
    }
}

} // namespace

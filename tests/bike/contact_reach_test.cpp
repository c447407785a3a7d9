// The reach tests against the full contact tests they stand in front of:
// whatever they reject, the full test must find no contact in, over many
// tyre poses and triangles around them (buried tyres, steep and tilted
// faces, lying wheels), and they must reject what is plainly out of reach.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "bike/contact_geometry.h"
#include "bike/contact_reach.h"

namespace {

// A triangle with its corners in a box around `around`, wound face up
// (every ground triangle is).
void random_triangle(std::mt19937& rng, const float around[3], float spread, float t[9])
{
    std::uniform_real_distribution<float> d(-spread, spread);
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < 3; k++) t[3 * i + k] = around[k] + d(rng);
    const float e1[3] = {t[3] - t[0], t[4] - t[1], t[5] - t[2]};
    const float e2[3] = {t[6] - t[0], t[7] - t[1], t[8] - t[2]};
    if (e1[2] * e2[0] - e1[0] * e2[2] < 0)
        for (int k = 0; k < 3; k++) std::swap(t[3 + k], t[6 + k]);
}

struct tyre_case {
    const char* what;
    float c[3];
    float spread; // how far the corners lie from the centre
    bool tilt;    // any axle, else a level one
};

// The three cases the edge-search tests share: a tyre close to its ground.
const tyre_case near_tyre_cases[] = {
    {"near ground", {700.5f, 12.3f, 1300.25f}, 1.6f, false},
    {"any pose, near", {3.f, 1.f, -2.f}, 1.6f, true},
    {"triangle close round the tyre", {1.f, 0.f, 1.f}, 0.9f, true},
};

const float R = 0.75f, r = 0.25f;

// One random pose of a case: the axle a, a triangle t around the tyre, and
// the tyre's reach.
struct tyre_pose {
    float a[3];
    float t[9];
    tyre_reach reach;
};

tyre_pose random_tyre_pose(std::mt19937& rng, const tyre_case& tc)
{
    std::uniform_real_distribution<float> unit(-1, 1);
    tyre_pose pose;
    pose.a[0] = unit(rng);
    pose.a[1] = tc.tilt ? unit(rng) : 0.f;
    pose.a[2] = unit(rng);
    if (pose.a[0] * pose.a[0] + pose.a[1] * pose.a[1] + pose.a[2] * pose.a[2] < 1e-4f) pose.a[0] = 1;
    random_triangle(rng, tc.c, tc.spread, pose.t);
    tyre_reach_of(&pose.reach, tc.c, pose.a, R, r);
    return pose;
}

TEST(ContactReach, TyreRejectsOnlyWhatTheFullTestsFindNoContactIn)
{
    const tyre_case cases[] = {
        {"near ground", {700.5f, 12.3f, 1300.25f}, 1.6f, false},
        {"any pose, near", {3.f, 1.f, -2.f}, 1.6f, true},
        {"any pose, far", {-40.f, 5.f, 90.f}, 3.0f, true},
        {"triangle close round the tyre", {1.f, 0.f, 1.f}, 0.9f, true},
    };
    std::mt19937 rng(30);
    for (const tyre_case& tc : cases) {
        int rejected = 0, touching = 0;
        for (int k = 0; k < 20000; k++) {
            const tyre_pose pose = random_tyre_pose(rng, tc);
            const float *a = pose.a, *t = pose.t;
            const tyre_reach& reach = pose.reach;
            float p[3], n[3];
            const float full = torus_triangle_contact(p, n, tc.c, a, R, r, t);
            const float disc = disc_triangle_contact(p, n, tc.c, a, R, r, t);
            touching += full > 0;
            if (!tyre_misses_triangle(&reach, t)) continue;
            rejected++;
            ASSERT_LE(full, 0.0f) << tc.what << " case " << k;
            ASSERT_LE(disc, 0.0f) << tc.what << " case " << k;
        }
        // Both kinds occur, so the check above means something.
        EXPECT_GT(rejected, 200) << tc.what;
        EXPECT_GT(touching, 100) << tc.what;
    }
}

// The bound that lets the tyre search skip the edge search of a triangle:
// whenever it says the search's depth is below a value, it is, down to the
// search's own depth for that triangle, which it must never call below
// itself; and the bound does cut searches that a deeper contact makes moot.
TEST(ContactReach, EdgeSearchBoundNeverUndercutsTheSearch)
{
    std::mt19937 rng(32);
    for (const tyre_case& tc : near_tyre_cases) {
        int searched = 0, cut = 0;
        for (int k = 0; k < 20000; k++) {
            const tyre_pose pose = random_tyre_pose(rng, tc);
            const float *a = pose.a, *t = pose.t;
            const tyre_reach& reach = pose.reach;
            float p[3], n[3], face_depth;
            if (torus_triangle_face_contact(p, n, &face_depth, tc.c, a, R, r, t)) continue;
            const float edge = torus_triangle_edge_contact(p, n, tc.c, a, R, r, t);
            ASSERT_EQ(edge, torus_triangle_contact(p, n, tc.c, a, R, r, t)) << tc.what << " case " << k;
            searched++;
            ASSERT_FALSE(tyre_edge_search_below(&reach, t, edge)) << tc.what << " case " << k;
            // A contact a tenth of the tube deeper than this one.
            cut += tyre_edge_search_below(&reach, t, std::fmax(edge, 0.0f) + 0.1f * r);
        }
        EXPECT_GT(searched, 1000) << tc.what;
        EXPECT_GT(cut, searched / 10) << tc.what;
    }
}

// The distance from p to the solid disc of radius R about c, perpendicular
// to the axle a, in double precision.
double disc_distance(const float p[3], const float c[3], const float a[3], float R)
{
    const double al = std::sqrt((double)a[0] * a[0] + (double)a[1] * a[1] + (double)a[2] * a[2]);
    double q[3], along = 0;
    for (int k = 0; k < 3; k++) {
        q[k] = (double)p[k] - c[k];
        along += q[k] * a[k] / al;
    }
    double rho = 0;
    for (int k = 0; k < 3; k++) rho += (q[k] - along * a[k] / al) * (q[k] - along * a[k] / al);
    const double outward = std::fmax(std::sqrt(rho) - R, 0.0);
    return std::sqrt(along * along + outward * outward);
}

// The edge floors lie under every point of their edges, and the search told
// them gives the search's answer bit for bit while skipping edges that a
// nearer one settles.
TEST(ContactReach, EdgeFloorsKeepTheEdgeSearchAnswer)
{
    std::mt19937 rng(34);
    for (const tyre_case& tc : near_tyre_cases) {
        int searched = 0, skippable = 0;
        for (int k = 0; k < 20000; k++) {
            const tyre_pose pose = random_tyre_pose(rng, tc);
            const float *a = pose.a, *t = pose.t;
            const tyre_reach& reach = pose.reach;
            float p[3], n[3], face_depth;
            if (torus_triangle_face_contact(p, n, &face_depth, tc.c, a, R, r, t)) continue;
            searched++;
            float floors[3];
            tyre_edge_floors(&reach, t, floors);
            for (int i = 0; i < 3; i++) {
                const float* u = t + 3 * i;
                const float* w = t + 3 * ((i + 1) % 3);
                double nearest = INFINITY;
                for (int s = 0; s <= 64; s++) {
                    const float f = s / 64.0f, q[3] = {u[0] + f * (w[0] - u[0]), u[1] + f * (w[1] - u[1]),
                                                       u[2] + f * (w[2] - u[2])};
                    nearest = std::fmin(nearest, disc_distance(q, tc.c, a, R));
                }
                ASSERT_LE(floors[i], nearest) << tc.what << " case " << k << " edge " << i;
            }
            float p_full[3], n_full[3], p_within[3], n_within[3];
            const float full = torus_triangle_edge_contact(p_full, n_full, tc.c, a, R, r, t);
            const float within = torus_triangle_edge_contact_within(p_within, n_within, tc.c, a, R, r, t, floors);
            ASSERT_EQ(0, memcmp(&full, &within, sizeof full)) << tc.what << " case " << k;
            ASSERT_EQ(0, memcmp(p_full, p_within, sizeof p_full)) << tc.what << " case " << k;
            ASSERT_EQ(0, memcmp(n_full, n_within, sizeof n_full)) << tc.what << " case " << k;
            ASSERT_EQ(tyre_edge_search_below(&reach, t, full), tyre_edge_floors_below(&reach, floors, full));
            // An edge whose floor lies past the nearest distance is skipped.
            skippable += std::fmax(floors[0], std::fmax(floors[1], floors[2])) > r - full + 0.01f;
        }
        EXPECT_GT(searched, 1000) << tc.what;
        EXPECT_GT(skippable, searched / 4) << tc.what;
    }
}

TEST(ContactReach, BuriedTyreIsNeverRejected)
{
    // The wheel centre two feet under a wide face, and a lying wheel under
    // it: the full test reports the tyre inside the ground.
    const float face[9] = {-10, 2, -10, -10, 2.5f, 10, 10, 2, 0};
    const float c[3] = {0, 0, 0};
    const float axles[2][3] = {{1, 0, 0}, {0, 1, 0}};
    for (const float* a : axles) {
        float p[3], n[3];
        ASSERT_GT(torus_triangle_contact(p, n, c, a, 0.75f, 0.25f, face), 0.0f);
        tyre_reach reach;
        tyre_reach_of(&reach, c, a, 0.75f, 0.25f);
        EXPECT_FALSE(tyre_misses_triangle(&reach, face));
        EXPECT_FALSE(tyre_above(&reach, 2.5f));
    }
}

TEST(ContactReach, PlainlyOutOfReach)
{
    // A level wheel rolling along Z, its tyre 0.05 ft into flat ground at
    // height 0.
    const float c[3] = {10, 0.95f, 10}, a[3] = {1, 0, 0};
    tyre_reach reach;
    tyre_reach_of(&reach, c, a, 0.75f, 0.25f);
    const float beside[9] = {10.5f, 0, 9, 10.5f, 0, 11, 11.5f, 0, 10};  // past the tyre's side
    const float under[9] = {9, 0, 9, 9, 0, 11, 11, 0, 10};           // the patch it stands on
    const float ahead[9] = {9, 0, 11.5f, 9, 0, 13, 11, 0, 12};        // ahead, beyond its box
    EXPECT_TRUE(tyre_misses_triangle(&reach, beside));
    EXPECT_FALSE(tyre_misses_triangle(&reach, under));
    EXPECT_TRUE(tyre_misses_triangle(&reach, ahead));
    EXPECT_TRUE(tyre_above(&reach, -0.1f));
    EXPECT_FALSE(tyre_above(&reach, 0.0f));
}

TEST(ContactReach, NotANumberRejectsNothing)
{
    const float c[3] = {NAN, 1, 0}, a[3] = {1, 0, 0};
    const float t[9] = {-1, 0, -1, -1, 0, 1, 1, 0, 0};
    tyre_reach reach;
    tyre_reach_of(&reach, c, a, 0.75f, 0.25f);
    EXPECT_FALSE(tyre_misses_triangle(&reach, t));
    EXPECT_FALSE(tyre_above(&reach, 0));
    EXPECT_FALSE(sphere_misses_triangle(c, 0.5f, t));
}

TEST(ContactReach, SphereRejectsOnlyWhatTheFullTestFindsNoContactIn)
{
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> radius(0.05f, 1.0f);
    const float centres[2][3] = {{0.5f, 0.2f, -0.5f}, {812.f, 30.f, 95.f}};
    for (const float* p : centres) {
        int rejected = 0, touching = 0;
        for (int k = 0; k < 20000; k++) {
            const float b = radius(rng);
            float t[9];
            random_triangle(rng, p, 1.5f, t);
            float q[3], n[3];
            const float full = sphere_triangle_contact(q, n, p, b, t);
            touching += full > 0;
            if (!sphere_misses_triangle(p, b, t)) continue;
            rejected++;
            ASSERT_LE(full, 0.0f) << "case " << k;
        }
        EXPECT_GT(rejected, 1000);
        EXPECT_GT(touching, 100);
    }
    // A sphere deep under a face is in contact; one clear above it is not.
    const float face[9] = {-5, 0, -5, -5, 0, 5, 5, 0, 0};
    const float deep[3] = {0, -3, 0}, clear[3] = {0, 0.6f, 0};
    EXPECT_FALSE(sphere_misses_triangle(deep, 0.5f, face));
    EXPECT_TRUE(sphere_misses_triangle(clear, 0.5f, face));
}

} // namespace

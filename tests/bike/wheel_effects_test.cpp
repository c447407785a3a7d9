// What the tyres do to the track: roost counts and spreads from a seeded
// generator, splash on both sides, the guards against bad numbers,
// treadmark restarts after the air, and the erosion feed with the position
// log.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bike/rider_services.h"
#include "bike/wheel_effects.h"
#include "core/random.h"
#include "render/render_options.h"
#include "tests/bike/ground_world.h"
#include "tests/bike/race_world.h"

namespace {

const float pi = 3.14159265358979323846f;

float flat(int32_t, int32_t)
{
    return 0;
}

struct thrown {
    float position[3];
    float velocity[3];
    const roost_type* type;
};
std::vector<thrown> particles;

int catch_particle(const float position[3], const float velocity[3], const roost_type* type)
{
    thrown t;
    memcpy(t.position, position, sizeof t.position);
    memcpy(t.velocity, velocity, sizeof t.velocity);
    t.type = type;
    particles.push_back(t);
    return 1;
}

// One rider standing on a flat field whose one tile kind has the roost
// types a test sets; its contacts are the test's (the dynamics' flag set).
struct roost_fixture {
    race_world world;
    ground_world ground{flat, 4, 4};
    rider_slot* slot = world.build_rider(0, 30, 0, 30);
    render_options_record saved_options = render_options;

    roost_fixture()
    {
        particles.clear();
        rider_services.spawn_roost_particle = catch_particle;
        slot->contacts_external = 1;
        mt_seed(1234);
        for (wheel_contact* wc : {&slot->front_contact, &slot->rear_contact}) {
            const dReal* c = dBodyGetPosition(wc->wheel);
            wc->point[0] = (float)c[0];
            wc->point[1] = (float)c[1] - wc->major_radius - wc->minor_radius;
            wc->point[2] = (float)c[2];
            wc->normal[0] = wc->normal[2] = 0;
            wc->normal[1] = 1;
            wc->depth = 0.1f;
        }
    }
    ~roost_fixture()
    {
        rider_services.spawn_roost_particle = nullptr;
        render_options = saved_options;
        particles.clear();
    }

    roost_type& type(int index) { return ground.t->tiles.roost[0][index]; }
    roost_type& dirt(float count)
    {
        roost_type& r = type(0);
        r.mode = 1;
        r.count = count;
        r.slip_threshold = 1;
        r.slow_angle = 0.1f;
        r.fast_angle = 1.0f;
        r.slow_speed = 10;
        r.fast_speed = 50;
        r.vscale = 1;
        r.randomize = 0;
        return r;
    }
    // Wheels moving forward (-Z) at 10 ft/s with the tyres slipping
    // backward (spinning) or forward (skidding), turning at `spin`.
    void set_motion(bool spinning, float spin = -60)
    {
        for (wheel_contact* wc : {&slot->front_contact, &slot->rear_contact}) {
            dBodySetLinearVel(wc->wheel, 0, 0, -10);
            dBodySetAngularVel(wc->wheel, spin, 0, 0);
            wc->point_velocity[0] = wc->point_velocity[1] = 0;
            wc->point_velocity[2] = spinning ? 5 : -5;
        }
    }
};

TEST(Roost, DensitySetsHowManyEachTypeThrows)
{
    struct {
        int density;
        float count;
        int least, most;
        double share_of_most; // of tics with the most
    } cases[] = {
        {250, 5, 2, 3, 0.5},  // two, and a third in half the tics
        {1000, 5, 5, 5, 1},   // limited by the type's count
        {1000, 0.5f, 0, 1, 0.5},
        {0, 5, 0, 0, 1},
    };
    for (const auto& c : cases) {
        roost_fixture f;
        render_options.roost_density = c.density;
        f.dirt(c.count);
        f.set_motion(true);
        const int tics = 2000;
        int at_most = 0;
        for (int tic = 0; tic < tics; tic++) {
            particles.clear();
            spawn_roost(f.slot);
            // Each wheel throws on its own: count the rear wheel's.
            float front_z = f.slot->front_contact.point[2], rear_z = f.slot->rear_contact.point[2];
            int per_wheel = 0;
            for (const thrown& t : particles)
                per_wheel += std::fabs(t.position[2] - rear_z) < std::fabs(t.position[2] - front_z);
            ASSERT_GE(per_wheel, c.least) << "density " << c.density;
            ASSERT_LE(per_wheel, c.most) << "density " << c.density;
            at_most += per_wheel == c.most;
        }
        EXPECT_NEAR((double)at_most / tics, c.share_of_most, 0.05) << "density " << c.density;
    }
}

TEST(Roost, NoDensityDrawsOneRandomValueAndNothingElse)
{
    roost_fixture f;
    render_options.roost_density = 0;
    f.dirt(5);
    f.set_motion(true);
    mt_seed(99);
    mt_rand();
    uint32_t second = mt_rand();
    mt_seed(99);
    spawn_roost(f.slot);
    EXPECT_EQ(mt_rand(), second);
    EXPECT_TRUE(particles.empty());
}

// The largest angle about the axle between the contact point and a thrown
// particle, seen from the wheel centre, over many single throws.
float widest_throw(roost_fixture& f, const wheel_contact* wc, float limit)
{
    const dReal* c = dBodyGetPosition(wc->wheel);
    float widest = 0;
    for (int tic = 0; tic < 400; tic++) {
        particles.clear();
        roost_for_wheel(wc, 1, limit);
        for (const thrown& t : particles) {
            float a[3] = {wc->point[0] - (float)c[0], wc->point[1] - (float)c[1], wc->point[2] - (float)c[2]};
            float b[3] = {t.position[0] - (float)c[0], t.position[1] - (float)c[1], t.position[2] - (float)c[2]};
            float cosine = (a[1] * b[1] + a[2] * b[2]) / std::sqrt((a[1] * a[1] + a[2] * a[2]) * (b[1] * b[1] + b[2] * b[2]));
            float angle = std::acos(std::fmin(1.0f, cosine));
            widest = std::fmax(widest, angle);
            EXPECT_GE(t.position[2], wc->point[2] - 1e-4f) << "behind the contact point";
        }
    }
    (void)f;
    return widest;
}

TEST(Roost, SpreadFollowsSpinAndTheWheelsLimit)
{
    roost_fixture f;
    f.dirt(1);
    f.set_motion(false);
    EXPECT_LE(widest_throw(f, &f.slot->rear_contact, 2 * pi), pi / 64 + 1e-4f) << "rolling";
    EXPECT_GT(widest_throw(f, &f.slot->rear_contact, 2 * pi), pi / 64 * 0.8f);
    f.set_motion(true);
    float rear = widest_throw(f, &f.slot->rear_contact, 2 * pi);
    EXPECT_LE(rear, 1.0f + 1e-4f);
    EXPECT_GT(rear, 0.9f) << "full spin throws over the fast angle";
    float front = widest_throw(f, &f.slot->front_contact, pi / 8);
    EXPECT_LE(front, pi / 8 + 1e-4f);
    EXPECT_GT(front, pi / 8 * 0.9f);
}

TEST(Roost, DirtNeedsTheSlipThreshold)
{
    roost_fixture f;
    f.dirt(1).slip_threshold = 6;
    f.set_motion(true); // 5 ft/s of slip
    roost_for_wheel(&f.slot->rear_contact, 1, 2 * pi);
    EXPECT_TRUE(particles.empty());
    f.type(0).slip_threshold = 4;
    roost_for_wheel(&f.slot->rear_contact, 1, 2 * pi);
    EXPECT_EQ(particles.size(), 1u);
}

TEST(Roost, SplashGoesToBothSidesWhateverTheSlip)
{
    roost_fixture f;
    roost_type& splash = f.type(0);
    splash.mode = 2;
    splash.count = 2;
    splash.vscale = 1;
    f.set_motion(false);
    f.slot->rear_contact.point_velocity[2] = 0;
    for (int tic = 0; tic < 4; tic++) {
        race.current_tic = tic;
        particles.clear();
        roost_for_wheel(&f.slot->rear_contact, 10, 2 * pi);
        ASSERT_EQ(particles.size(), 2u);
        // Travelling toward -Z with the ground's normal up: one to each side.
        EXPECT_LT(particles[0].velocity[0] * particles[1].velocity[0], 0) << "tic " << tic;
        EXPECT_EQ(particles[0].velocity[0] < 0, tic % 2 == 0) << "tic " << tic;
        for (const thrown& t : particles) EXPECT_GE(t.velocity[1], 0);
    }
}

TEST(Roost, AStillWheelOrBadNumbersNeverGiveABadParticle)
{
    roost_fixture f;
    roost_type& splash = f.type(0);
    splash.mode = 2;
    splash.count = 3;
    splash.vscale = 1;
    splash.randomize = 0.5f;
    dBodySetLinearVel(f.slot->rear_contact.wheel, 0, 0, 0);
    roost_for_wheel(&f.slot->rear_contact, 3, 2 * pi);
    ASSERT_EQ(particles.size(), 3u);
    for (const thrown& t : particles)
        for (int k = 0; k < 3; k++) EXPECT_TRUE(std::isfinite(t.velocity[k]));

    // Equal slow and fast speeds: a step, not a division by zero.
    roost_type& d = f.dirt(1);
    d.slow_speed = d.fast_speed = 20;
    EXPECT_FLOAT_EQ(roost_spread(&d, 399, 2 * pi), d.slow_angle);
    EXPECT_FLOAT_EQ(roost_spread(&d, 401, 2 * pi), d.fast_angle);

    // A wheel spinning at a non-finite rate throws nothing.
    particles.clear();
    f.set_motion(true, NAN);
    roost_for_wheel(&f.slot->rear_contact, 1, 2 * pi);
    EXPECT_TRUE(particles.empty());
}

TEST(Roost, AnAirborneWheelThrowsNothing)
{
    roost_fixture f;
    f.dirt(5);
    f.set_motion(true);
    f.slot->rear_contact.depth = 0;
    roost_for_wheel(&f.slot->rear_contact, 5, 2 * pi);
    EXPECT_TRUE(particles.empty());
}

TEST(Treadmarks, AMarkRestartsAtTheFirstContactAfterTheAir)
{
    roost_fixture f;
    f.set_motion(false);
    float* rear = f.slot->treadmark_state[1];
    rear[0] = 5;
    rear[1] = 0;
    rear[2] = 6;
    f.slot->rear_contact.depth = 0;
    update_treadmarks(f.slot);
    EXPECT_EQ(rear[1], 1) << "airborne: the next contact starts a new mark";
    EXPECT_EQ(rear[0], 5);
    f.slot->rear_contact.depth = 0.1f;
    update_treadmarks(f.slot);
    EXPECT_EQ(rear[0], f.slot->rear_contact.point[0]);
    EXPECT_EQ(rear[1], 0);
    EXPECT_EQ(rear[2], f.slot->rear_contact.point[2]);
    // Rolling on from there: the store lays marks from that point (this
    // ground has no treadmark types, so the point stays).
    update_treadmarks(f.slot);
    EXPECT_EQ(rear[1], 0);
    EXPECT_EQ(rear[0], f.slot->rear_contact.point[0]);
}

struct log_entry {
    float x, y, z;
    std::string text;
};
std::vector<log_entry> log_entries;
float log_distance = 0;

float distance_to_log(float, float, float)
{
    return log_distance;
}

void append_log(float x, float y, float z, const char* text)
{
    log_entries.push_back({x, y, z, text});
}

TEST(ErosionFeed, LogsAPointOnlyPastTheSpacing)
{
    roost_fixture f;
    rider_services.distance_to_last_log_point = distance_to_log;
    rider_services.append_log_point = append_log;
    position_log = {1, 10};
    log_entries.clear();
    f.set_motion(false);
    for (float distance : {5.0f, 12.0f}) {
        log_distance = distance;
        rider_feed_erosion(f.slot);
    }
    ASSERT_EQ(log_entries.size(), 1u);
    const std::string& text = log_entries[0].text;
    size_t front = text.find("front:\n"), rear = text.find("rear:\n");
    ASSERT_NE(front, std::string::npos);
    ASSERT_NE(rear, std::string::npos);
    EXPECT_LT(front, rear);
    EXPECT_NE(text.find("speed="), std::string::npos);
    EXPECT_FLOAT_EQ(log_entries[0].x, (float)dBodyGetPosition(f.slot->bodies[BODY_FRAME])[0]);
    // Logging off: nothing, however far.
    position_log.flags = 0;
    log_distance = 100;
    rider_feed_erosion(f.slot);
    EXPECT_EQ(log_entries.size(), 1u);
    rider_services.distance_to_last_log_point = nullptr;
    rider_services.append_log_point = nullptr;
    position_log = {0, 0};
}

} // namespace

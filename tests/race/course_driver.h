// A test driver for the stock courses: steers toward the course ahead of the
// nearest sample at a steady pace, gently over the rollers. The course is a
// list of points a foot apart: the stock track's centreline or the practice
// field's loop.
#pragma once
#include <algorithm>
#include <cmath>
#include <vector>

#include "bike/body_pose.h"
#include "bike/race_shared.h"
#include "bike/rider_controls.h"
#include "bike/rider_slot.h"
#include "tests/bike/driving_harness.h"
#include "tools/stock_track.h"
#include "tools/stock_track_extras.h"

struct course_point {
    double x, z;
    bool slow; // the rollers
};

// The stock track's centreline, one point per sample.
inline std::vector<course_point> stock_course(const stock_track::centreline& line)
{
    std::vector<course_point> course;
    for (size_t k = 0; k < line.at.size(); k++)
        course.push_back(
            {line.at[k].x, line.at[k].z, stock_track::role_of(line.segment[k]) == stock_track::rhythm_section});
    return course;
}

// The practice field's loop in the riding direction, from a quarter loop
// before gate 0.
inline std::vector<course_point> field_course()
{
    using namespace stock_track::field;
    const double pi = 3.14159265358979323846;
    std::vector<course_point> course;
    const int samples = (int)(2 * pi * loop_radius);
    for (int k = 0; k < samples; k++) {
        const double a = -pi / 2 + 2 * pi * k / samples;
        course.push_back({centre_x + loop_radius * std::cos(a), centre_z + loop_radius * std::sin(a), false});
    }
    return course;
}

// Steers toward the course ahead of the nearest sample, at a steady pace: a
// fixed input cannot follow a closed course.
struct course_driver {
    // The driver's pace (ft/s), its pace over the rollers, how far ahead
    // along the course it aims (ft), how much lean it asks per radian of
    // heading error, the most lean it asks, and how hard it steers toward
    // that lean.
    static constexpr double pace = 25, rhythm_pace = 14, look_ahead = 50;
    static constexpr double lean_gain = 0.6, most_lean = 0.45, steer_gain = 0.8;

    std::vector<course_point> course;
    int sample = 0;

    // Starts from the sample nearest the bike, wherever it stands.
    void start_near(const rider_slot* slot)
    {
        const dReal* p = dBodyGetPosition(slot->bodies[BODY_FRAME]);
        double best_d = 1e30;
        for (int s = 0; s < (int)course.size(); s++) {
            double dx = course[s].x - p[0], dz = course[s].z - p[2];
            if (dx * dx + dz * dz < best_d) {
                best_d = dx * dx + dz * dz;
                sample = s;
            }
        }
    }

    void drive(rider_slot* slot, int tic)
    {
        const dReal* p = dBodyGetPosition(slot->bodies[BODY_FRAME]);
        const int count = (int)course.size();
        // The nearest sample a little way around from the last one.
        int best = sample;
        double best_d = 1e30;
        for (int k = -10; k <= 40; k++) {
            int s = (sample + k + count) % count;
            double dx = course[s].x - p[0], dz = course[s].z - p[2];
            if (dx * dx + dz * dz < best_d) {
                best_d = dx * dx + dz * dz;
                best = s;
            }
        }
        sample = best;
        const course_point& target = course[(sample + (int)look_ahead) % count];
        const dReal* r = dBodyGetRotation(slot->bodies[BODY_FRAME]);
        double fx = -r[2], fz = -r[10];
        double dx = target.x - p[0], dz = target.z - p[2];
        double lateral = -fz * dx + fx * dz, ahead = fx * dx + fz * dz;
        double error = std::atan2(lateral, ahead);
        rider_set_clutch(slot, 1);
        rider_set_auto_shift(slot, 1);
        rider_set_auto_dab(slot, 1);
        rider_set_auto_align(slot, 1);
        bool go = tic >= race.gate_drop_tic;
        // Gently over the rollers, steadily everywhere else.
        double wanted = course[(sample + 30) % count].slow ? rhythm_pace : pace;
        rider_set_throttle(slot, go && rider_speed(slot) < wanted ? 1.0f : 0.1f);
        // Steering leans the bike into the turn: aim for a lean that grows
        // with the heading error and steer toward it.
        double lean = body_lean_angle(slot->bodies[BODY_FRAME]);
        double wanted_lean = std::clamp(-lean_gain * error, -most_lean, most_lean);
        rider_set_steering(slot, (float)std::clamp(steer_gain * (lean - wanted_lean), -0.3, 0.3));
    }
};

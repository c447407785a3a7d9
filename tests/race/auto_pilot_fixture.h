// A robot (or a human rider) on a straight course of four gates 100 ft apart
// along +X, with the line library of its eight segments: a frame body, front
// and rear wheel bodies, its line buffer and recording buffers, and helpers
// that put lines into the library. The frame faces -Z unless turned.
#pragma once
#include <cmath>
#include <vector>

#include <cstring>

#include "core/alloc.h"
#include "core/array.h"
#include "race/auto_pilot.h"
#include "race/line_library.h"
#include "tests/race/race_fixture.h"

struct auto_pilot_fixture : race_fixture {
    rider_slot* slot;

    explicit auto_pilot_fixture(int personality = 1)
    {
        straight_course(4);
        slot = add_slot(0);
        slot->bodies[BODY_REAR_WHEEL] = dBodyCreate(world);
        array_init(&slot->line_points, sizeof(line_point), 16);
        array_init(&slot->learning_buffers[0], sizeof(line_point), 16);
        array_init(&slot->learning_buffers[1], sizeof(line_point), 16);
        slot->personality = personality;
        slot->lean_limited_tic = -1000000;
        slot->total_mass = 10;
        race_status.five_seconds = 640;
    }
    ~auto_pilot_fixture()
    {
        array_free(&slot->line_points);
        array_free(&slot->learning_buffers[0]);
        array_free(&slot->learning_buffers[1]);
        free_line_library();
    }

    void place_frame(float x, float y, float z) { dBodySetPosition(slot->bodies[BODY_FRAME], x, y, z); }
    // Turns the frame about +Y: a heading of 0 faces -Z, pi/2 faces -X.
    void turn_frame(float heading)
    {
        dMatrix3 r;
        dRFromAxisAndAngle(r, 0, 1, 0, heading);
        dBodySetRotation(slot->bodies[BODY_FRAME], r);
    }

    // Puts a line of these points into the library slot with the times
    // and results given; the line gets the next id.
    robot_line* put_line(int32_t segment, int32_t index, const std::vector<line_point>& points,
                         int32_t two_segment_time = 1000, int32_t successes = 0, int32_t failures = 0)
    {
        robot_line* l = library_line(segment, index);
        reset_robot_line(l);
        l->points = (line_point*)xmalloc((uint32_t)(points.size() * sizeof(line_point)));
        memcpy(l->points, points.data(), points.size() * sizeof(line_point));
        l->count = (int32_t)points.size();
        l->recorded_segment_time = two_segment_time / 2;
        l->recorded_two_segment_time = two_segment_time;
        l->successes = successes;
        l->failures = failures;
        l->id = ++line_library.id_counter;
        return l;
    }

    void set_buffer(const std::vector<line_point>& points)
    {
        slot->line_points.count = 0;
        for (const line_point& p : points) array_append(&slot->line_points, &p);
    }
    line_point& buffer(int32_t i) { return array_items<line_point>(&slot->line_points)[i]; }

    // n points from (x, y, z), each `step` further along (dx, dz).
    static std::vector<line_point> row(int n, float x, float z, float dx, float dz, float speed = 20, float y = 0)
    {
        std::vector<line_point> points;
        for (int k = 0; k < n; k++) points.push_back({x + dx * k, y, z + dz * k, speed, 0});
        return points;
    }
};

// A headless driving harness for the simulation tests and benchmarks: a
// physics world wired into the race state, bikes built with the assembly on
// a terrain record, driven by scripted control channels and stepped tic by
// tic in the race tic's order (contacts, rider-to-rider contacts, the world
// step, the contact group emptied, the bike dynamics, the tic counter).
#pragma once
#include <ode/ode.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

#include "bike/bike_assembly.h"
#include "bike/bike_dynamics.h"
#include "bike/collision_shape.h"
#include "bike/ground_contacts.h"
#include "bike/object_contacts.h"
#include "bike/race_shared.h"
#include "bike/rider_slot.h"
#include "bike/stock_shapes.h"
#include "terrain/height_queries.h"

// Writes a rider's control channels for the coming tic.
using rider_script = std::function<void(rider_slot* slot, int tic)>;

struct driving_harness {
    dWorldID world;
    std::vector<rider_slot*> riders;
    std::vector<rider_script> scripts;
    int rider_pairs = 1; // rider-to-rider contacts between every two riders
    double step_seconds = 0; // time spent in the world step alone

    explicit driving_harness(terrain* ground)
    {
        static bool initialised = dInitODE2(0) != 0;
        (void)initialised;
        world = dWorldCreate();
        dWorldSetGravity(world, 0, -32, 0);
        race = race_shared{};
        race.tic_length = 1.0 / 128;
        race.world = world;
        race.contact_group = dJointGroupCreate(0);
        race.ground = ground;
        init_rider_slots();
        add_stock_shapes();
    }
    ~driving_harness()
    {
        for (rider_slot* slot : riders) free_rider(slot);
        dJointGroupDestroy(race.contact_group);
        dWorldDestroy(world);
        free_shapes();
        race = race_shared{};
    }
    driving_harness(const driving_harness&) = delete;
    driving_harness& operator=(const driving_harness&) = delete;

    // The stock shapes, cached under the names the bike table gives, so
    // every rider gets its copies without any file.
    static void add_stock_shapes()
    {
        for (const stock_shape& shape : stock_shapes)
            if (!shape_cache_find(shape.name)) shape_cache_add(make_shape(shape.name, shape.spheres, shape.count));
    }

    // A rider of the named bike facing `heading` (radians about +Y from
    // -Z) with its start pose's origin at (x, z), lifted in quarter feet
    // until its tyres clear the ground, as the track load places riders.
    rider_slot* add_rider(const char* bike, int index, float x, float z, float heading = 0,
                          rider_script script = nullptr)
    {
        rider_slot* slot = create_rider(bike, index, 1, "7", nullptr, nullptr, nullptr, nullptr);
        reset_rider(slot);
        rotate_rider(slot, 0, 1, 0, heading);
        translate_rider(slot, x, terrain_height(race.ground, x, z), z);
        while (tyres_touch(slot)) translate_rider(slot, 0, 0.25f, 0);
        rider_show(slot);
        race.riders[index] = slot;
        race.slot_kinds[index] = SLOT_ROBOT;
        riders.push_back(slot);
        scripts.push_back(script);
        return slot;
    }

    static int tyres_touch(rider_slot* slot)
    {
        float point[3], normal[3], depth;
        return wheel_ground_deepest(race.ground, &slot->front_contact, point, normal, &depth) ||
               wheel_ground_deepest(race.ground, &slot->rear_contact, point, normal, &depth);
    }

    // One race tic for every rider.
    void tic()
    {
        int tic = race.current_tic;
        for (size_t i = 0; i < riders.size(); i++)
            if (scripts[i]) scripts[i](riders[i], tic);
        for (rider_slot* slot : riders) rider_ground_contacts(slot);
        if (rider_pairs)
            for (size_t i = 0; i < riders.size(); i++)
                for (size_t j = i + 1; j < riders.size(); j++) rider_vs_rider(riders[i], riders[j], 0);
        auto start = std::chrono::steady_clock::now();
        dWorldStep(world, race.tic_length);
        step_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        dJointGroupEmpty(race.contact_group);
        for (rider_slot* slot : riders) bike_dynamics_tic(slot);
        race.current_tic = tic + 1;
    }
    void run(int tics)
    {
        for (int i = 0; i < tics; i++) tic();
    }
};

// What the tests read of a rider.
inline float rider_speed(const rider_slot* slot)
{
    const dReal* v = dBodyGetLinearVel(slot->bodies[BODY_FRAME]);
    return (float)std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

inline float rider_heading(const rider_slot* slot)
{
    // Angle about +Y of the frame's forward (-Z) direction from -Z.
    const dReal* r = dBodyGetRotation(slot->bodies[BODY_FRAME]);
    return (float)std::atan2(r[2], r[10]);
}

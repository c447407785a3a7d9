// A physics world wired into the race state the contact code reads, and
// riders built on it with real bodies, for the contact and crash tests.
#pragma once
#include <ode/ode.h>

#include <vector>

#include "bike/bike_info.h"
#include "bike/collision_shape.h"
#include "bike/race_shared.h"
#include "bike/rider_slot.h"
#include "core/alloc.h"
#include "tests/bike/ode_world.h"

struct race_world : test_world {
    std::vector<shape_set*> shapes; // masters and copies made here

    race_world()
    {
        race = race_shared{};
        race.tic_length = 1.0 / 128;
        race.world = world;
        race.contact_group = dJointGroupCreate(0);
        race.current_tic = 100;
        init_rider_slots();
    }
    ~race_world()
    {
        dJointGroupDestroy(race.contact_group);
        for (shape_set* shape : shapes) checked_free(shape);
        race = race_shared{};
    }

    // A private copy of a new one-sphere shape (centre in the shape frame).
    shape_set* sphere_shape(float x, float y, float z, float radius, float friction = 1, float spring = 25000,
                            float damping = 2500)
    {
        collision_sphere sphere = {{x, y, z}, radius, friction, spring, damping};
        return shape_from(&sphere, 1);
    }

    shape_set* shape_from(const collision_sphere* spheres, int count)
    {
        shape_set* master = make_shape("test.shp", spheres, count);
        shape_set* copy = copy_shape(master);
        shapes.push_back(master);
        shapes.push_back(copy);
        return copy;
    }

    // Slot `index` built as the first bike of the table at (x, y, z) offset
    // from its start pose: seven bodies with masses, the rider hinge-2 as
    // the assembly makes it, and both wheel contacts.
    rider_slot* build_rider(int index, float dx = 0, float dy = 0, float dz = 0)
    {
        rider_slot* slot = &rider_slots[index];
        const bike_info* row = &bike_table[0];
        slot->bike = 0;
        slot->slot = index;
        slot->rider_touch_tic = -1;
        slot->contact_tic = -1;
        slot->presence = 1;
        const float* positions[RIDER_BODIES] = {
            row->frame_position,       row->front_wheel.position, row->rear_wheel.position,
            row->fork_upper_position,  row->fork_lower_position,  row->swingarm_position,
            row->rider_position,
        };
        float masses[RIDER_BODIES] = {row->frame_mass, 0.5f, 0.6f, 0.7f, 0.7f, 1.0f, row->rider_mass / 3};
        for (int b = 0; b < RIDER_BODIES; b++) {
            dBodyID body = dBodyCreate(world);
            dMass mass;
            dMassSetSphereTotal(&mass, masses[b], 1);
            dBodySetMass(body, &mass);
            dBodySetPosition(body, positions[b][0] + dx, positions[b][1] + dy, positions[b][2] + dz);
            slot->bodies[b] = body;
        }
        dJointID joint = dJointCreateHinge2(world, 0);
        dJointAttach(joint, slot->bodies[BODY_RIDER], slot->bodies[BODY_FRAME]);
        dJointSetHinge2Anchor(joint, dx, row->rider_position[1] + dy, -50 + dz);
        dVector3 axis1 = {0, 1, 1}, axis2 = {1, 0, 0};
        dJointSetHinge2Axes(joint, axis1, axis2);
        dJointSetHinge2Param(joint, dParamLoStop, 0);
        dJointSetHinge2Param(joint, dParamHiStop, 0);
        slot->joints[JOINT_RIDER] = joint;
        wheel_contact* wheels[2] = {&slot->front_contact, &slot->rear_contact};
        const wheel_spec* specs[2] = {&row->front_wheel, &row->rear_wheel};
        for (int w = 0; w < 2; w++) {
            wheels[w]->wheel = slot->bodies[w == 0 ? BODY_FRONT_WHEEL : BODY_REAR_WHEEL];
            wheels[w]->axle_point[0] = 1;
            wheels[w]->major_radius = specs[w]->tyre_major_radius;
            wheels[w]->minor_radius = specs[w]->tyre_minor_radius;
        }
        race.riders[index] = slot;
        return slot;
    }

    static void set_velocity(rider_slot* slot, float vx, float vy, float vz)
    {
        for (dBodyID body : slot->bodies) dBodySetLinearVel(body, vx, vy, vz);
    }
};

// Contact joints on a body.
inline int contact_joints(dBodyID body)
{
    int count = 0;
    for (int i = 0; i < dBodyGetNumJoints(body); i++)
        if (dJointGetType(dBodyGetJoint(body, i)) == dJointTypeContact) count++;
    return count;
}

inline dJointID first_contact_joint(dBodyID body)
{
    for (int i = 0; i < dBodyGetNumJoints(body); i++)
        if (dJointGetType(dBodyGetJoint(body, i)) == dJointTypeContact) return dBodyGetJoint(body, i);
    return nullptr;
}

// A physics world with a slot's seven bodies, for tests that need real ones.
#pragma once
#include <ode/ode.h>

#include "bike/rider_slot.h"

struct test_world {
    dWorldID world;

    test_world()
    {
        static bool initialised = dInitODE2(0) != 0;
        (void)initialised;
        world = dWorldCreate();
        dWorldSetGravity(world, 0, -32, 0);
    }
    ~test_world() { dWorldDestroy(world); }

    void add_bodies(rider_slot* slot)
    {
        for (dBodyID& body : slot->bodies) body = dBodyCreate(world);
    }
};

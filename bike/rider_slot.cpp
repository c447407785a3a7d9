/*
 * Holds the static rider records and moves them between solid and ghost. Showing, hiding, unhiding
 * and fading all go through rider_set_presence, which keeps the enabled state of the ODE bodies in
 * step with the stored presence. Null bodies, as in a freshly zeroed slot, are skipped.
 */
#include "bike/rider_slot.h"

#include <cstring>

rider_slot rider_slots[RIDER_SLOTS];

void init_rider_slots()
{
    memset(rider_slots, 0, sizeof rider_slots);
}

static const float ghost_limit = 0.25f;
static const float tic_length = 1.0f / 128;

void rider_set_presence(rider_slot* slot, float presence)
{
    // Forces gathered while the rider was a ghost must not kick it when it
    // becomes solid again.
    if (slot->presence <= ghost_limit) {
        for (dBodyID body : slot->bodies) {
            if (!body) continue;
            dBodySetForce(body, 0, 0, 0);
            dBodySetTorque(body, 0, 0, 0);
        }
    }
    if (presence < 0) presence = 0;
    if (presence > 1) presence = 1;
    // Stored only now, because the force clearing above tests the old presence.
    slot->presence = presence;
    for (dBodyID body : slot->bodies) {
        if (!body) continue;
        if (presence <= ghost_limit)
            dBodyDisable(body);
        else
            dBodyEnable(body);
    }
}

void rider_show(rider_slot* slot)
{
    rider_set_presence(slot, 1);
}

void rider_hide(rider_slot* slot)
{
    rider_set_presence(slot, 0);
}

void rider_unhide(rider_slot* slot)
{
    if (slot->presence == 0)
        rider_set_presence(slot, 1);
    else if (slot->presence > 0 && slot->presence <= ghost_limit)
        rider_set_presence(slot, ghost_limit);
}

void rider_fade_step(rider_slot* slot)
{
    // From 1 the rider turns ghost after 96 tics (1 - 96/128 = 0.25); the clamp ends the fade at
    // 0.
    if (slot->presence > 0) rider_set_presence(slot, slot->presence - tic_length);
}

int rider_is_solid(const rider_slot* slot)
{
    return slot->presence > ghost_limit;
}

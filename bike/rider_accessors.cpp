/*
 * Gives other code read access to a rider slot. The plain getters hand out a field or a registry
 * name, while the wheel queries go through current_contact, which may first rework the slot's
 * stored contacts; that is why they take a slot that is not const. Position, slip and velocity
 * share contact_query, so they agree on what counts as being in the air.
 */
#include "bike/rider_accessors.h"

#include <cstring>

#include "bike/ground_contacts.h"
#include "bike/race_shared.h"
#include "bike/rider_slot.h"
#include "render/texture_registry.h"

int rider_is_down(const rider_slot* slot)
{
    // A rider the race hides does not count as down, whatever its ground flag says.
    return !slot_hidden(slot->slot) && slot->touched_ground && !slot->finished;
}

float rider_get_clutch(const rider_slot* slot)
{
    return slot->controls.clutch;
}

float rider_get_throttle(const rider_slot* slot)
{
    return slot->controls.throttle;
}

dBodyID rider_get_rider_body(const rider_slot* slot)
{
    return slot->bodies[BODY_RIDER];
}

dBodyID rider_get_bike_body(const rider_slot* slot)
{
    return slot->bodies[BODY_FRAME];
}

int rider_get_gear(const rider_slot* slot)
{
    return slot->gear;
}

const char* rider_get_number(const rider_slot* slot)
{
    return slot->number;
}

const char* rider_get_rider_texture(const rider_slot* slot)
{
    return get_texture_name(slot->rider_texture[TEXTURE_MAP]);
}

const char* rider_get_head_texture(const rider_slot* slot)
{
    return get_texture_name(slot->head_texture[TEXTURE_MAP]);
}

const char* rider_get_bike_texture(const rider_slot* slot)
{
    return get_texture_name(slot->bike_texture[TEXTURE_MAP]);
}

const char* rider_get_wheel_texture(const rider_slot* slot)
{
    return get_texture_name(slot->wheel_texture[TEXTURE_MAP]);
}

static const wheel_contact* current_contact(rider_slot* slot, int front)
{
    // With bit 0 of contacts_external set the stored contacts are taken as they are. The pointer
    // returned leads into the slot, so a later refresh can change what it shows.
    if (!(slot->contacts_external & 1)) refresh_wheel_contacts(slot);
    return front ? &slot->front_contact : &slot->rear_contact;
}

float rider_front_contact_depth(rider_slot* slot)
{
    return current_contact(slot, 1)->depth;
}

float rider_rear_contact_depth(rider_slot* slot)
{
    return current_contact(slot, 0)->depth;
}

enum contact_value { CONTACT_POSITION, CONTACT_SLIP, CONTACT_VELOCITY };

static int contact_query(rider_slot* slot, int front, contact_value value, float out[3])
{
    const wheel_contact* wheel = current_contact(slot, front);
    // The negated comparison also turns away a NaN depth.
    if (!(wheel->depth > 0)) return 0;
    switch (value) {
    case CONTACT_POSITION:
        memcpy(out, wheel->point, sizeof wheel->point);
        break;
    case CONTACT_SLIP:
        memcpy(out, wheel->point_velocity, sizeof wheel->point_velocity);
        break;
    case CONTACT_VELOCITY:
        // This value is worked out on demand; the other two are copies of stored fields.
        wheel_contact_ground_velocity(wheel, out);
        break;
    }
    return 1;
}

int rider_front_contact_position(rider_slot* slot, float out[3])
{
    return contact_query(slot, 1, CONTACT_POSITION, out);
}

int rider_rear_contact_position(rider_slot* slot, float out[3])
{
    return contact_query(slot, 0, CONTACT_POSITION, out);
}

int rider_front_contact_slip(rider_slot* slot, float out[3])
{
    return contact_query(slot, 1, CONTACT_SLIP, out);
}

int rider_rear_contact_slip(rider_slot* slot, float out[3])
{
    return contact_query(slot, 0, CONTACT_SLIP, out);
}

int rider_front_contact_velocity(rider_slot* slot, float out[3])
{
    return contact_query(slot, 1, CONTACT_VELOCITY, out);
}

int rider_rear_contact_velocity(rider_slot* slot, float out[3])
{
    return contact_query(slot, 0, CONTACT_VELOCITY, out);
}

// The bike setup screens: Bike Setup (the bike, the rider's name, number and
// appearance, the assists and brakes), Suspension and Gearing, and Advanced
// Stability Setup. Their items are the setup itself; a change that affects
// the handling goes onto the local rider at once unless the bike is moving
// (the mechanic's rule), and a change of the rider's identity (bike, name,
// number, appearance) is reported once the player has left the Bike Setup
// screen and its list chooser: online through the network client's
// setup-changed step, offline as "Not connected to server". Main thread only.
#pragma once
#include <cstdint>

#include "frontend/widgets.h"

// Set when the bike, the name, the number or an appearance choice changed;
// cleared when the change has been reported.
extern int32_t identity_changed;

// The list chooser's callback of the Bike choice.
void pick_bike(int32_t index);
// The mechanic's rule for the local rider (the player's own slot, also
// while another rider is watched): nothing without one, else the setup goes
// on when the bike is nearly at rest and is refused otherwise.
void apply_setup_to_local_rider();

// Once per frame: after an identity change, and once neither the Bike Setup
// screen nor the list chooser is open, the change goes to the network
// client (offline the player is told it is not connected).
void report_identity_change();

void draw_bike_setup();
void bike_setup_key(uint32_t key);
hit_rect* const* bike_setup_items();
void draw_suspension_setup();
void suspension_setup_key(uint32_t key);
hit_rect* const* suspension_setup_items();
void draw_stability_setup();
void stability_setup_key(uint32_t key);
hit_rect* const* stability_setup_items();

// What the tyres do to the track every tic: dirt or water thrown from each
// tyre by the roost types of the tile kind under it, treadmarks laid behind
// it, and the wheel erosion sampler fed with both contacts (with the
// position log's text while logging is on). The race tic calls the first
// two for every rider before the world step and the erosion feed after it.
#pragma once

struct rider_slot;
struct roost_type;
struct wheel_contact;

void spawn_roost(rider_slot* slot);
void update_treadmarks(rider_slot* slot);
void rider_feed_erosion(rider_slot* slot);

// One wheel's roost with n throws per roost type at most and a spread of at
// most `limit` radians (pi/8 for the front wheel, 2 pi for the rear).
void roost_for_wheel(const wheel_contact* wc, int n, float limit);

// The spread of dirt from a spinning tyre of angular speed squared `spin2`:
// from the type's slow angle to its fast angle as the spin rises from its
// slow speed to its fast speed, at most `limit`.
float roost_spread(const roost_type* type, float spin2, float limit);

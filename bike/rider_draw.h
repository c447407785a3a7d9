// Drawing a rider and its bike: the six bike parts at their bodies' poses,
// the rider body model skinned on its nine posed bones, the head turned by
// the look rule, the three number plates, then a second, additive pass for
// the reflective parts; at verbose level 2 the racing-line markers too. The
// caller has set the camera, the fog and the lighting; the physics bodies
// are left exactly as they were.
#pragma once

struct rider_slot;

// How the camera sees this rider: from outside, or attached to it (no rider
// body drawn), or from its eyes (the first-person body without head).
enum rider_view {
    RIDER_VIEW_OUTSIDE = 0,
    RIDER_VIEW_BIKE_ONLY = 1,
    RIDER_VIEW_FIRST_PERSON = 2,
};

void rider_draw(rider_slot* slot, int view_type);


// The first-person view: the camera fixed to a rider's body at the eye, with
// an optional gimbal that lets the view's pitch lag behind the body and an
// optional downward tilt, from the 1st Person settings.
#pragma once
#include <cstdint>

#include <ode/ode.h>

struct camera_view;

struct first_person_settings {
    float height; // "1st Person Height", 0 .. 1
    float angle;  // "1st Person Angle", degrees
    float gimbal; // "1st Person Gimbal", 0 .. 100
    int32_t print_orientation;
};

// What the gimbal carries from frame to frame.
struct first_person_state {
    float previous_back[3];
    double previous_time; // seconds
};

// The frame's first-person camera from `body` at `now` seconds (the race tic
// in seconds); advances the gimbal state while the gimbal is above 0.5.
void first_person_camera(dBodyID body, double now, const first_person_settings& settings,
                         first_person_state* state, camera_view* out);

// One line on standard output.
void debug_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The view from `body` (the viewed rider's torso in view state 0), drawn with
// `slot` as the rider seen from inside; the listener moves with the body.
void render_first_person_view(dBodyID body, int32_t slot);

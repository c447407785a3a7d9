// The tic's input work after its events: the axes and control sums, then
// the local rider's controls, the editor's tic, or the orbit and free
// cameras, depending on the view and on whether a menu is open.
#pragma once
#include <cstdint>

struct rider_slot;

// What the controls keep from tic to tic.
struct rider_input_state {
    int32_t time_trial_latch;     // 1: the next back-up press restarts
    int32_t sticky_dab_state;
    float previous_dab_input;     // the rider's
};
extern rider_input_state rider_input;

// The third-person orbit around a rider not simulated here.
struct orbit_camera_state {
    float angle; // radians, -pi..pi
    float distance, height; // ft
};
extern orbit_camera_state orbit_camera;

// The tic's input work; 1 when the tic ends here (a menu over a local offline
// race, or the editor offline).
int per_tic_input_work();

// The clutch engagement after one tic: the lever's target engagement is
// taken at once when lower, and approached by 4/128 per tic when higher.
float clutch_engagement_step(float engagement, float clutch_input);
// -1, 0 or +1 from the shift input.
int shift_request(float shift_input);
// Hands the nine inputs to the rider: steering (reversed on request),
// brakes, throttle, dab (sticky on request), back up, lean, clutch, shift.
void apply_rider_controls(rider_slot* rider, const float inputs[9]);
// The time trial's restart on the back-up control, once per press.
void time_trial_restart_step(const float inputs[9]);
// The orbit camera steered by one tic of inputs.
void orbit_controls(const float inputs[9]);

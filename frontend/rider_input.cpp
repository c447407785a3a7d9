/*
 * Turns the summed control inputs into actions once per tic. per_tic_input_work reads the devices,
 * then sends the inputs to the local rider, the time trial restart, the orbit camera or the
 * trackside camera, depending on the menu and the view. Its result tells the caller whether the
 * race stands still (1) or runs on (0). The sticky dab and the restart latch live in rider_input
 * between tics, and the rates below count on one call per tic.
 */
#include "frontend/rider_input.h"

#include <cmath>

#include "bike/race_shared.h"
#include "bike/rider_accessors.h"
#include "bike/rider_controls.h"
#include "frontend/cameras.h"
#include "frontend/control_table.h"
#include "frontend/frame_timing.h"
#include "frontend/editor_hooks.h"
#include "frontend/binding_capture.h"
#include "frontend/main_loop.h"
#include "frontend/menu_items.h"
#include "race/race_state.h"
#include "race/rider_timing.h"
#include "race/time_trial.h"
#include "race/track_cameras.h"
#include "terrain/height_queries.h"
#include "terrain/terrain.h"

rider_input_state rider_input = {1, 0, 0.0f};
orbit_camera_state orbit_camera = {0.0f, 10.0f, 5.0f};

namespace {

const float tic = 1.0f / 128.0f;
const float pi = 3.14159265358979323846f;

int choice_is_yes(const menu_choice& choice)
{
    return choice.index == option_yes;
}

void local_rider_controls(const float inputs[9])
{
    // Inputs reach only a rider simulated here; a viewed slot that is empty, out of range or of
    // another kind is left alone.
    const int32_t slot = race.viewed_slot;
    if (slot < 0 || slot >= RIDER_SLOTS || race.slot_kinds[slot] != SLOT_SIMULATED || !race.riders[slot])
        return;
    apply_rider_controls(race.riders[slot], inputs);
}

} // namespace

float clutch_engagement_step(float engagement, float clutch_input)
{
    // The factor is 8/7, so the clutch is fully released from an input of 0.875 on: 0.4375 gives
    // 0.5, and 1.0 would give -0.14, which is clamped to 0.
    float target = 1.0f - clutch_input * 1.1428571428571428f;
    target = target < 0.0f ? 0.0f : target > 1.0f ? 1.0f : target;
    // Engaging is limited to 1/32 a tic, so going from 0 to 1 takes 32 tics, a quarter of a
    // second. Disengaging takes effect at once.
    if (target > engagement) {
        const float raised = engagement + 4.0f / 128.0f;
        return raised < target ? raised : target;
    }
    return target;
}

int shift_request(float shift_input)
{
    if (shift_input > 0.5f)
        return 1;
    if (shift_input < -0.5f)
        return -1;
    return 0;
}

void apply_rider_controls(rider_slot* rider, const float inputs[9])
{
    const float steer = inputs[input_steer];
    rider_set_steering(rider, choice_is_yes(reverse_steering_choice) ? -steer : steer);
    rider_set_front_brake(rider, inputs[input_front_brake]);
    rider_set_rear_brake(rider, inputs[input_rear_brake]);
    rider_set_throttle(rider, inputs[input_throttle]);

    const float dab = inputs[input_dab];
    if (choice_is_yes(sticky_dab_choice)) {
        // Only the tic in which the input crosses 0.5 toggles the state; holding the control
        // changes nothing more.
        if (rider_input.previous_dab_input < 0.5f && dab >= 0.5f)
            rider_input.sticky_dab_state = !rider_input.sticky_dab_state;
        rider_set_dab(rider, rider_input.sticky_dab_state ? 1.0f : 0.0f);
    } else {
        rider_set_dab(rider, dab);
    }
    // Kept up with the sticky option off as well, so that switching it on while the control is
    // held isn't taken for a new press.
    rider_input.previous_dab_input = dab;

    rider_set_back_up(rider, inputs[input_back_up]);
    rider_set_lean(rider, inputs[input_lean]);
    rider_set_clutch(rider, clutch_engagement_step(rider_get_clutch(rider), inputs[input_clutch]));
    rider_shift(rider, shift_request(inputs[input_shift]));
}

void time_trial_restart_step(const float inputs[9])
{
    const float back_up = inputs[input_back_up];
    // The latch allows one restart per press and is armed again once the control drops below 0.5.
    // Successive restarts pass 2, 3, 4 and so on as the distance, until throttle above half sets
    // it back to 2.
    if (rider_input.time_trial_latch == 1 && back_up > 0.5f && choice_is_yes(time_trial_abort_choice)) {
        restart_time_trial(race_status.restart_distance);
        race_status.restart_distance += 1;
        rider_input.time_trial_latch = 0;
    }
    if (rider_input.time_trial_latch == 0 && back_up < 0.5f)
        rider_input.time_trial_latch = 1;
    if (inputs[input_throttle] > 0.5f)
        race_status.restart_distance = 2;
}

void orbit_controls(const float inputs[9])
{
    // Full steering turns the camera by 2 pi / 1024 a tic, one round in 8 seconds. A step is so
    // small that a single correction keeps the angle within -pi to pi.
    float angle = orbit_camera.angle + inputs[input_steer] * 0.006135923151542565f;
    if (angle > pi)
        angle -= 2.0f * pi;
    else if (angle < -pi)
        angle += 2.0f * pi;
    orbit_camera.angle = angle;
    if (inputs[input_throttle] > 0.5f) {
        // The limit is 0.25 plus one step of 1/64, so the last step lands on 0.25 and the camera
        // never reaches the centre.
        if (orbit_camera.distance < 0.265625f)
            orbit_camera.distance = 0.25f;
        else
            orbit_camera.distance -= 1.0f / 64.0f;
    }
    if (inputs[input_front_brake] > 0.5f)
        orbit_camera.distance += 1.0f / 64.0f;
    orbit_camera.height += inputs[input_shift] * tic;
}

int per_tic_input_work()
{
    if (binding_capture_running())
        binding_capture_tic();
    read_axis_rows();
    sum_control_inputs();

    // With a menu open the controls don't steer the rider. An online race has to go on regardless,
    // so there the result is 0.
    if (menu_screen != -1) {
        if (local_flag) {
            if (!loop.connect_target)
                return 1; // the menu freezes an offline race
            // Online the race runs on under the menu: the rider lets go of
            // everything instead of keeping its last controls.
            const float released[control_input_count] = {};
            local_rider_controls(released);
        }
        if (view_state == view_editor) {
            run_editor_tic();
            if (!loop.connect_target)
                return 1;
        }
        return 0;
    }
    // The editor holds the race still unless a server connection is in use.
    if (view_state == view_editor) {
        run_editor_tic();
        return loop.connect_target ? 0 : 1;
    }
    if (view_state == view_title)
        return 0;
    // Without a local rider the same inputs move the camera of the current view instead.
    if (local_flag) {
        if (race_status.time_trial)
            time_trial_restart_step(control_inputs);
        local_rider_controls(control_inputs);
    } else if (view_state == view_third_person) {
        orbit_controls(control_inputs);
    } else if (view_state == view_trackside) {
        trackside_camera_tic(control_inputs, viewed_rider(), paused);
    }
    return 0;
}

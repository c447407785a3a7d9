/*
 * Moves the trackside cameras once per tic and turns the shown one into a view once per frame.
 * trackside_camera_tic is the tic's entry: it flips tracking, lets the viewed rider's gates pick a
 * track camera, aims the current camera in place and then flies the free camera. At frame time
 * trackside_view and render_trackside_view only read the result, and keyframe playback takes their
 * place while it has keyframes. Both sides share camera_number and the camera records, whose
 * turning rates carry over from tic to tic.
 */
#include "frontend/cameras.h"

#include <cmath>

#include "bike/race_shared.h"
#include "bike/rider_accessors.h"
#include "bike/sound_listener.h"
#include "frontend/camera_keyframes.h"
#include "frontend/frame_timing.h"
#include "frontend/running_order.h"
#include "frontend/scene_render.h"
#include "frontend/menu_items.h"
#include "race/rider_timing.h"
#include "terrain/height_queries.h"
#include "terrain/terrain.h"

static const track_camera starting_free_camera = {{0, 0, 0}, 0, 0, 0, 0, 90, 0};
track_camera free_camera = starting_free_camera;
int32_t camera_number = -1;
int32_t camera_tracking;
float free_camera_speed;

namespace {

const float pi = 3.14159265358979323846f;
const float tic_length = (float)tic_seconds;
// The most an angular rate changes in one tic.
const float rate_step = pi * tic_length;

// Channel 6 of the tic before, so that a held control toggles tracking once and not on every tic.
float previous_dab_input;

} // namespace

void reset_trackside_view()
{
    free_camera = starting_free_camera;
    camera_number = -1;
    camera_tracking = 0;
    free_camera_speed = 0;
    previous_dab_input = 0;
}

namespace {

// The track load places the free camera through this hook: the race library
// sits below the front end and cannot call it directly.
[[maybe_unused]] const bool placer_installed = (free_camera_placer = place_free_camera_at, true);

float clampf(float value, float low, float high)
{
    return value < low ? low : value > high ? high : value;
}

// An angle difference of two angles in -pi .. pi, brought back into that range.
float wrap_angle(float angle)
{
    // One turn is enough because two angles within -pi .. pi differ by at most 2 pi: 3.0 - (-3.0)
    // = 6.0 becomes about -0.28, the short way round.
    if (angle > pi)
        return angle - 2 * pi;
    if (angle < -pi)
        return angle + 2 * pi;
    return angle;
}

// Zero counts as positive.
int same_sign(float a, float b)
{
    return (a >= 0) == (b >= 0);
}

// `value` moved toward 0 by `step`, never past it.
float toward_zero(float value, float step)
{
    if (value > step)
        return value - step;
    if (value < -step)
        return value + step;
    return 0;
}

// Works out a wanted yaw and pitch rate, by hand or from the target, then lets the camera's own
// rates approach them by at most rate_step before they turn the camera. target, velocity and snap
// count only while tracking.
void aim(track_camera* camera, const float inputs[9], const float target[3], const float velocity[3], int snap,
         int tracking)
{
    float yaw_rate_wanted, pitch_rate_wanted, pitch_base = camera->pitch;
    if (!tracking) {
        yaw_rate_wanted = inputs[0] * 3 * pi / 8;
        pitch_rate_wanted = inputs[4] * pi / 4;
    } else {
        float d[3], next[3];
        for (int k = 0; k < 3; k++) {
            d[k] = target[k] - camera->position[k];
            // Where the target will be one tic on, seen from the camera; the angle between the two
            // directions gives the rate at which it moves across the view.
            next[k] = target[k] + velocity[k] * tic_length - camera->position[k];
        }
        const float yaw_now = std::atan2(d[0], d[2]);
        const float yaw_next = std::atan2(next[0], next[2]);
        const float yaw_feed = clampf(wrap_angle(yaw_next - yaw_now) / tic_length, -2 * pi, 2 * pi);
        const float pitch_now = std::atan2(d[1], std::sqrt(d[0] * d[0] + d[2] * d[2]));
        const float pitch_next = std::atan2(next[1], std::sqrt(next[0] * next[0] + next[2] * next[2]));
        const float pitch_feed = clampf((pitch_next - pitch_now) / tic_length, -2 * pi, 2 * pi);
        const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const float size = camera->auto_fov_size;
        // The view spans size to either side at the target's distance: 10 ft at 100 ft gives 2 *
        // atan(0.1), about 11.4 degrees.
        const float wanted_fov = 2 * std::atan2(size, distance) * 180 / pi;
        if (!snap) {
            const float yaw_error = wrap_angle(yaw_now - camera->yaw);
            yaw_rate_wanted = clampf(yaw_error, -pi / 2, pi / 2);
            // The target's own rate is added only when it widens the error. When the target
            // already drifts towards the heading, adding it would slow or reverse the catching up.
            if (same_sign(yaw_feed, yaw_error))
                yaw_rate_wanted += yaw_feed;
            const float pitch_error = pitch_now - camera->pitch;
            pitch_rate_wanted = pitch_error * pi / 4;
            if (same_sign(pitch_feed, pitch_error))
                pitch_rate_wanted += pitch_feed;
            if (size > 0) {
                const float difference = camera->fov - wanted_fov;
                // Closes the zoom error by 2 * |error| + 1 degrees a second: 10 degrees off moves
                // 21 / 128, about 0.16, this tic. The constant 1 makes it arrive instead of only
                // creeping closer.
                camera->fov = wanted_fov + toward_zero(difference, (2 * std::fabs(difference) + 1) * tic_length);
            }
        } else {
            // Pointing straight at the target leaves no error, which counts
            // as positive: only a positive feed-forward carries on.
            camera->yaw = yaw_now;
            yaw_rate_wanted = yaw_feed >= 0 ? yaw_feed : 0;
            pitch_rate_wanted = pitch_feed >= 0 ? pitch_feed : 0;
            camera->pitch = pitch_now;
            camera->yaw_rate = yaw_rate_wanted;
            camera->pitch_rate = pitch_rate_wanted;
            pitch_base = pitch_now;
            if (size > 0)
                camera->fov = wanted_fov;
        }
    }
    // The gap to the wanted rate shrinks by at most pi / 128 a tic, so from rest a rate of 1
    // radian a second takes 41 tics.
    camera->yaw_rate = yaw_rate_wanted + toward_zero(camera->yaw_rate - yaw_rate_wanted, rate_step);
    camera->yaw = wrap_angle(camera->yaw + camera->yaw_rate * tic_length);
    camera->pitch_rate = pitch_rate_wanted + toward_zero(camera->pitch_rate - pitch_rate_wanted, rate_step);
    camera->pitch = clampf(pitch_base + camera->pitch_rate * tic_length, -pi / 2, pi / 2);
}

} // namespace

void yaw_pitch_orientation(float yaw, float pitch, float out[9])
{
    const float sy = std::sin(yaw), cy = std::cos(yaw), sp = std::sin(pitch), cp = std::cos(pitch);
    // The third column is back, the negated viewing direction. At yaw 0 and pitch 0 the camera
    // looks along +z with +y up, which puts its right at -x; hence the minus here.
    out[0] = -cy;
    out[1] = -sy * sp;
    out[2] = -sy * cp;
    out[3] = 0;
    out[4] = cp;
    out[5] = -sp;
    out[6] = sy;
    out[7] = -cy * sp;
    out[8] = -cy * cp;
}

track_camera* shown_trackside_camera()
{
    if (camera_number >= 0 && camera_number < track_cameras.count)
        return track_camera_at(camera_number);
    return &free_camera;
}

track_camera* aimed_trackside_camera()
{
    if (camera_number == -1)
        return &free_camera;
    if (camera_number >= 0 && camera_number < track_cameras.count)
        return track_camera_at(camera_number);
    // Any other number gets no aiming at all, although shown_trackside_camera falls back to the
    // free camera for it.
    return nullptr;
}

void update_camera_aim(track_camera* camera, const float inputs[9], const float target[3], const float velocity[3],
                       int snap)
{
    aim(camera, inputs, target, velocity, snap, camera_tracking);
}

int32_t gate_camera_for_rider(int32_t gates_passed)
{
    const int32_t first = race.first_lap_length, normal = race.normal_lap_length;
    if (normal <= 0 || !race.lap_gates)
        return -1;
    int32_t position = 0;
    // lap_gates is read as the first lap followed by one normal lap that repeats. With lengths 12
    // and 10, 25 gates passed give 12 + 13 % 10 = 15.
    if (gates_passed >= 0)
        position = gates_passed < first ? gates_passed : first + (gates_passed - first) % normal;
    int32_t gate = race.lap_gates[position];
    if (gate >= UNTIMED_GATE_MARK)
        gate -= UNTIMED_GATE_MARK;
    if (gate < 0 || gate >= GATE_CAMERA_MAP_SIZE)
        return -1;
    return gate_camera_map[gate];
}

int switch_gate_camera(int32_t gates_passed)
{
    if (!camera_tracking)
        return 0;
    const int32_t camera = gate_camera_for_rider(gates_passed);
    if (camera == -1 || camera == camera_number || camera_number == -1)
        return 0;
    camera_number = camera;
    return 1;
}

void select_camera_by_digit(int32_t digit)
{
    // With 2 track cameras digit 3 becomes 2 - 1 = 1, the last one; digit 0 gives -1.
    camera_number = (digit < track_cameras.count ? digit : track_cameras.count) - 1;
}

void fly_free_camera(float throttle, float front_brake)
{
    const float change = 80 * tic_length;
    if (throttle > 0.5f)
        free_camera_speed = std::fmin(free_camera_speed + change, 100.0f);
    if (front_brake > 0.5f)
        free_camera_speed = std::fmax(free_camera_speed - change, -100.0f);
    // The slowing acts in the same tic as the thrust, so holding the throttle gains 80 - 60 = 20
    // ft/s each second.
    free_camera_speed = toward_zero(free_camera_speed, 60 * tic_length);
    if (std::fabs(free_camera_speed) > 0.0001f) {
        const float step = free_camera_speed * tic_length;
        const float cp = std::cos(free_camera.pitch);
        free_camera.position[0] += std::sin(free_camera.yaw) * cp * step;
        free_camera.position[1] += std::sin(free_camera.pitch) * step;
        free_camera.position[2] += std::cos(free_camera.yaw) * cp * step;
        if (track_terrain.heights) {
            const float floor =
                terrain_average_height(&track_terrain, free_camera.position[0], free_camera.position[2]) + 2;
            if (free_camera.position[1] < floor)
                free_camera.position[1] = floor;
        }
    }
    // Set after aiming, so the setting overrides a zoom that tracking may have given the free
    // camera.
    free_camera.fov = (float)fov_slider.value;
}

void trackside_camera_tic(const float inputs[9], const rider_slot* viewed, int paused)
{
    const float dab = inputs[6];
    if (previous_dab_input < 0.5f && dab >= 0.5f)
        camera_tracking = !camera_tracking;
    previous_dab_input = dab;

    int switched = 0;
    // Done before the camera is looked up, so that a newly chosen one is aimed and snapped in this
    // same tic.
    if (viewed)
        switched = switch_gate_camera(rider_gates_passed(viewed));
    track_camera* camera = aimed_trackside_camera();
    if (camera) {
        float target[3] = {}, velocity[3] = {};
        if (viewed) {
            dBodyID bike = rider_get_bike_body(viewed);
            const dReal* p = dBodyGetPosition(bike);
            const dReal* v = dBodyGetLinearVel(bike);
            for (int k = 0; k < 3; k++) {
                target[k] = (float)p[k];
                velocity[k] = paused ? 0.0f : (float)v[k];
            }
        }
        // With nobody to follow, the camera can still be panned by hand.
        aim(camera, inputs, target, velocity, switched, camera_tracking && viewed);
    }
    fly_free_camera(inputs[1], inputs[2]);
}

void place_free_camera_at(const float position[3])
{
    for (int k = 0; k < 3; k++) free_camera.position[k] = position[k];
}

int trackside_view(int32_t tic, camera_view* out)
{
    if (keycam_mode && keyframe_view_at(tic, out))
        return 0;
    const track_camera* camera = shown_trackside_camera();
    for (int k = 0; k < 3; k++) out->position[k] = camera->position[k];
    yaw_pitch_orientation(camera->yaw, camera->pitch, out->orientation);
    out->fov = camera->fov;
    return 1;
}

void render_trackside_view()
{
    keyframe_pose pose;
    // Playback without keyframes falls through to the camera, as keyframe_pose_at then returns 0.
    if (keycam_mode && keyframe_pose_at(race.current_tic, &pose)) {
        // The keyframes leave the listener's velocity as it was.
        render_scene_quaternion(pose.position, pose.k[0], pose.k[1], pose.k[2], pose.k[3], pose.fov);
        return;
    }
    camera_view view;
    trackside_view(race.current_tic, &view);
    for (float& v : listener_view.velocity) v = 0;
    render_scene(view.position, view.orientation, view.fov, -1);
    if (camera_number >= 0)
        draw_running_order();
}

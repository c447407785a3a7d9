// The trackside view: the track's cameras and the free camera, which one is
// shown, how each is aimed once per tic (panned by hand, or following the
// viewed rider with its zoom), how the automatic camera hands over from gate
// to gate, and how the free camera flies. The camera list and the gate map
// are the track load's (race/track_cameras.h).
#pragma once
#include <cstdint>

#include "race/track_cameras.h"

struct rider_slot;

// Where a camera routine looks from: the position (ft), the orientation row
// by row (columns right, up and back; the view runs along minus back) and the
// field of view in degrees.
struct camera_view {
    float position[3];
    float orientation[9];
    float fov;
};

// All zero but a field of view of 90 at start; flown by the player.
extern track_camera free_camera;
// The camera the trackside view shows: -1 (the default) or any number that
// is not a camera of the track shows free_camera.
extern int32_t camera_number;
// 0: the camera is aimed by hand; 1: it follows the viewed rider.
extern int32_t camera_tracking;
// The free camera's flying speed along its heading (ft/s).
extern float free_camera_speed;
// The free camera, the shown camera, the tracking and the flying back to how
// a program run starts: the free camera shown, aimed by hand, at rest.
void reset_trackside_view();

// The orientation of a camera turned by `yaw` about the vertical and raised by
// `pitch` (radians): it looks along (sin yaw cos pitch, sin pitch, cos yaw cos
// pitch).
void yaw_pitch_orientation(float yaw, float pitch, float out[9]);

// The camera the trackside view shows: the track camera `camera_number`, or
// free_camera when that number is not one of the track's cameras.
track_camera* shown_trackside_camera();
// The camera the aim update steers: free_camera for -1, the track camera of
// that number, or NULL for a number the track does not have.
track_camera* aimed_trackside_camera();

// One tic (1/128 s) of aiming `camera`. `inputs` are the local rider's nine
// control channels (0 steering, 4 shifting, each -1 .. 1); `target` and
// `velocity` are the viewed bike's body position and velocity; `snap` points
// the camera at the target at once. Manual or tracking per camera_tracking.
void update_camera_aim(track_camera* camera, const float inputs[9], const float target[3], const float velocity[3],
                       int snap);

// The camera covering the gate a rider that has passed `gates_passed` gates
// heads for next, or -1 (no normal lap, no camera on that gate).
int32_t gate_camera_for_rider(int32_t gates_passed);
// While tracking: switches to the camera covering the rider's next gate when
// there is one, it is not the shown camera and the free camera is not the
// one shown. 1 when it switched (the aim update then snaps).
int switch_gate_camera(int32_t gates_passed);

// A typed digit picks a camera: "0" the free camera, "n" the track camera n
// (the last one when the track has fewer).
void select_camera_by_digit(int32_t digit);

// One tic of the free camera's flight: throttle and front brake (0 .. 1)
// speed it up along its heading or back, the speed dies down on its own, the
// camera keeps 2 ft above the ground, and its field of view follows the
// Field Of View setting.
void fly_free_camera(float throttle, float front_brake);

// The trackside camera controls of one tic with no menu open and no local
// rider, for the input dispatch: a rising edge of sit/dab (channel 6)
// toggles camera_tracking, the automatic camera switches at the gates, the
// shown camera is aimed at the viewed rider (`viewed`, or NULL; its velocity
// counts as zero while `paused`), and the free camera flies.
void trackside_camera_tic(const float inputs[9], const rider_slot* viewed, int paused);

// Puts the free camera at `position` (the track load places it above the
// viewed bike).
void place_free_camera_at(const float position[3]);

// What the trackside view shows this frame: the keyframes while their
// playback is on and there are any, else the shown camera. 1 when the view
// comes from a camera (its listener is then still), 0 from the keyframes.
int trackside_view(int32_t tic, camera_view* out);
// The trackside view of the frame (view state 4): the scene from
// trackside_view, and the running order over a track camera.
void render_trackside_view();

// Camera keyframes: positions, orientations and fields of view set at race
// tics, played back along a smooth curve in the trackside view, and the
// console effects that add, remove, list, save and load them and aim the free
// camera. Keyframe files are "@keycam/" plus a name, one keyframe a line.
#pragma once
#include <cstdint>

#include "platform/growable_array.h"

struct camera_view;

struct camera_keyframe {
    float position[3];
    float k[4]; // unit quaternion, see quaternion_orientation
    float fov;  // degrees
    int32_t tic;
};
static_assert(sizeof(camera_keyframe) == 36);

// Kept in tic order by add_camera_keyframe; a file read keeps the file's order.
extern growable_array camera_keyframes;
// 1: the trackside view plays the keyframes.
extern int32_t keycam_mode;

inline int32_t camera_keyframe_count()
{
    return camera_keyframes.count;
}
inline camera_keyframe* camera_keyframe_at(int32_t index)
{
    return (camera_keyframe*)camera_keyframes.items + index;
}

// The orientation (row by row, in double precision) of quaternion k0..k3.
void quaternion_orientation(float k0, float k1, float k2, float k3, float out[9]);
// The quaternion of yaw and pitch (radians), giving the same orientation as
// yaw_pitch_orientation.
void yaw_pitch_quaternion(float yaw, float pitch, float k[4]);

// Where the keyframes put the camera at a race tic: a position, a unit
// quaternion (see quaternion_orientation) and a field of view.
struct keyframe_pose {
    float position[3];
    float k[4];
    float fov;
};
// The pose of the keyframes at race tic `tic`: before the first it holds the
// first, after the last the last, between two it follows a Hermite curve. 0
// (nothing written) without keyframes.
int keyframe_pose_at(int32_t tic, keyframe_pose* out);
// The same pose with its quaternion turned into an orientation.
int keyframe_view_at(int32_t tic, camera_view* out);

// The scene from a quaternion orientation, with no first-person rider.
void render_scene_quaternion(const float position[3], float k0, float k1, float k2, float k3, float fov);

// Frees the list (at shutdown); a later keyframe starts a new one.
void free_camera_keyframes();

// Removes keyframe `index`, keeping the order; an index past the list does
// nothing.
void remove_camera_keyframe(int32_t index);

// The console commands' effects (the console registers them by these names;
// each prints its own message). `tic` is the current race tic.
// addkey: a keyframe of the free camera and the Field Of View setting.
void add_camera_keyframe(int32_t tic);
// deletekey and rmkey: the keyframe around the current tic.
void delete_camera_keyframe(int32_t tic);
// clearkeys.
void clear_camera_keyframes();
// listkeys: one console line per keyframe.
void list_camera_keyframes();
// writekeys name / readkeys name; 1 on success.
int write_camera_keyframes(const char* name);
int read_camera_keyframes(const char* name);
// togglekeycam.
void toggle_keycam_mode();
// camangle yaw pitch (degrees): aims the free camera. 0 when the command is
// not taken (the viewed slot holds no rider).
int camera_angle_command(const char* arguments);
// fov degrees: sets the Field Of View setting.
void fov_command(const char* arguments);

// The trackside cameras of the loaded track, read from its "cameras" file,
// and the map from timing gates to the camera that covers each.
#pragma once
#include <cstdint>

#include "platform/growable_array.h"

struct terrain;

struct track_camera {
    float position[3]; // feet
    float yaw, pitch;  // radians
    float yaw_rate, pitch_rate; // radians per second: the aim's state
    float fov;          // degrees
    float auto_fov_size; // feet, 0: no automatic zoom
};
static_assert(sizeof(track_camera) == 36);

enum { GATE_CAMERA_MAP_SIZE = 1024 };

// Emptied (storage kept) at every track load.
extern growable_array track_cameras;
// The camera covering each gate index, -1 for none. Every entry is -1 or
// the index of a camera in the list.
extern int32_t gate_camera_map[GATE_CAMERA_MAP_SIZE];

inline track_camera* track_camera_at(int32_t index)
{
    return (track_camera*)track_cameras.items + index;
}

// Reads "@" + folder + "/cameras" with the camera heights over `ground`.
// A missing file leaves no cameras and every gate at -1.
void read_track_cameras(const char* folder, const terrain* ground);

// The front end owns the free camera and sets this to the call that puts it
// at a position; NULL leaves it alone.
extern void (*free_camera_placer)(const float position[3]);

// Frees the list's storage and maps every gate to no camera (shutdown).
void free_track_cameras();

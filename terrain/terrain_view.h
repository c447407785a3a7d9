// A track's ground on its own: loaded from the track's folder and drawn
// from a fixed camera. This is what a program without a scene of riders,
// sky and objects can show of a track.
#pragma once
#include "terrain/terrain.h"

struct terrain_camera {
    float eye[3];  // feet
    float yaw;     // radians about y; 0 looks toward -z, growing toward +x
    float pitch;   // radians below the horizon
};

// Loads the terrain of a track folder named as the game data holds it,
// without '@' ("tracks/stock"), into an empty record, and keeps the name as
// the folder that saves go to. 1 when loaded, 0 (record empty) when not.
int load_terrain_view(terrain* t, const char* folder);

// 60 ft above the middle of the field, looking across it and down a little.
terrain_camera terrain_overview_camera(const terrain* t);

// Sets the viewport, the projection and modelview of the camera, the
// terrain program's light (the track lighting's sun, in eye space) and the
// record's viewer for a view of width x height pixels.
void look_from_camera(terrain* t, const terrain_camera& camera, int width, int height);

// One frame: the background step, the ground texture pyramid's step, a clear to a sky colour,
// the terrain, and the GL queue played. Swapping is the caller's.
void draw_terrain_view(terrain* t, const terrain_camera& camera, int width, int height);

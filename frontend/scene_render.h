// One complete 3D view of the track from a camera: the frame's animations
// (flaggers, animated textures), the track script's frame handler, the
// ground texture pyramid's refresh, then the sky (or a plain clear), the
// terrain, the riders, the statues, the depth-sorted billboards, the fading
// ghost riders, the debug overlays and the lens flares. The camera becomes
// `view_camera`, which the engine sound hears from. The HUD is drawn on top
// afterwards, in the projection this leaves set.
#pragma once
#include <cstdint>

#include "bike/sound_listener.h"

// The last drawn 3D view: position and orientation are written here; the
// velocity by whoever chose the camera. The same record the engine sound
// takes as its listener.
extern sound_listener& view_camera;

// The opacity of a history-driven rider at `distance` ft from the local
// bike: 0 within half the fade distance, 1 from the full distance on,
// linear between. A fade distance of 0 or less fades nothing (opaque).
float ghost_fade(float distance, float fade_distance);

// Zeroes what the HUD shows of the last view's drawing: billboards drawn,
// texture binds, program switches and the model counters.
void zero_render_statistics();

// position (ft) and orientation (3 x 3 row by row, columns right, up and
// back; the camera looks along minus the back axis); fov in degrees as
// set_perspective takes it; the slot seen from inside, -1 for none.
void render_scene(const float* position, const float* orientation, float fov, int32_t first_person_slot);

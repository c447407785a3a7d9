// The ground texture pyramid: square detail levels of colour, normal and
// specular textures around the viewer, the last covering the whole terrain.
// Levels are rendered step by step into a spare set through one framebuffer
// and swapped in when complete, so nothing half rendered is ever drawn; a
// level that moves keeps the overlap with its old square, and decals
// appended since the last rebuild are drawn on top of every level instead of
// re-rendering it.
#pragma once
#include <cstdint>

#include "terrain/terrain.h"

// Step codes of the level in work (the flags word of slot 16).
const int32_t pyramid_level_start = -1;
const int32_t pyramid_level_done = 15;
// Level flags. Every change marks a level dirty; the decal rebuild shifts
// the flags left, turning dirty into re-render pending. A change other than
// appended decals (edits, the decals toggle, torture) also sets the full
// mark, which the shift turns into full pending: the recent-decal update
// satisfies a plain pending re-render (the appended decals are what changed)
// but never a full one.
const uint32_t pyramid_dirty = 1;          // bit 0
const uint32_t pyramid_rerender = 2;       // bit 1
const uint32_t pyramid_full_dirty = 4;     // bit 2
const uint32_t pyramid_full_rerender = 8;  // bit 3
const uint32_t pyramid_marks = pyramid_dirty | pyramid_full_dirty;
const uint32_t pyramid_pending = pyramid_rerender | pyramid_full_rerender;
const uint32_t pyramid_all_subtiles = 0xffff;

// The per-frame entry: one step of the state machine (until idle in torture
// mode). Returns what pyramid_step returned. It changes the viewport; the
// caller sets its own afterwards.
int terrain_update_textures(terrain* t);

// One step; 1 when it did work, 0 when idle. While the whole-terrain level
// has never been rendered the step runs until it has.
int pyramid_step(terrain* t);

// Marks dirty every level whose square meets the closed rectangle of height
// elements [x0, x1] x [z0, z1].
void terrain_mark_pyramid_dirty(terrain* t, int32_t x0, int32_t z0, int32_t x1, int32_t z1);

// The terrain loader's steps: the framebuffer (and the tile resolution from
// the render options), then the textures of the levels the loader chose and
// of the spare set, all cleared to transparent black.
void create_pyramid_framebuffer(terrain* t);
void setup_pyramid_levels(terrain* t);
void setup_pyramid_level(terrain* t, int32_t level, int32_t side, int32_t resolution);
// Gives every level's textures and the spare set's to the next load of the
// same resolution, and deletes the framebuffer.
void free_ground_pyramid(terrain* t);
// Deletes the textures kept for the next load; for shutdown, while the
// context still exists. (Names kept from a context that has gone are
// forgotten by themselves.)
void free_spare_pyramid_textures();

// Where a level belongs for the viewer cell: whether it is off-centre, and
// its target origin (multiples of S / 4, clamped into the field).
int pyramid_level_off_centre(const terrain* t, const pyramid_level& p);
void pyramid_level_target(const terrain* t, const pyramid_level& p, int32_t* tx, int32_t* tz);

// Decal sub-tiles rendered per step: the ground texture update rate
// setting, 1 .. 16.
extern int32_t ground_texture_update_rate;

// The torture flag: -1 until the environment is read, then 0 or 1.
extern int32_t pyramid_torture;

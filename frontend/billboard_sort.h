// The billboards of one view: each gets a depth key along the camera's back
// axis, those in front of the camera plane are put in far-to-near order with
// four 8-bit counting passes (no comparison sort: up to 2000 dirt particles
// plus the track's own every frame), runs of one texture are gathered where
// that cannot change what covers what on screen, and each run is drawn as
// one quad batch facing the camera.
#pragma once
#include <cstdint>

// Billboards drawn by the last draw_billboards (the HUD's render statistics).
extern int32_t billboards_drawn;

// The depth key of a point at distance `depth` along the camera's back axis:
// floor(1024 depth + 2^24), kept within 0 .. INT32_MAX so that keys of very
// distant points still sort (as the farthest or the nearest).
int32_t billboard_depth_key(double depth);

// One stable counting pass of `count` billboard indexes from source into
// destination, keyed by byte (depth key >> shift) & 255; shift is 0, 8, 16
// or 24.
void radix_pass_billboards(int32_t* destination, const int32_t* source, int32_t count, int32_t shift);

// Writes every billboard's depth key for the camera at `position` whose back
// axis is `back`, and sorts those that are drawn (texture and alpha not 0)
// and lie strictly in front of the camera plane into `order`, farthest first,
// ending with -1. `order` has room for two entries per billboard and at
// least one. The number sorted.
int32_t sort_billboards(const float position[3], const float back[3], int32_t* order);

// Moves a billboard of the same texture as the one at position u up to
// position u + 1 when it is one of the next lookahead - 1 and none of those
// it passes overlaps it on screen; `right` is the camera's right vector on
// the ground (x, z), `camera` its position. Nothing with lookahead 1 or less.
void group_billboard_textures(int32_t* order, int32_t lookahead, const float right[2], const float camera[3]);

// The whole billboard step of a view from `position` with the orientation
// (row by row, columns right, up and back): keys, sort, grouping by
// `lookahead`, and the quads, blended without depth writes and without face
// culling. Nothing is drawn when the camera looks straight up or down.
void draw_billboards(const float position[3], const float orientation[9], int32_t lookahead);

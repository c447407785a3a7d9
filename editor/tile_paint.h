// Mode 14: painting the terrain's tile map. While the left button is held on
// the ground, every tile whose centre lies within the brush radius of the
// segment from the last point to the cursor takes the Tile slider's kind, on
// the first held tic and every 32nd after it, so a held click paints a
// patch at a steady rate and a drag paints a band. The painted tiles are
// written into the tile-map texture at once and the ground texture levels
// over them are drawn again; tile writes wait while the edit lock is set.
#pragma once

// Gives the tile kind to every tile whose centre lies within `radius` feet of
// the segment from (x0, z0) to (x1, z1), then uploads the changed rectangle.
void paint_tiles(float x0, float z0, float x1, float z1, float radius, int kind);

// Held, each tic: one paint step on the first held tic and every 32nd.
void tilemap_held();

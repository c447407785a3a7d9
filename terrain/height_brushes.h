// The two round brushes through which erosion and the editor raise and lower
// the ground. Both weight an element at distance d (in elements) from the
// centre by f(w) = (2w - 3) w^2 + 1, w = d / radius: 1 at the centre, falling
// smoothly to 0 at the rim. While the terrain's edit lock is set they change
// no height, but still mark their blocks dirty and count as a change.
#pragma once
#include "terrain/terrain.h"

// Adds amount * f(w) feet to every element within radius feet of (x, z).
// Returns the sum of the changes inside the disc, counting elements outside
// the field or held by the lock too.
float terrain_brush_add(terrain* t, float x, float z, float radius, float amount);

// Spreads a total height change over the same disc: each element gets
// volume * f(w) / max(S, 1), S the sum of f(w) over the disc.
void terrain_brush_volume(terrain* t, float x, float z, float radius, float volume);

// The starting gates' fall: every gate stands until the drop, then falls
// flat about its own x axis under an angular acceleration of 32 per second
// squared, its fall speed capped at 8 per second; a rider leaning on a gate
// stops its fall for that tic and it restarts from rest.
#pragma once

// One tic of every starting gate (the race tic's step after the particles).
void animate_start_gates();

// The orientation (row-major; columns x, y, z axes) of an object at (x, z)
// turned by `heading` about the ground's normal there; straight up for
// headings of -2 pi or less.
void terrain_aligned_orientation(float orientation[9], float x, float z, float heading);

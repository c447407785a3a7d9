/*
 * Multiplies by a reciprocal length: (3, 0, 4) has sum 25, scale 0.2.
 */
#include "core/vecmath.h"

#include <cmath>

void normalize3(float* v)
{
    float sum = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    float scale = (float)(1.0 / sqrt((double)sum));
    v[0] *= scale;
    v[1] *= scale;
    v[2] *= scale;
}

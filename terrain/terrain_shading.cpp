/*
 * Computes the colour of one height element from its slope, the sun, the stored shadow and the
 * ambient light, at half strength so that light up to twice full brightness fits a byte.
 */
#include "terrain/terrain_shading.h"

#include <cmath>

#include "terrain/terrain_inputs.h"

void terrain_shading_colour(const terrain* t, int32_t column, int32_t row, uint8_t* rgb)
{
    float a = terrain_element(t, column, row + 1) - terrain_element(t, column, row - 1);
    float b = terrain_element(t, column + 1, row) - terrain_element(t, column - 1, row);
    float s = 2.0f * t->spacing;
    // Normal from the height differences across two elements; level ground gives (0, s * s, 0),
    // straight up. It isn't unit length, hence the division below.
    float n[3] = {-b * s, s * s, -a * s};
    float dot = n[0] * lighting.sun[0] + n[1] * lighting.sun[1] + n[2] * lighting.sun[2];
    float length2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    double d = (double)dot * (1.0 / std::sqrt((double)length2));
    if (d < 0.0) d = 0.0;
    if (d > 1.0) d = 1.0;
    uint8_t shadow = t->shadows ? t->shadows[row * t->n + column] : 0;
    d *= 1.0 - (double)shadow / 255.0;
    for (int k = 0; k < 3; k++) {
        // Full sun of 1 with ambient 0.5 gives 1.5 * 127.5 = 191.25, stored as 191.
        double value = (d * lighting.sun_colour[k] + lighting.ambient[k]) * 0.5 * 255.0;
        // Written as a negation so that a NaN also becomes 0.
        if (!(value >= 0.0)) value = 0.0;
        if (value > 255.0) value = 255.0;
        rgb[k] = (uint8_t)value;
    }
}

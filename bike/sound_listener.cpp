#include "bike/sound_listener.h"

#include <cmath>
#include "core/vecmath.h"

sound_listener listener_view = {{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
float menu_volume = 10;
float menu_competitor_volume = 8;

// Seconds per foot of sound at 1,140.63 ft/s.
static const float sound_slowness = 0.0008767085f;
// Closer than 1/32 ft the direction to the source means nothing.
static const float near_squared = 1.0f / 1024;

static void toward_listener(const float position[3], float d[3])
{
    for (int i = 0; i < 3; i++) d[i] = listener_view.position[i] - position[i];
}

float doppler_factor(const float position[3], const float velocity[3])
{
    float d[3];
    toward_listener(position, d);
    float squared = vec_dot(d, d);
    if (squared < near_squared) return 1;
    float length = std::sqrt(squared);
    float n[3] = {d[0] / length, d[1] / length, d[2] / length};
    float f = 1 - sound_slowness * vec_dot(listener_view.velocity, n);
    float c = 1 - sound_slowness * vec_dot(velocity, n);
    // This also covers a source at or past the speed of sound (c <= 0).
    if (f > 8 * c) return 0.125f;
    return f / c;
}

float distance_factor(const float position[3])
{
    float d[3];
    toward_listener(position, d);
    float distance = std::sqrt(vec_dot(d, d));
    return std::fmax(1.0f, (distance - 1) / 48 + 1);
}

int32_t listener_pan(const float position[3])
{
    float d[3];
    toward_listener(position, d);
    float squared = vec_dot(d, d);
    if (squared < near_squared) return 0;
    const float* o = listener_view.orientation;
    float right[3] = {o[0], o[3], o[6]};
    float pan = -vec_dot(right, d) / std::sqrt(squared) * 32767;
    // A listener orientation that is not a rotation must not overflow.
    if (pan != pan) return 0;
    if (pan < -32768) return -32768;
    if (pan > 32767) return 32767;
    return (int32_t)pan;
}

int32_t gain_to_volume(float gain)
{
    float volume = gain * 32767;
    if (volume < 0) return 0;
    if (gain > 1) return 0x7fff;
    if (!(volume >= 0)) return 0; // NaN
    return (int32_t)volume;
}

// Small single-precision vector helpers shared by every subsystem: vectors
// are plain float[3] arrays; the clamps are here too.
#pragma once
#include <cmath>

// Scales a non-zero vector to unit length in place (sum of squares in single
// precision, root and reciprocal in double, the reciprocal rounded to single).
void normalize3(float* v);

inline float vec_dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline void vec_cross(const float a[3], const float b[3], float out[3])
{
    float x = a[1] * b[2] - a[2] * b[1];
    float y = a[2] * b[0] - a[0] * b[2];
    float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

inline float vec_length(const float a[3])
{
    return std::sqrt(vec_dot(a, a));
}

inline void vec_sub(const float a[3], const float b[3], float out[3])
{
    for (int i = 0; i < 3; i++) out[i] = a[i] - b[i];
}

inline void vec_add(const float a[3], const float b[3], float out[3])
{
    for (int i = 0; i < 3; i++) out[i] = a[i] + b[i];
}

inline void vec_scale(const float a[3], float s, float out[3])
{
    for (int i = 0; i < 3; i++) out[i] = a[i] * s;
}

inline void vec_copy(const float a[3], float out[3])
{
    for (int i = 0; i < 3; i++) out[i] = a[i];
}

// Scales to unit length; a zero vector is left as it is.
inline void vec_normalize(float a[3])
{
    float length = vec_length(a);
    if (length > 0)
        for (int i = 0; i < 3; i++) a[i] /= length;
}

// x limited to lo..hi; a NaN stays NaN.
inline float clampf(float x, float lo, float hi)
{
    return x < lo ? lo : x > hi ? hi : x;
}

// x limited to lo..hi through fmin and fmax: a NaN gives hi.
inline float clamp_to_range(float x, float lo, float hi)
{
    return std::fmax(lo, std::fmin(x, hi));
}

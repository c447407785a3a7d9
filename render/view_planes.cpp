// The view's clip planes and the sphere test against them.
#include "render/view_planes.h"

#include <cmath>

#include "render/command_queue.h"
#include "render/matrix_stack.h"

int sphere_outside_view(const float centre[3], float radius)
{
    // The queued matrix operations reach the stacks when played.
    qzglPlayQueue();
    float m[16];
    multiply_matrices(m, top_matrix(1), top_matrix(0));
    auto row = [&m](int i, int k) { return m[k * 4 + i]; };
    for (int p = 0; p < 6; p++) {
        const int axis = p / 2;
        const float sign = p & 1 ? -1.0f : 1.0f;
        float plane[4];
        for (int k = 0; k < 4; k++) plane[k] = row(3, k) + sign * row(axis, k);
        const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        if (!(length > 0)) continue;
        const float distance = plane[0] * centre[0] + plane[1] * centre[1] + plane[2] * centre[2] + plane[3];
        if (distance < -radius * length) return 1;
    }
    return 0;
}

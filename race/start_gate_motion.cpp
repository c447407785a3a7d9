/*
 * Moves the starting gates one tic at a time and turns their statues to match. Before the drop
 * every gate is reset to standing; afterwards its angle runs from 1 to 0 and is turned into a tilt
 * on top of an orientation fitted to the ground. Each gate carries its angle and fall speed from
 * one tic to the next.
 */
#include "race/start_gate_motion.h"

#include <algorithm>
#include <cmath>

#include "race/race_state.h"
#include "terrain/height_queries.h"
#include "core/vecmath.h"

static void normalise(float v[3])
{
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0)
        for (int k = 0; k < 3; k++) v[k] /= length;
}

void terrain_aligned_orientation(float orientation[9], float x, float z, float heading)
{
    const float two_pi = 6.28318530717958647692f;
    float ahead[3] = {std::cos(heading), 0, -std::sin(heading)};
    float n[3] = {0, 1, 0};
    if (heading > -two_pi && race.ground) {
        float h0 = terrain_height(race.ground, x, z);
        // Height differences over one unit along x and z give the normal: ground rising 0.5 per
        // unit of x yields (-0.5, 1, 0) before normalising.
        n[0] = h0 - terrain_height(race.ground, x + 1, z);
        n[2] = h0 - terrain_height(race.ground, x, z + 1);
        normalise(n);
    }
    float z_axis[3], x_axis[3];
    vec_cross(ahead, n, z_axis);
    normalise(z_axis);
    // Both inputs are unit length and at right angles, so x_axis needs no normalising. It follows
    // the slope, where ahead was level.
    vec_cross(n, z_axis, x_axis);
    for (int r = 0; r < 3; r++) {
        orientation[r * 3 + 0] = x_axis[r];
        orientation[r * 3 + 1] = n[r];
        orientation[r * 3 + 2] = z_axis[r];
    }
}

// The gate's statue stands turned back by angle x 3 pi / 16 about its own x
// axis: upright at angle 0, at 3 pi / 16 while up.
static void tilt_gate_statue(statue* s, float heading, float angle)
{
    float base[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Headings of 3.25 or more keep the identity base and ignore the ground.
    if (heading < 3.25f) terrain_aligned_orientation(base, s->position[0], s->position[2], heading);
    float a = angle * 0.5890486225480862f;
    float c = std::cos(a), sn = std::sin(a);
    for (int r = 0; r < 3; r++) {
        float r1 = base[r * 3 + 1], r2 = base[r * 3 + 2];
        s->orientation[r * 3 + 0] = base[r * 3 + 0];
        s->orientation[r * 3 + 1] = c * r1 - sn * r2;
        s->orientation[r * 3 + 2] = sn * r1 + c * r2;
    }
}

void animate_start_gates()
{
    double dt = race.tic_length;
    int32_t now = race.current_tic;
    int32_t drop = race.gate_drop_tic + race_status.playback_delay;
    if (now * dt > drop * dt + 10) return;
    int32_t count = race_status.start_gate_count;
    if (drop > now)
        for (int32_t i = 0; i < count; i++) {
            start_gates[i].angle = 1;
            start_gates[i].fall_speed = 0;
        }
    for (int32_t i = 0; i < count; i++) {
        start_gate* gate = &start_gates[i];
        // A gate that has reached 0 is skipped from the next tic on; its flat pose was already set
        // in the tic it landed.
        if (gate->statue < 0 || gate->statue >= race.statue_count || !(gate->angle > 0)) continue;
        statue* s = &race.statues[gate->statue];
        if (now > drop) {
            if (s->contact_tic == now) {
                gate->fall_speed = 0;
                continue;
            }
            // Speed grows before it is applied: with tics of 0.01 s the first step gives 0.32 and
            // an angle of 0.9968. An undisturbed fall takes about a quarter of a second, just as
            // the speed nears its cap.
            float speed = gate->fall_speed + 32 * (float)dt;
            gate->angle = std::max(0.0f, gate->angle - speed * (float)dt);
            gate->fall_speed = std::min(speed, 8.0f);
        }
        tilt_gate_statue(s, gate->heading, gate->angle);
    }
}

/*
 * Turns the push of wheels on the ground into erosion records and sends them. Each contact sample
 * becomes a weighted direction that is summed with its position. After a foot of travel, or enough
 * samples, the sums are averaged into a point of the wheel's batch. A batch is sent when it is
 * full, when its steps spread too far or when the wheel has gone quiet. This state belongs to each
 * wheel's own struct, while the debug values are shared by all wheels.
 */
#include "terrain/wheel_erosion.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "terrain/erode_queue.h"
#include "terrain/erosion_send.h"
#include "terrain/height_queries.h"

namespace {

// The most recent sample, for the rider code's position log.
struct sample_debug {
    float speed, slip, fx, fz, pfx, pfz;
};
sample_debug last_debug;

float clamp01(float v)
{
    // The negated test sends NaN to 0, which covers the 0 / 0 of a ramp whose two ends are equal.
    if (!(v > 0.0f)) return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

bool all_finite(const float* v, int n)
{
    for (int k = 0; k < n; k++)
        if (!std::isfinite(v[k])) return false;
    return true;
}

void clear_pending(wheel_erosion* we)
{
    we->last_sample_x = we->last_sample_z = 0.0f;
    we->sum_x = we->sum_z = we->sum_direction_x = we->sum_direction_z = 0.0f;
    we->distance = 0.0f;
    we->sample_count = 0;
}

void clear_batch(wheel_erosion* we)
{
    we->point_count = 0;
    we->steps = erosion_step_range{0.0f, 0.0f, 0.0f, 0.0f};
}

// No usable push this tic: a batch that has been quiet for more than 64 tics
// is finished and sent.
void finish_quiet_batch(terrain* t, wheel_erosion* we, int32_t tic)
{
    // With the last point at tic 100, the batch is sent at tic 165 at the earliest.
    if (we->point_count <= 0 || tic - we->last_point_tic <= erosion_quiet_tics) return;
    // Samples still pending become a last point, so they are sent with the batch.
    add_erosion_point(t, we, tic);
    encode_erosion_batch(t, we);
    clear_batch(we);
    clear_pending(we);
}

} // namespace

void wheel_erosion_reset(wheel_erosion* we)
{
    clear_batch(we);
    we->last_point_tic = 0;
    clear_pending(we);
}

// Leaves the batch as it is; callers clear it afterwards, or its points would be sent again.
void encode_erosion_batch(terrain* t, wheel_erosion* we)
{
    if (we->point_count <= 0) return;
    uint8_t record[erosion_record_longest];
    int32_t length = encode_erosion_record(we->points, we->point_count, we->steps, t->extent, record);
    send_erosion_record(record, length);
}

// Leaves the pending sums alone; the caller must restart or clear them.
void add_erosion_point(terrain* t, wheel_erosion* we, int32_t tic)
{
    const int32_t n = we->sample_count;
    if (n <= 0) return;
    if (we->point_count >= erosion_batch_points) {
        encode_erosion_batch(t, we);
        clear_batch(we);
    }
    erode_entry p;
    p.x = (float)((double)we->sum_x / n);
    p.z = (float)((double)we->sum_z / n);
    p.direction_x = (float)((double)we->sum_direction_x / n);
    p.direction_z = (float)((double)we->sum_direction_z / n);
    p.samples = n;

    if (we->point_count == 0) {
        we->points[0] = p;
        we->point_count = 1;
    } else {
        const erode_entry& prev = we->points[we->point_count - 1];
        float step_x = p.x - prev.x, step_z = p.z - prev.z;
        erosion_step_range r = we->steps;
        // The first step is both lowest and highest. If x steps of 0.9 and 1.1 follow each other,
        // the span is 0.2.
        if (we->point_count == 1) {
            r = erosion_step_range{step_x, step_z, step_x, step_z};
        } else {
            if (step_x < r.lowest_x) r.lowest_x = step_x;
            if (step_z < r.lowest_z) r.lowest_z = step_z;
            if (step_x > r.highest_x) r.highest_x = step_x;
            if (step_z > r.highest_z) r.highest_z = step_z;
        }
        if (r.highest_x - r.lowest_x > erosion_batch_span || r.highest_z - r.lowest_z > erosion_batch_span) {
            // The steps would not fit the record's range: the batch goes
            // without this point, which opens the next one.
            encode_erosion_batch(t, we);
            clear_batch(we);
            we->points[0] = p;
            we->point_count = 1;
        } else {
            we->steps = r;
            we->points[we->point_count++] = p;
        }
    }
    we->last_point_tic = tic;
}

void wheel_erosion_sample(terrain* t, wheel_erosion* we, const wheel_erosion_input& contact, int32_t front)
{
    last_debug = sample_debug{0, 0, 0, 0, 0, 0};
    if (!(contact.depth > 0.0f)) {
        finish_quiet_batch(t, we, contact.tic);
        return;
    }
    const float* v = contact.wheel_velocity;
    const float* F = contact.force;
    const float horizontal = std::sqrt(v[0] * v[0] + v[2] * v[2]);
    // Without a travel direction (or with values the physics should never
    // give) the sample has no meaning.
    if (!(horizontal > 0.0f) || !std::isfinite(horizontal) || !all_finite(F, 3) || !all_finite(contact.point, 3) ||
        !all_finite(contact.point_velocity, 3) || !all_finite(v, 3)) {
        finish_quiet_batch(t, we, contact.tic);
        return;
    }
    const float x = contact.point[0], z = contact.point[2];
    const erosion_params* e = erosion_params_at(t, x, z);
    float n[3];
    terrain_normal_at(t, x, z, n);

    const float hx = v[0] / horizontal, hz = v[2] / horizontal;
    const float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const float* s = contact.point_velocity;
    const float slip = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    last_debug.speed = speed;
    last_debug.slip = slip;
    // The force seen along the travel direction: fx is the part across it, fz the part against it.
    last_debug.fx = -(-F[0] * hz + F[2] * hx);
    last_debug.fz = -(F[0] * hx + F[2] * hz);

    // Works with the two speeds in either order. With off at 10 and on at 2, a speed of 4 gives -6
    // / -8 = 0.75.
    const float sf = clamp01((speed - e->off_speed) / (e->on_speed - e->off_speed));
    const float sl = e->slip_base_scale +
                     clamp01((slip - e->slip_lower) / (e->slip_upper - e->slip_lower)) * (e->slip_scale - e->slip_base_scale);
    // Dividing by the squared length makes p * n the force's part along the normal even if n is
    // not of unit length. project_to_ground then sets how much of it is removed: 1 all, 0 none.
    const float p = (F[0] * n[0] + F[1] * n[1] + F[2] * n[2]) / (n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    float gx = (F[0] - p * n[0] * e->project_to_ground) * sf * sl;
    float gz = (F[2] - p * n[2] * e->project_to_ground) * sf * sl;

    const float lateral = -gx * hz + gz * hx;
    // One share of the sideways push is already in g, so a lateral_scale of 3 adds two more. The
    // push along the travel stays unchanged.
    const float extra = (float)((double)e->lateral_scale - 1.0);
    gx += extra * lateral * -hz;
    gz += extra * lateral * hx;
    if (front) {
        gx *= e->front_scale;
        gz *= e->front_scale;
    }
    last_debug.pfx = -(-gx * hz + gz * hx);
    last_debug.pfz = -(gx * hx + gz * hz);

    const float g2 = gx * gx + gz * gz;
    // Compares squares to avoid a root. The second test demands a length above 1/32, which keeps
    // the division by G below well away from 0; the negations also reject NaN.
    if (!(g2 > e->lower * e->lower) || !(g2 > 1.0f / 1024.0f)) {
        finish_quiet_batch(t, we, contact.tic);
        return;
    }
    const float G = std::sqrt(g2);
    const float strength = clamp01((G - e->lower) / (e->upper - e->lower));
    // Replaces the push's length by one from 0.125 to 1. With lower 10, upper 30 and G 20,
    // strength is 0.5 and the length 0.5625.
    const double scale = (double)(0.125f + 0.875f * strength) / (double)G;
    const float dx = (float)(gx * scale), dz = (float)(gz * scale);

    float moved = 0.0f;
    if (we->sample_count > 0) {
        float mx = x - we->last_sample_x, mz = z - we->last_sample_z;
        moved = std::sqrt(mx * mx + mz * mz);
    }
    we->last_sample_x = x;
    we->last_sample_z = z;

    // The sample that triggers the point is not part of it; it becomes the first sample of the
    // next one.
    if (we->sample_count >= erosion_point_samples || we->distance + moved >= 1.0f) {
        const bool full = we->sample_count >= erosion_point_samples;
        const float travelled = we->distance + moved;
        add_erosion_point(t, we, contact.tic);
        we->sum_x = x;
        we->sum_z = z;
        we->sum_direction_x = dx;
        we->sum_direction_z = dz;
        we->sample_count = 1;
        // The foot of travel past the added point carries over into the
        // next one, unless the wheel jumped more than a foot beyond it.
        we->distance = full ? 0.0f : (travelled < 2.0f ? travelled - 1.0f : 0.0f);
        return;
    }
    we->sum_x += x;
    we->sum_z += z;
    we->sum_direction_x += dx;
    we->sum_direction_z += dz;
    we->sample_count++;
    we->distance += moved;
}

void wheel_erosion_debug_text(char* text, size_t size)
{
    if (!size) return;
    const sample_debug& d = last_debug;
    snprintf(text, size, "speed=%.2f\nslip=%.2f\nfx=%.2f\nfz=%.2f\npfx=%.2f\npfz=%.2f\n", d.speed, d.slip, d.fx, d.fz,
             d.pfx, d.pfz);
}

/*
 * Holds the frame loop's decisions as functions that keep no state between calls: what a caller
 * must remember, such as the tic schedule or the histogram, it passes in. Each frame's dt comes
 * from frame_time_step, and next_tic then spends the schedule's target time one tic at a time. The
 * other functions choose the view, scale the clock toward the server's, set sound and upload
 * limits, count laps and place the chase camera.
 */
#include "frontend/frame_timing.h"

#include <climits>
#include <cmath>

int32_t choose_view_state(int32_t state, int track_loaded, int32_t viewed_slot_kind, int has_viewed_rider,
                          int spy, int* local)
{
    *local = viewed_slot_kind == 0;
    // Leaving the title skips the rules below, so a viewed rider who is not local also starts in
    // first person.
    if (state == view_title && track_loaded)
        return has_viewed_rider ? view_first_person : view_trackside;
    if (spy && state == view_trackside) {
        *local = 0;
    } else if (state != view_editor && state != view_third_person && *local) {
        state = view_first_person;
    }
    // The last two checks override the earlier choices, and a missing track wins over a missing
    // rider.
    if (!has_viewed_rider)
        state = view_trackside;
    if (!track_loaded)
        state = view_title;
    return state;
}

int32_t frame_time_bucket(double elapsed)
{
    int32_t bucket = 0;
    double limit = tic_seconds;
    // A 20 ms frame passes the 7.8 and 15.6 ms limits but not 31.25, so it lands in bucket 2.
    // Stopping at 7 keeps the index inside the eight counters.
    while (bucket < 7 && elapsed >= limit) {
        bucket++;
        limit *= 2.0;
    }
    return bucket;
}

double frame_time_step(double frame_start, int connected, float lock_fps, int warp, uint32_t* histogram,
                       const frame_clock_source& clock, double* now_out)
{
    double now = clock.now();
    double elapsed = now - frame_start;
    histogram[frame_time_bucket(elapsed)]++;
    double dt;
    if (!connected && lock_fps > 0.0f) {
        const double period = 1.0 / (double)lock_fps;
        if (elapsed < period) {
            clock.sleep(period - elapsed);
            now = clock.now();
        }
        // A frame that overran still advances by one period, so the race slows down instead of
        // skipping ahead.
        dt = period;
    } else if (!connected && warp) {
        dt = warp_tics_per_frame * tic_seconds;
    } else {
        // Wait for at least one tic instead of spinning.
        while (elapsed < tic_seconds) {
            // The sleep may return early, hence the loop and the fresh reading.
            clock.sleep(tic_seconds - elapsed);
            now = clock.now();
            elapsed = now - frame_start;
        }
        // Time beyond 0.125 s is dropped, since now_out still carries the full clock reading.
        dt = elapsed < longest_time_step ? elapsed : longest_time_step;
    }
    *now_out = now;
    return dt;
}

static float clamp01(float v)
{
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

double server_clock_scale(int32_t server_tic, int32_t current_tic, int32_t gate_drop_tic)
{
    // Zero when the server is exactly one tic ahead; all three formulas then give 1.
    const float x = (float)((double)(server_tic - current_tic - 1) * tic_seconds);
    if (x < 0.0f)
        return (clamp01(x + 1.0f) + 1.0f) * 0.5f;
    if (current_tic < gate_drop_tic)
        return clamp01(x) * 3.0f + 1.0f;
    // Eight tics late is x = 0.0625, which gives 1.0625; the limit of 1.125 is reached at 16 tics.
    // Before the gate drop the factor may rise to 4.
    return clamp01(8.0f * x) * 0.125f + 1.0f;
}

int next_tic(tic_schedule* s, double base, double* moment)
{
    // Simulated time may overshoot the target by less than a tic, and that surplus is carried into
    // the next frame.
    if (!(s->simulated < s->target))
        return 0;
    s->simulated += tic_seconds;
    *moment = base + s->simulated;
    return 1;
}

float engine_volume_factor(int paused, int in_editor, int menu_open, int local)
{
    if (paused || in_editor)
        return 0.0f;
    if (!menu_open)
        return 1.0f;
    return local ? 0.0f : 0.25f;
}

int32_t terrain_upload_budget(int in_editor, double resync_rate)
{
    if (in_editor)
        return INT32_MAX;
    const double blocks = std::pow(2.0, resync_rate);
    // Capped before the cast, because converting a double too large for int32_t is undefined.
    return blocks >= (double)INT32_MAX ? INT32_MAX : (int32_t)blocks;
}

int32_t laps_done(int32_t gates, int32_t first_lap_length, int32_t normal_lap_length)
{
    if (normal_lap_length == 0 || gates < first_lap_length)
        return 0;
    // With lap lengths of 10 and 8, gate 10 completes lap one and gate 18 lap two.
    return (gates - first_lap_length) / normal_lap_length + 1;
}

int warp_restart_due(int32_t leader_gates, int32_t race_laps, int race_finished, int32_t first_lap_length,
                     int32_t normal_lap_length)
{
    if (race_laps <= 0)
        return race_finished;
    if (leader_gates < 0)
        return 0;
    return laps_done(leader_gates, first_lap_length, normal_lap_length) >= race_laps;
}

static void normalise(float v[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f)
        for (int k = 0; k < 3; k++) v[k] /= length;
}

void third_person_camera(const third_person_inputs& in, float (*ground_height_at)(float x, float z),
                         float position[3], float orientation[9])
{
    float direction[3];
    float distance, height;
    if (in.local) {
        direction[0] = in.forward[0];
        direction[1] = 0.0f;
        direction[2] = in.forward[2];
        if (!in.rigid) {
            const float vx = in.velocity[0], vz = in.velocity[2];
            const float speed = std::sqrt(vx * vx + vz * vz);
            if (speed < 30.0f) {
                // Blends from the bike's heading at 10 ft/s to its travel direction at 30, where t
                // reaches 1 and meets the other branch without a jump.
                const float t = clamp01((speed - 10.0f) * 0.05f);
                direction[0] += t * (vx - direction[0]);
                direction[2] += t * (vz - direction[2]);
            } else {
                direction[0] = vx;
                direction[2] = vz;
            }
        }
        for (int k = 0; k < 3; k++) direction[k] = -direction[k];
        distance = in.distance;
        height = in.height;
    } else {
        direction[0] = std::sin(in.orbit_angle);
        direction[1] = 0.0f;
        direction[2] = std::cos(in.orbit_angle);
        distance = in.orbit_distance;
        height = in.orbit_height;
    }
    normalise(direction);
    for (int k = 0; k < 3; k++) position[k] = in.anchor[k] + direction[k] * distance;
    const float ground = ground_height_at(position[0], position[2]) + 5.0f;
    const float above = in.anchor[1] + height;
    // Replaces the height from the loop above: the camera stays at least 5 above the ground
    // beneath it, even when that is higher than the setting asks.
    position[1] = ground > above ? ground : above;

    // Columns right, up, back; the camera looks along minus back.
    float back[3] = {position[0] - in.anchor[0], position[1] - in.anchor[1], position[2] - in.anchor[2]};
    // Taken from the final position, so a camera lifted by the ground still points at the anchor.
    normalise(back);
    float right[3] = {back[2], 0.0f, -back[0]}; // world up x back
    normalise(right);
    const float up[3] = {back[1] * right[2] - back[2] * right[1], back[2] * right[0] - back[0] * right[2],
                         back[0] * right[1] - back[1] * right[0]};
    for (int r = 0; r < 3; r++) {
        orientation[r * 3 + 0] = right[r];
        orientation[r * 3 + 1] = up[r];
        orientation[r * 3 + 2] = back[r];
    }
}

// The auto pilot's driving controller: target speed, wanted lean, roll rate, steering, throttle, brakes and clutch.
#include "race/auto_pilot_drive.h"

#include <cmath>

#include "bike/bike_info.h"
#include "bike/body_pose.h"
#include "bike/drivetrain.h"
#include "bike/rider_accessors.h"
#include "bike/rider_controls.h"
#include "bike/rider_slot.h"
#include "bike/steering.h"
#include "core/vecmath.h"
#include "race/auto_pilot.h"
#include "race/race_state.h"
#include "terrain/height_queries.h"
#include "terrain/terrain.h"
#include "terrain/tile_map.h"

namespace {

const float pi = 3.14159265358979f;

float move_toward_zero(float x, float step)
{
    return x > step ? x - step : x < -step ? x + step : 0;
}

float dot3(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Where point p lies against the line through a and b, in the x-z plane:
// the sign of the cross product, 0 on the line.
float cross_xz(const float a[2], const float b[2], const float p[2])
{
    return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
}

// Side of point p against the line through a and b: a product of exactly 0
// counts with the non-negative side.
int side_xz(const float a[2], const float b[2], const float p[2])
{
    return cross_xz(a, b, p) >= 0;
}

// Each edge must have its ends on different sides of the other's line. Because 0 counts as
// non-negative, two edges on one line do not cross; inside_box has to cover what this leaves out.
int edges_cross(const float a0[2], const float a1[2], const float b0[2], const float b1[2])
{
    return side_xz(a0, a1, b0) != side_xz(a0, a1, b1) && side_xz(b0, b1, a0) != side_xz(b0, b1, a1);
}

// A rider's box in the x-z plane: 2 ft each side, from 4 ft behind to its
// speed + 4 ft ahead. Corners rear left, rear right, front left, front right.
struct rider_box {
    // Bit 0 of the corner index picks the right side and bit 1 the front; the tables in inside_box
    // and boxes_cross depend on this numbering.
    float corner[4][2];
};

rider_box box_of(const float p[3], const velocity_frame& f, float speed)
{
    rider_box b;
    // Speed is in ft/s, so the box reaches one second of travel ahead: at 40 ft/s on the level it
    // runs from 4 ft behind to 44 ft ahead.
    const float ahead = speed + 4;
    for (int c = 0; c < 4; c++) {
        const float side = (c & 1) ? 2.0f : -2.0f;
        // Measured on the rearward axis, so the front edge is negative.
        const float along = (c & 2) ? -ahead : 4.0f;
        b.corner[c][0] = p[0] + side * f.lateral[0] + along * f.rear[0];
        b.corner[c][1] = p[2] + side * f.lateral[2] + along * f.rear[2];
    }
    return b;
}

// Whether p lies strictly inside box a: on the same side of all four edges,
// taken round the box.
int inside_box(const rider_box& a, const float p[2])
{
    // Corners are stored in left-right pairs; walking them as 0, 1, 3, 2 follows the outline,
    // while 0, 1, 2, 3 would run along the diagonals.
    static const int ring[4] = {0, 1, 3, 2};
    int first = -1;
    for (int k = 0; k < 4; k++) {
        const float c = cross_xz(a.corner[ring[k]], a.corner[ring[(k + 1) % 4]], p);
        if (c == 0) return 0;
        const int side = c > 0;
        // The first edge only sets the side to match, so it makes no difference which way round
        // the outline runs.
        if (first < 0) first = side;
        else if (side != first) return 0;
    }
    return 1;
}

// Two boxes overlap when an edge of one crosses an edge of the other, or a
// corner of one lies inside the other. Every edge is tried against every
// edge: a rider straight ahead on the same heading has its sides along ours,
// so like edges alone (left with left, front with front) never cross for it,
// and the rider this test exists for went unseen.
int boxes_cross(const rider_box& a, const rider_box& b)
{
    // Left, right, front and rear edges, as corner pairs.
    static const int edges[4][2] = {{0, 2}, {1, 3}, {2, 3}, {0, 1}};
    for (const auto& e : edges)
        for (const auto& f : edges)
            if (edges_cross(a.corner[e[0]], a.corner[e[1]], b.corner[f[0]], b.corner[f[1]])) return 1;
    // A box wholly within the other crosses none of its edges, hence the corner test in both
    // directions.
    for (int c = 0; c < 4; c++)
        if (inside_box(a, b.corner[c]) || inside_box(b, a.corner[c])) return 1;
    return 0;
}

struct rider_motion {
    float position[3];
    float velocity[3];
    float speed;
    velocity_frame frame;
};

rider_motion motion_of(const rider_slot* slot)
{
    rider_motion m;
    dBodyID frame = slot->bodies[BODY_FRAME];
    body_position(frame, m.position);
    body_velocity(frame, m.velocity);
    m.speed = vec_length(m.velocity);
    m.frame = velocity_frame_of(m.velocity);
    return m;
}

float vertical_wheel_force(const wheel_contact& w)
{
    // A wheel off the ground counts as carrying nothing, whatever its feedback still holds.
    return w.depth > 0 ? (float)w.feedback.f1[1] : 0.0f;
}

// The rider ahead that this rider must not run into: speed cap and, when
// closing fast, the blend toward its tangential speed.
void riders_ahead(rider_slot* slot, const rider_motion& me, float M, float* d)
{
    const rider_box mine = box_of(me.position, me.frame, me.speed);
    const float my_forward[3] = {-me.frame.rear[0], -me.frame.rear[1], -me.frame.rear[2]};
    const rider_slot* nearest = nullptr;
    rider_motion other_motion{};
    // Squared feet, so a rider 1000 ft away or farther is not considered.
    float best = 1000000;
    for (int32_t s = 0; s < RIDER_SLOTS; s++) {
        const rider_slot* other = race.riders[s];
        if (!other || other == slot) continue;
        const rider_motion o = motion_of(other);
        if (!boxes_cross(mine, box_of(o.position, o.frame, o.speed))) continue;
        const float to_other[3] = {o.position[0] - me.position[0], o.position[1] - me.position[1],
                                   o.position[2] - me.position[2]};
        const float its_forward[3] = {-o.frame.rear[0], -o.frame.rear[1], -o.frame.rear[2]};
        const float it_ahead = dot3(to_other, my_forward);
        const float me_ahead = -dot3(to_other, its_forward);
        // Compares how far the other is ahead along our motion with how far we are ahead along its
        // motion. Ten feet behind on the same heading gives 10 against -10 and counts; head-on
        // gives 10 against 10 and does not. Seen from the other rider the two values swap, so at
        // most one of a pair gives way.
        if (!(it_ahead > me_ahead)) continue;
        const float d2 = to_other[0] * to_other[0] + to_other[2] * to_other[2];
        if (d2 < best) {
            best = d2;
            nearest = other;
            other_motion = o;
        }
    }
    if (!nearest) return;
    const rider_motion& o = other_motion;
    float rel[3];
    // Taken from the centre of our current turn, which lies M along the lateral axis. Removing the
    // velocity along rel then leaves the other's speed round that centre.
    for (int i = 0; i < 3; i++) rel[i] = o.position[i] - (me.position[i] + M * me.frame.lateral[i]);
    const float rel2 = dot3(rel, rel);
    float g_vec[3];
    const float along = rel2 > 0 ? dot3(o.velocity, rel) / rel2 : 0;
    for (int i = 0; i < 3; i++) g_vec[i] = o.velocity[i] - rel[i] * along;
    // A rider not moving our way counts as standing still, whatever its real speed.
    const float g = dot3(g_vec, me.frame.rear) < 0 ? vec_length(g_vec) : 0;
    float between[3];
    vec_sub(o.position, me.position, between);
    const float D = vec_length(between);
    const float clock = (float)std::fmin(race.current_tic * race.tic_length - race.gate_drop_tic * race.tic_length, 100.0);
    const float R = race_aggression(clock);
    // The wanted gap runs from 12 ft at no aggression to 20 ft at full. Inside it the cap is the
    // other's speed, less up to a quarter as R nears 1.
    const float S = 8 * R + 12;
    if (D < S) {
        *d = std::fmin(*d, g * (1 - R / 4));
    } else if (*d > g) {
        const float m = me.speed;
        // The time to slow from m to g at 5 ft/s each second. The next line takes the ground
        // gained on the other in that time, less the gap. For m 40, g 30 and D 28: tau is 2,
        // overlap is 80 - 10 - 60 - 28 = -18, and with S at 20 the target moves two thirds of the
        // way to g.
        const float tau = (m - g) / 5;
        const float overlap = m * tau - 2.5f * tau * tau - g * tau - D;
        if (overlap > -S) {
            // Held up by another rider: this segment says nothing about the line.
            for (int& id : slot->recent_line_ids) id = 0;
            *d = *d + clamp_to_range((S + overlap) / 3, 0, 1) * (g - *d);
        }
    }
}

// The lean the ground and its grip allow at one point: N kept within the
// grip angle of the current lean, less the ground's camber.
float limit_lean_at(const rider_slot* slot, float x, float y, float z, float N, float lambda)
{
    (void)y;
    const terrain* t = race.ground;
    if (!t || !t->heights) return N;
    float n[3];
    terrain_normal_at(t, x, z, n);
    dVector3 local;
    dBodyVectorFromWorld(slot->bodies[BODY_FRAME], n[0], n[1], n[2], local);
    // The normal is in the frame's own axes here, so this angle is relative to the leaning bike;
    // taking it from lambda brings the allowed window back to the measure N uses.
    const float camber = std::atan2((float)local[0], (float)local[1]);
    // Without tile data, or with a kind past the table, the friction stays 1, which allows pi/4 to
    // each side.
    float mu = 1;
    if (t->tile_map && t->tile_kind_count > 0) {
        const int32_t kind = tile_kind_at(t, x, z);
        if (kind < t->tile_kind_count) mu = t->tiles.friction[kind][0];
    }
    const float grip = std::fmin(std::atan(mu), 3 * pi / 8);
    return clamp_to_range(N, lambda - camber - grip, lambda - camber + grip);
}

} // namespace

velocity_frame velocity_frame_of(const float v[3])
{
    velocity_frame f{{1, 0, 0}, {0, 0, 1}};
    const float length = vec_length(v);
    // Written as a negated test so that a NaN length also gets the default axes. Both axes are
    // divided by the full 3D speed, so on a climb lateral is shorter than 1: velocity (0, 30, -40)
    // gives lateral (0.8, 0, 0).
    if (!(length > 1e-6f)) return f;
    f.lateral[0] = -v[2] / length;
    f.lateral[1] = 0;
    f.lateral[2] = v[0] / length;
    for (int i = 0; i < 3; i++) f.rear[i] = -v[i] / length;
    return f;
}

int rider_boxes_overlap(const float p0[3], const float v0[3], const float p1[3], const float v1[3])
{
    return boxes_cross(box_of(p0, velocity_frame_of(v0), vec_length(v0)),
                       box_of(p1, velocity_frame_of(v1), vec_length(v1)));
}

float current_turn_radius(float m, float lambda, float k)
{
    // Balance of a steady turn with gravity as 32 ft/s2: radius = -m * m / (32 k tan(lambda)). At
    // 40 ft/s, k 1 and a lean of -pi/4 this gives 50 ft, a centre to the right.
    const double denominator = 32.0 * std::tan((double)lambda) * k;
    const double radius = -(double)m * m / denominator;
    // An upright bike divides by zero here; the sign of the lean, including that of a negative
    // zero, then picks the side.
    if (!std::isfinite(radius) || std::fabs(radius) > straight_radius)
        return (std::signbit(lambda) ? 1 : -1) * straight_radius;
    return (float)radius;
}

float turn_radius_toward(float x, float z, float M)
{
    // Besides giving the tightest turn toward the target's side, this return leaves z negative
    // below, so D cannot be zero.
    if (z >= 0) return x < 0 ? -10.0f : 10.0f;
    const double rho = std::fabs((double)M);
    const double D = std::sqrt(((double)x - M) * ((double)x - M) + (double)z * z);
    // Triples the target's distance from the current circle: the new distance to the centre is 3 D
    // - 2 rho. With rho 50, a target at 52 moves to 56, while one already on the circle stays put,
    // so a turn that already fits is kept.
    const double push = 3 - 2 * rho / D;
    const double xp = M + ((double)x - M) * push;
    const double zp = -(double)z * push;
    // Keeps the division below away from zero for a target almost dead ahead, on the side xp has.
    if (std::fabs(xp) < 0.000001) return (float)((1e-12 + zp * zp) / (2 * (xp < 0 ? -0.000001 : 0.000001)));
    // The circle through the bike, tangent to its motion, that also passes through the pushed
    // target. For xp 10 and zp 30 it is 1000 / 20 = 50 ft.
    const double r = (xp * xp + zp * zp) / (2 * xp);
    if (!(std::fabs(r) <= straight_radius)) return (r < 0 ? -1 : 1) * straight_radius;
    return (float)r;
}

float turn_radius_to(const rider_slot* slot, float q, float M, const velocity_frame& frame)
{
    const int32_t i = (int32_t)q;
    const line_point* a = buffer_point(slot, i);
    const line_point* b = buffer_point(slot, i + 1);
    // An empty buffer gives no point, so the bike goes straight, with the sign of its current
    // turn.
    if (!a) return (M < 0 ? -1 : 1) * straight_radius;
    const float f = q - (float)i;
    float p[3];
    body_position(slot->bodies[BODY_FRAME], p);
    const float t[3] = {a->x + (b->x - a->x) * f - p[0], a->y + (b->y - a->y) * f - p[1],
                        a->z + (b->z - a->z) * f - p[2]};
    return turn_radius_toward(dot3(t, frame.lateral), dot3(t, frame.rear), M);
}

float race_aggression(float clock)
{
    // The second factor stays at 1 until 20 s, so aggression holds its peak from 5 s to 20 s. At 4
    // s the result is 0.5, at 60 s it is 0.6.
    return clamp_to_range((clock - 3) / 2, 0, 1) * clamp_to_range((120 - clock) / 100, 0, 1);
}

void slow_riding(drive_targets* t, float m)
{
    if (m < 7.5f) {
        t->throttle_factor = 1;
        t->lean = 0;
    } else if (m < 10) {
        // Starts from 0 at 7.5 ft/s, so there is no jump between the two branches. At 8.75 ft/s it
        // is 0.5: half the lean, and a throttle factor halfway to 1.
        const float o = clamp_to_range(0.4f * (m - 7.5f), 0, 1);
        t->throttle_factor = 1 + o * (t->throttle_factor - 1);
        t->lean *= o;
    }
}

void jump_approach(drive_targets* t, float h, float takeoff_speed, float m)
{
    if (!(h < 3)) return;
    // Grows from 0 at 3 s to 1 at 1 s before take-off and stays there. At 2 s it is 0.5, which
    // makes the lean limit P about 0.88.
    const float o = clamp_to_range((3 - h) / 2, 0, 1);
    const float P = pi / 2 - o * 1.3744469f;
    t->throttle_factor += (1 - t->throttle_factor) * o;
    // Taking the larger of the recorded speed plus 2 and the present speed means that, at full
    // blend, the bike is never asked to slow down for the jump.
    t->speed += o * (std::fmax(std::fabs(takeoff_speed) + 2, m) - t->speed);
    t->lean = clamp_to_range(t->lean, -P, P);
    t->roll_limit += clamp_to_range((3 - h) / 3, 0, 1) * (pi / 8 - t->roll_limit);
}

int32_t straight_points_ahead(const rider_slot* slot, int32_t l, const velocity_frame& frame)
{
    const int32_t count = slot->line_points.count;
    const int32_t end = count < l + 7 ? count : l + 7;
    // The caller must tell -1 from 0: -1 leaves its gain and roll limit alone, while 0 means the
    // very next point is already off the straight.
    if (l + 1 >= end) return -1;
    float p[3];
    body_position(slot->bodies[BODY_FRAME], p);
    const line_point* points = array_items<line_point>(&slot->line_points);
    int32_t i = l + 1 < 0 ? 0 : l + 1;
    for (; i < end; i++) {
        const float rel[3] = {points[i].x - p[0], 0, points[i].z - p[2]};
        const float ahead = -(rel[0] * frame.rear[0] + rel[2] * frame.rear[2]);
        const float side = rel[0] * frame.lateral[0] + rel[2] * frame.lateral[2];
        // Stops at the first point that fails, so later points back in line do not count. An
        // eighth is about 7 degrees to either side.
        if (!(ahead > 0) || std::fabs(side) > ahead / 8) break;
    }
    return i - (l + 1);
}

void speed_controls(rider_slot* slot, float m, float d)
{
    const float full = rider_is_crashed(slot) ? 0.0f : 1.0f;
    // With the rear wheel in the air the target speed plays no part: throttle, clutch and rear
    // brake serve only to correct the pitch, and the function returns before the speed bands.
    if (slot->rear_contact.depth <= 0) {
        rider_set_clutch(slot, 1);
        rider_set_front_brake(slot, 0);
        rider_set_rear_brake(slot, 0);
        const dReal* w = dBodyGetAngularVel(slot->bodies[BODY_FRAME]);
        dVector3 local;
        dBodyVectorFromWorld(slot->bodies[BODY_FRAME], w[0], w[1], w[2], local);
        // A rate in radians per second about the frame's x axis, not an angle.
        const float pitch = (float)local[0];
        float front[3], rear[3];
        body_position(slot->bodies[BODY_FRONT_WHEEL], front);
        body_position(slot->bodies[BODY_REAR_WHEEL], rear);
        if ((front[1] < rear[1] && pitch < 0) || pitch < -pi / 4) {
            // Nose down in the air: the spinning rear wheel lifts it.
            rider_set_throttle(slot, full);
            rider_set_clutch(slot, 0.125f);
        } else {
            rider_set_throttle(slot, 0);
            rider_set_clutch(slot, 0.125f);
            if (front[1] > rear[1] + 1 && pitch >= -pi / 8) {
                // Nose high: the rear brake brings it down.
                rider_set_clutch(slot, 0);
                rider_set_rear_brake(slot, 1);
            }
        }
        return;
    }
    // Three bands that meet without a step. For d 40: full throttle below 39, 0.6 at 39.4, none at
    // 40, then both brakes rising to full at 41, 0.3 at 40.3.
    if (m < d - 1) {
        rider_set_throttle(slot, full);
        rider_set_front_brake(slot, 0);
        rider_set_rear_brake(slot, 0);
    } else if (m < d) {
        rider_set_throttle(slot, full * std::fmin(d - m, 1.0f));
        rider_set_front_brake(slot, 0);
        rider_set_rear_brake(slot, 0);
    } else {
        rider_set_throttle(slot, 0);
        const float brake = clamp_to_range(m - d, 0, 1);
        rider_set_front_brake(slot, brake);
        rider_set_rear_brake(slot, brake);
    }
    if (slot->gear > 0) {
        rider_set_clutch(slot, 1);
    } else {
        const bike_info* row = rider_get_bike_info(slot);
        const float rpm = slot->engine_speed * 9.549296585513721f;
        const float down = row ? row->shift_down_rpm : 0;
        // In gear 0 the clutch follows the engine speed over the 1000 rpm below the shift-down
        // point: for 5000 rpm it is 0 at 4000, 0.5 at 4500 and 1 from 5000 up.
        rider_set_clutch(slot, clamp_to_range((rpm - (down - 1000)) / 1000, 0, 1));
    }
}

void auto_pilot_drive(rider_slot* slot)
{
    const double h = race.tic_length;
    // More than 3 seconds without progress hands the bike over to recovery; this tic then leaves
    // the control channels as they were.
    if ((race.current_tic - slot->last_progress_tic) * h > 3) {
        slot->recovery_count = 3;
        return;
    }
    rider_set_dab(slot, 0);
    const float p = line_progress(slot);
    const int32_t l = (int32_t)p;
    const rider_motion me = motion_of(slot);
    const float m = me.speed;
    const int32_t count = slot->line_points.count;

    // The recorded speed along the line and the time to the next take-off.
    const line_point* at = buffer_point(slot, l);
    // The buffer must hold at least one point by now, since the results are used without a check
    // for NULL.
    const float t = std::fabs(at->speed), t1 = std::fabs(buffer_point(slot, l + 1)->speed);
    drive_targets target{};
    target.speed = t + (t1 - t) * (p - (float)l);
    const int32_t a = first_airborne_ahead(slot, l);
    // Stands for no jump in sight; it is far beyond the 2 and 3 second limits tested later, which
    // keeps all the jump handling off.
    float takeoff = 1000000;
    if (a >= 0) {
        const float dx = at->x - me.position[0], dy = at->y - me.position[1], dz = at->z - me.position[2];
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Time to reach the current point, plus a quarter second for each point from there to the
        // airborne one. A bike at rest gets the no-jump value instead of a division by zero.
        takeoff = (m > 0.001f ? distance / m : 1000000.0f) + (float)(a - l) * 0.25f;
    }

    dBodyID frame = slot->bodies[BODY_FRAME];
    const dReal* w = dBodyGetAngularVel(frame);
    dVector3 omega;
    dBodyVectorFromWorld(frame, w[0], w[1], w[2], omega);
    const float roll_rate = (float)omega[2];
    const float lambda = body_lean_angle(frame);

    // Wheel load over the bike's weight, less 1, and at least 1: it exceeds 1 only when the load
    // passes twice the weight. A load of three weights gives 2 and halves the roll-rate limit.
    const float k = std::fmax((vertical_wheel_force(slot->front_contact) + vertical_wheel_force(slot->rear_contact)) /
                                      (32 * slot->total_mass) -
                                  1,
                              1.0f);
    target.roll_limit = pi / k;
    const float M = current_turn_radius(m, lambda, k);

    // Needs the recorded speed already in target.speed, since it only adjusts what it finds; the
    // lean limit and the jump then work on the result.
    riders_ahead(slot, me, M, &target.speed);

    // Look-ahead and the turn radius to follow.
    float gain = 4, radius;
    if (slot->gates_passed < 1) {
        radius = turn_radius_to(slot, p + 4, M, me.frame);
    } else {
        // Full from 1.5 s before take-off, zero at 2 s.
        const float jump = clamp_to_range(2 * (2 - takeoff), 0, 1);
        float q = p + 2;
        const int32_t straight = straight_points_ahead(slot, l, me.frame);
        if (straight >= 0) {
            // Damps the roll response on long straights: up to 3 points leave it whole, 6 points
            // give 14/17, a gain of about 3.3.
            const float c = clamp_to_range((float)(20 - straight) * 0.05882353f, 0, 1);
            gain = 4 * c;
            target.roll_limit *= c;
        }
        // This can only hold when an airborne point was found, so a is a valid index inside the
        // block.
        if (takeoff < 2) {
            // Aim between the line and the line of the jump.
            const int32_t last = count - 1;
            const line_point* Z = buffer_point(slot, l + 3 < last ? l + 3 : last);
            const line_point* K0 = buffer_point(slot, a < last ? a : last);
            const line_point* K3 = buffer_point(slot, a + 3 < last ? a + 3 : last);
            const float to_z[3] = {Z->x - me.position[0], Z->y - me.position[1], Z->z - me.position[2]};
            const float jump_dir[3] = {K3->x - K0->x, K3->y - K0->y, K3->z - K0->z};
            float aim[3];
            for (int i = 0; i < 3; i++) aim[i] = to_z[i] + jump * (jump_dir[i] - to_z[i]);
            radius = turn_radius_toward(dot3(aim, me.frame.lateral), dot3(aim, me.frame.rear), M);
        } else {
            // Looks one point farther on a long straight with a lean under pi/8, which makes for
            // gentler corrections.
            if (straight > 4 && std::fabs(lambda) < 0.39269908f) q = p + 3;
            radius = turn_radius_to(slot, q, M, me.frame);
        }
    }

    // The inverse of current_turn_radius: 40 ft/s on a 50 ft radius with k 1 gives atan2(-32, 32),
    // a lean of -pi/4.
    const float theta = std::atan2(-m * m / radius, 32 * k);

    // The lean the ground allows along the next points.
    float N = theta;
    // Runs from far to near because each clamp can override the one before: the nearest point
    // outranks the distant ones, and the ground a quarter second ahead of the front wheel has the
    // last word.
    for (int32_t j = l + 4; j >= l; j--) {
        const line_point* q = buffer_point(slot, j);
        N = limit_lean_at(slot, q->x, q->y, q->z, N, lambda);
    }
    {
        float wheel[3], v[3];
        body_position(slot->bodies[BODY_FRONT_WHEEL], wheel);
        body_velocity(slot->bodies[BODY_FRONT_WHEEL], v);
        N = limit_lean_at(slot, wheel[0] + 0.25f * v[0], wheel[1], wheel[2] + 0.25f * v[2], N, lambda);
    }
    // The ground refused the full lean, so the speed drops to what the smaller lean can hold on
    // the same radius: 50 ft, k 1 and a lean of 0.5 allow about 29.6 ft/s. The cap of 1.5 keeps
    // the tangent finite. The tic is kept for the throttle ramp at the end.
    if (N != theta) {
        slot->lean_limited_tic = race.current_tic;
        const float lean = std::fmin(std::fabs(N), 1.5f);
        target.speed = std::fmin(target.speed, std::sqrt(32 * k * std::fabs(radius) * std::tan(lean)));
    }
    target.lean = N;

    // How much throttle the front tyre's slip allows.
    float slip = 0;
    if (slot->front_contact.depth < 0) {
        target.throttle_factor = 1;
    } else {
        slip = vec_length(slot->front_contact.point_velocity);
        // No slip leaves the factor at 1, 8 ft/s halves it and 16 ft/s or more cuts it to 0.
        target.throttle_factor = clamp_to_range((16 - slip) / 16, 0, 1);
    }
    slow_riding(&target, m);
    jump_approach(&target, takeoff, at->speed, m);

    // The roll rate that brings the lean, faster back toward upright.
    float r = gain * (target.lean - lambda);
    // A roll toward upright may be twice as fast as one into the lean.
    if ((r >= 0 && lambda < 0) || (r < 0 && lambda >= 0)) target.roll_limit *= 2;
    r = clamp_to_range(r, -target.roll_limit, target.roll_limit);

    rider_set_full_lock_speed(slot, 1);
    rider_set_restricted_lock_speed(slot, 50);
    // The lock opens from 1 degree when no roll is wanted to 5 degrees at pi radians per second or
    // more.
    rider_set_restricted_lock(
        slot, clamp_to_range((4 * clamp_to_range(std::fabs(r) / pi, 0, 1) + 1) * pi / 180, 0, pi / 4));

    // Steering: follow the front wheel's slip, and on grip steer for the
    // roll rate.
    dJointID head = slot->joints[JOINT_STEERING_HEAD];
    const float delta = (float)dJointGetHingeAngle(head), delta_rate = (float)dJointGetHingeAngleRate(head);
    const float phi = front_wheel_slip_angle(slot);
    const float Delta = move_toward_zero(clamp_to_range(phi - delta, -0.25f, 0.25f), 1.0f / 32);
    // Asks for a steering rate of 8 times the remaining angle and subtracts the present rate,
    // which damps the swing toward the slip angle.
    const float u = move_toward_zero(8 * Delta - delta_rate, 0.0004166667f);
    const float f = u < -4.0f / 3 ? -2.0f / 3 : u > 4.0f / 3 ? 2.0f / 3 : u / 2;
    float steering;
    if (slot->front_contact.depth <= 0) {
        steering = f;
    } else {
        // Once the front tyre slides at 4 ft/s or more, steering for the roll rate gives way
        // entirely to following the slip.
        const float grip = clamp_to_range((4 - slip) / 4, 0, 1);
        // Ignores an eighth of a radian per second of error: a difference of 0.2 leaves 0.075,
        // which commands 0.3 at full grip.
        const float error = (roll_rate - r) + clamp_to_range(r - roll_rate, -0.125f, 0.125f);
        steering = clamp_to_range((4 * error - f) * grip + f, -1, 1);
    }
    rider_set_steering(slot, steering);
    speed_controls(slot, m, target.speed);

    // Must come after speed_controls, whose throttle is scaled here and then replaced by the
    // ramped value.
    const float e = target.throttle_factor * slot->controls.throttle;
    if ((race.current_tic - slot->lean_limited_tic) * h <= 0.125)
        slot->throttle_ramp = std::fmin(slot->throttle_ramp + 1.0f / 32, e);
    else
        slot->throttle_ramp = std::fmax(slot->throttle_ramp - 1.0f / 32, std::fmin(e, 1.0f));
    const float throttle = std::fmin(slot->throttle_ramp, 1.0f);
    // The negated test turns a NaN throttle into 0 as well.
    rider_set_throttle(slot, rider_is_crashed(slot) || !(throttle > 0) ? 0.0f : throttle);
}

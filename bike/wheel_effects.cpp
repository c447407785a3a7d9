/*
 * Turns the contacts of a rider's two wheels into flying dirt and water, treadmarks and erosion
 * samples. For particles, spawn_roost sets a cap from the density option and roost_for_wheel picks
 * the roost types of the tile under the contact, each thrown as a splash or as dirt. Particles and
 * treadmarks refresh the contacts first unless the slot marks them as external. rider_feed_erosion
 * doesn't, so the contacts must be current when it is called. Treadmark and erosion state stays in
 * the slot between tics.
 */
#include "bike/wheel_effects.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <ode/ode.h>

#include "bike/ground_contacts.h"
#include "bike/race_shared.h"
#include "bike/rider_services.h"
#include "bike/rider_slot.h"
#include "core/vecmath.h"
#include "bike/wheel_contact.h"
#include "core/random.h"
#include "render/render_options.h"
#include "terrain/terrain.h"
#include "terrain/tile_map.h"
#include "terrain/treadmarks.h"
#include "terrain/wheel_erosion.h"

static const float pi = 3.14159265358979323846f;
// One over the square root of 2: the normal and the side vector are perpendicular units, so this
// brings their sum back to length 1.
static const float splash_spread = 0.7071067811865476f;
static const int log_text_bytes = 1024;

static float tic_length()
{
    return (float)race.tic_length;
}

// Uniform in 0..1 from the low 24 bits of the generator.
static float uniform24()
{
    // A float holds 24 bits exactly, so the largest result is just under 1 and 1 itself never
    // comes out.
    return (mt_rand() & 0xffffff) / 16777216.0f;
}

static bool all_finite(const float v[3])
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// A particle is only handed to the pool when the physics gave sane numbers.
static void throw_particle(const float position[3], const float velocity[3], const roost_type* type)
{
    if (!all_finite(position) || !all_finite(velocity)) return;
    if (rider_services.spawn_roost_particle) rider_services.spawn_roost_particle(position, velocity, type);
}

static void refresh_contacts(rider_slot* slot)
{
    if (!(slot->contacts_external & 1)) refresh_wheel_contacts(slot);
}

static void body_linear_velocity(dBodyID body, float v[3])
{
    const dReal* p = dBodyGetLinearVel(body);
    for (int i = 0; i < 3; i++) v[i] = (float)p[i];
}

static void throw_splash(const wheel_contact* wc, const roost_type* type, int count)
{
    float v[3], nrm[3], t[3] = {0, 0, 0};
    body_linear_velocity(wc->wheel, v);
    vec_copy(wc->normal, nrm);
    float along = vec_dot(v, nrm);
    // Taking out the part along the normal leaves the speed over the ground, so a wheel dropping
    // straight down adds nothing to J.
    for (int i = 0; i < 3; i++) v[i] -= along * nrm[i];
    float J = vec_length(v);
    // A wheel standing still throws straight out of the water, slowly.
    if (J > 0) vec_scale(v, 1 / J, t);
    float side[3], directions[2][3];
    vec_cross(nrm, t, side);
    for (int i = 0; i < 3; i++) {
        directions[0][i] = (nrm[i] + side[i]) * J * splash_spread;
        directions[1][i] = (nrm[i] - side[i]) * J * splash_spread;
    }
    for (int i = 0; i < count; i++) {
        float u[3], position[3];
        // The tic's parity swaps the sides, so a count of 1 still sprays left and right on
        // alternate tics. A count of 3 gives sides 0, 1, 0 on an even tic and 1, 0, 1 on an odd
        // one.
        vec_copy(directions[((i ^ race.current_tic) & 1) ? 1 : 0], u);
        // Spreads the starting points over the tic's motion: with a count of 4 they are advanced
        // by 0, 1/4, 1/2 and 3/4 of a tic, not bunched at the contact.
        float lead = i * tic_length() / count;
        for (int k = 0; k < 3; k++) position[k] = wc->point[k] + u[k] * lead;
        for (float& c : u) c += (uniform24() - 0.5f) * type->randomize;
        vec_scale(u, type->vscale * uniform24(), u);
        throw_particle(position, u, type);
    }
}

float roost_spread(const roost_type* type, float spin2, float limit)
{
    // The ramp is linear in squared spin, which spares the caller a square root. With speeds 10
    // and 30 and spin 20, x is (400 - 100) / 800 = 0.375, so angles 0.1 and 0.5 give 0.25 before
    // the limit.
    float slow2 = type->slow_speed * type->slow_speed, fast2 = type->fast_speed * type->fast_speed;
    float range = fast2 - slow2;
    // Equal slow and fast speeds make the ramp a step at that speed.
    float x = range != 0 ? clampf((spin2 - slow2) / range, 0, 1) : spin2 >= slow2 ? 1.0f : 0.0f;
    return std::fmin(limit, type->slow_angle + (type->fast_angle - type->slow_angle) * x);
}

// Rodrigues' rotation of v about the unit axis k by angle a.
static void rotate_about(const float v[3], const float k[3], float a, float out[3])
{
    float c = std::cos(a), s = std::sin(a), kv[3];
    vec_cross(k, v, kv);
    float d = vec_dot(k, v) * (1 - c);
    for (int i = 0; i < 3; i++) out[i] = v[i] * c + kv[i] * s + k[i] * d;
}

static void throw_dirt(const wheel_contact* wc, const roost_type* type, int count, float limit)
{
    const float* slip = wc->point_velocity;
    if (vec_dot(slip, slip) < type->slip_threshold * type->slip_threshold) return;
    float v[3];
    body_linear_velocity(wc->wheel, v);
    float spread = pi / 64;
    // Slip against the direction of travel means the tread is being driven backward. Otherwise, as
    // under braking, the narrow default spread stays.
    if (vec_dot(slip, v) < 0) {
        // The tyre spins faster than the bike moves.
        const dReal* w = dBodyGetAngularVel(wc->wheel);
        float spin2 = (float)(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        spread = roost_spread(type, spin2, limit);
    }
    const dReal* c = dBodyGetPosition(wc->wheel);
    const dReal* R = dBodyGetRotation(wc->wheel);
    float centre[3] = {(float)c[0], (float)c[1], (float)c[2]};
    // ODE stores rotations as rows of four, so elements 0, 4 and 8 are the wheel's X axis in world
    // space, already of the unit length rotate_about needs.
    float axle[3] = {(float)R[0], (float)R[4], (float)R[8]};
    float offset[3];
    vec_sub(wc->point, centre, offset);
    for (int i = 0; i < count; i++) {
        float a = spread * uniform24();
        float turned[3], position[3], u[3];
        // Turned back the way the tyre rolls: behind and above the contact.
        rotate_about(offset, axle, -a, turned);
        vec_add(centre, turned, position);
        dVector3 pv;
        // The velocity is taken at the turned point and includes the wheel's spin, so dirt
        // released higher up the tyre leaves at a steeper angle.
        dBodyGetPointVel(wc->wheel, position[0], position[1], position[2], pv);
        for (int k = 0; k < 3; k++) u[k] = (float)pv[k];
        float lead = i * tic_length() / count;
        for (int k = 0; k < 3; k++) position[k] += u[k] * lead;
        for (float& e : u) e += (uniform24() - 0.5f) * type->randomize;
        vec_scale(u, type->vscale, u);
        throw_particle(position, u, type);
    }
}

void roost_for_wheel(const wheel_contact* wc, int n, float limit)
{
    const terrain* t = race.ground;
    if (!t || !wc->wheel || !(wc->depth > 0)) return;
    int kind = tile_kind_at(t, wc->point[0], wc->point[2]);
    for (int r = 0; r < tile_roost_types; r++) {
        const roost_type* type = &t->tiles.roost[kind][r];
        // Mode 0 ends the tile's list, so entries after it are not looked at.
        if (type->mode == 0) break;
        float whole = std::floor(type->count);
        int k = (int)whole;
        // The fraction of the count becomes a chance of one more particle: 2.25 gives 3 about a
        // quarter of the time and 2 otherwise.
        if (type->count - whole > (mt_rand() & 0x7fffffff) * (1.0f / 2147483648.0f)) k++;
        int count = n < k ? n : k;
        if (count <= 0) continue;
        if (type->mode == 2)
            throw_splash(wc, type, count);
        else
            throw_dirt(wc, type, count, limit);
    }
}

void spawn_roost(rider_slot* slot)
{
    int density = render_options.roost_density;
    if (density < 0) density = 0;
    // Density is a percentage: 250 gives 2 and an even chance of 3. The result caps the particles
    // of each roost type on each wheel, it doesn't multiply them.
    int n = density / 100;
    if ((int)(mt_rand() % 100) < density % 100) n++;
    if (n == 0) return;
    refresh_contacts(slot);
    // The front wheel's dirt leaves from at most pi / 8 of the tyre, while the rear's may come
    // from all the way round.
    roost_for_wheel(&slot->front_contact, n, pi / 8);
    roost_for_wheel(&slot->rear_contact, n, 2 * pi);
}

void update_treadmarks(rider_slot* slot)
{
    refresh_contacts(slot);
    const wheel_contact* wheels[2] = {&slot->front_contact, &slot->rear_contact};
    for (int w = 0; w < 2; w++) {
        const wheel_contact* wc = wheels[w];
        float* state = slot->treadmark_state[w];
        // The middle element is an airborne flag between the mark's x and z. Setting it makes the
        // next contact only record a start, so no mark is drawn across a jump.
        if (!(wc->depth > 0)) {
            state[1] = 1;
        } else if (state[1] != 1) {
            if (!race.ground || !wc->wheel) continue;
            float v[3];
            body_linear_velocity(wc->wheel, v);
            emit_treadmark(race.ground, state, wc->point, vec_length(wc->point_velocity), vec_length(v), w == 0);
        } else {
            // The first contact after the air starts a new mark here.
            state[0] = wc->point[0];
            state[1] = 0;
            state[2] = wc->point[2];
        }
    }
}

static wheel_erosion_input erosion_input(const wheel_contact* wc)
{
    wheel_erosion_input in;
    vec_copy(wc->point, in.point);
    vec_copy(wc->point_velocity, in.point_velocity);
    in.depth = wc->depth;
    body_linear_velocity(wc->wheel, in.wheel_velocity);
    // ODE fills the feedback during a world step, so this force belongs to the last step taken.
    for (int i = 0; i < 3; i++) in.force[i] = (float)wc->feedback.f1[i];
    in.tic = race.current_tic;
    return in;
}

static void sample_wheel(rider_slot* slot, int w)
{
    const wheel_contact* wc = w == 0 ? &slot->front_contact : &slot->rear_contact;
    if (!wc->wheel) return;
    // Airborne wheels are sampled too, with their depth of 0 passed on. The caller has already
    // checked that there is ground.
    wheel_erosion_sample(race.ground, &slot->erosion[w], erosion_input(wc), w == 0);
}

// Appends as much of `text` as fits, keeping the NUL.
static void append_text(char* out, size_t size, const char* text)
{
    size_t used = strlen(out);
    if (used + 1 >= size) return;
    snprintf(out + used, size - used, "%s", text);
}

void rider_feed_erosion(rider_slot* slot)
{
    if (!race.ground) return;
    const dReal* p = dBodyGetPosition(slot->bodies[BODY_FRAME]);
    float x = (float)p[0], y = (float)p[1], z = (float)p[2];
    // A point is logged only once the frame is farther than the spacing from the last one. Both
    // wheels are sampled either way, so logging doesn't change which samples the erosion gets.
    bool logging = (position_log.flags & 1) && rider_services.distance_to_last_log_point &&
                   rider_services.distance_to_last_log_point(x, y, z) > position_log.spacing;
    if (!logging) {
        sample_wheel(slot, 0);
        sample_wheel(slot, 1);
        return;
    }
    char text[log_text_bytes] = "";
    char sampled[log_text_bytes];
    sample_wheel(slot, 0);
    append_text(text, sizeof text, "front:\n");
    // The debug text call names no wheel, so it has to come right after this wheel's sample and
    // before the rear's.
    wheel_erosion_debug_text(sampled, sizeof sampled);
    append_text(text, sizeof text, sampled);
    sample_wheel(slot, 1);
    append_text(text, sizeof text, "rear:\n");
    wheel_erosion_debug_text(sampled, sizeof sampled);
    append_text(text, sizeof text, sampled);
    if (rider_services.append_log_point) rider_services.append_log_point(x, y, z, text);
}

#include "frontend/driving_harness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bike/bike_assembly.h"
#include "bike/body_pose.h"
#include "bike/engine_sound.h"
#include "bike/ground_contacts.h"
#include "bike/race_state.h"
#include "bike/rider_controls.h"
#include "bike/rider_draw.h"
#include "bike/rider_services.h"
#include "bike/rider_slot.h"
#include "bike/sound_listener.h"
#include "core/array.h"
#include "frontend/debug_track_view.h"
#include "platform/log.h"
#include "platform/sound.h"
#include "race/billboards.h"
#include "race/dirt_particles.h"
#include "race/race_state.h"
#include "race/rider_timing.h"
#include "race/standings.h"
#include "race/timing_gates.h"
#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/model_draw.h"
#include "render/shader_programs.h"
#include "render/vertex_batch.h"
#include "terrain/height_queries.h"
#include "terrain/terrain_inputs.h"

namespace {

// The bikes the riders take, from the stock rows of the bike table.
const char* const harness_bikes[HARNESS_RIDERS] = {"kx250f(2007)", "crf250(2007)", "yz250f(2007)", "rmz250(2007)"};

// The driver's pace (ft/s) and how it steers: the lean it asks per radian of
// heading error, the most lean it asks, and how hard it steers toward that
// lean (a bike turns by leaning, so steering straight at the error would
// tip it over).
const double pace = 20, lean_gain = 0.6, most_lean = 0.45, steer_gain = 0.8;

// The chase camera: how far behind and above the followed bike it sits, the
// point above the bike it looks at, and the share of the way it closes to
// its place each tic (about a sixth of a second to close most of it).
const float chase_back = 12, chase_up = 4.5f, look_up = 2, chase_follow = 0.05f;

int32_t rider_count;
int32_t leader_crossings;
int32_t finished_logged[HARNESS_RIDERS];
int camera_placed;
int32_t followed_slot = -1;
float camera_eye[3];

const dReal* frame_position(const rider_slot* slot)
{
    return dBodyGetPosition(slot->bodies[BODY_FRAME]);
}

// The bike's forward direction on the ground plane (it faces its -Z axis).
void flat_forward(const rider_slot* slot, float* fx, float* fz)
{
    const dReal* r = dBodyGetRotation(slot->bodies[BODY_FRAME]);
    float x = (float)-r[2], z = (float)-r[10];
    const float length = std::sqrt(x * x + z * z);
    if (length < 1e-3f) {
        x = 0;
        z = -1;
    } else {
        x /= length;
        z /= length;
    }
    *fx = x;
    *fz = z;
}

float frame_speed(const rider_slot* slot)
{
    const dReal* v = dBodyGetLinearVel(slot->bodies[BODY_FRAME]);
    return (float)std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

int tyres_touch(rider_slot* slot)
{
    float point[3], normal[3], depth;
    return wheel_ground_deepest(race.ground, &slot->front_contact, point, normal, &depth) ||
           wheel_ground_deepest(race.ground, &slot->rear_contact, point, normal, &depth);
}

// A rider on starting position `gate`, just behind it, lifted in quarter
// feet until its tyres clear the ground.
rider_slot* place_rider(int32_t index, const start_gate& gate)
{
    char number[8];
    snprintf(number, sizeof number, "%d", index + 1);
    rider_slot* slot = create_rider(harness_bikes[index], index, 1, number, nullptr, nullptr, nullptr, nullptr);
    if (!slot)
        return nullptr;
    reset_rider(slot);
    rotate_rider(slot, 0, 1, 0, gate.heading);
    const float x = gate.position[0] + std::sin(gate.heading) * 0.625f;
    const float z = gate.position[2] + std::cos(gate.heading) * 0.625f;
    translate_rider(slot, x, terrain_height(race.ground, x, z), z);
    for (int lift = 0; lift < 200 && tyres_touch(slot); lift++) translate_rider(slot, 0, 0.25f, 0);
    rider_show(slot);
    race.riders[index] = slot;
    race.slot_kinds[index] = SLOT_ROBOT;
    return slot;
}

// The gate the rider aims for: its next one, or one further on while the
// rider has gone by it (within a few radii, past the plane it is crossed
// in) or is inside its circle, so it neither turns back for a missed gate
// nor swerves for a centre.
const timing_gate* aim_gate(const rider_slot* slot)
{
    const dReal* p = frame_position(slot);
    const timing_gate* gate = gate_of_crossing(slot->gates_passed);
    for (int32_t ahead = 1; gate && ahead <= 3; ahead++) {
        const float dx = (float)p[0] - gate->position[0], dz = (float)p[2] - gate->position[2];
        const float d2 = dx * dx + dz * dz, r = gate->radius;
        const bool inside = d2 < r * r;
        const bool gone_by = d2 < 9 * r * r && dx * gate->direction[0] + dz * gate->direction[2] > 0;
        if (!inside && !gone_by)
            break;
        const timing_gate* next = gate_of_crossing(slot->gates_passed + ahead);
        if (!next)
            break;
        gate = next;
    }
    return gate;
}

// Steers toward the aimed gate, holding the pace.
void drive(rider_slot* slot)
{
    const timing_gate* gate = aim_gate(slot);
    rider_set_clutch(slot, 1);
    rider_set_auto_shift(slot, 1);
    rider_set_auto_dab(slot, 1);
    rider_set_auto_align(slot, 1);
    if (!gate) {
        rider_set_throttle(slot, 0);
        rider_set_steering(slot, 0);
        return;
    }
    const dReal* p = frame_position(slot);
    const float dx = gate->position[0] - (float)p[0], dz = gate->position[2] - (float)p[2];
    float fx, fz;
    flat_forward(slot, &fx, &fz);
    const double lateral = -fz * dx + fx * dz, ahead = fx * dx + fz * dz;
    const double error = std::atan2(lateral, ahead);
    const bool go = race.current_tic >= race.gate_drop_tic;
    rider_set_throttle(slot, go && frame_speed(slot) < pace ? 1.0f : 0.1f);
    const double lean = body_lean_angle(slot->bodies[BODY_FRAME]);
    const double wanted_lean = std::clamp(-lean_gain * error, -most_lean, most_lean);
    rider_set_steering(slot, (float)std::clamp(steer_gain * (lean - wanted_lean), -0.3, 0.3));
}

// The race's order: more crossings first, then the earlier last crossing,
// then the lower slot.
int32_t leading_slot()
{
    int32_t best = -1, best_gates = -1, best_tic = 0;
    for (int32_t i = 0; i < rider_count; i++) {
        rider_slot* slot = race.riders[i];
        if (!slot)
            continue;
        const int32_t gates = slot->gates_passed;
        const int32_t tic = gates > 0 ? rider_gate_time(slot, gates - 1) : 0;
        if (gates > best_gates || (gates == best_gates && tic < best_tic)) {
            best = i;
            best_gates = gates;
            best_tic = tic;
        }
    }
    return best;
}

void normalize(float v[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 1e-6f)
        for (int k = 0; k < 3; k++) v[k] /= length;
}

// Moves the camera toward its place behind and above the followed bike,
// a share of the way every tic (so it follows the same at any frame rate),
// never under the ground.
void follow_with_camera(const rider_slot* slot)
{
    const dReal* p = frame_position(slot);
    float fx, fz;
    flat_forward(slot, &fx, &fz);
    const float wanted[3] = {(float)p[0] - fx * chase_back, (float)p[1] + chase_up, (float)p[2] - fz * chase_back};
    for (int k = 0; k < 3; k++)
        camera_eye[k] = camera_placed ? camera_eye[k] + (wanted[k] - camera_eye[k]) * chase_follow : wanted[k];
    camera_placed = 1;
    const float ground = terrain_height(race.ground, camera_eye[0], camera_eye[2]) + 3;
    if (camera_eye[1] < ground)
        camera_eye[1] = ground;
}

// The rows of the camera's world-to-eye rotation (right, up, back), looking
// at the followed bike.
void look_at_bike(const rider_slot* slot, float rows[3][3])
{
    if (!camera_placed)
        follow_with_camera(slot);
    const dReal* p = frame_position(slot);
    float f[3] = {(float)p[0] - camera_eye[0], (float)p[1] + look_up - camera_eye[1], (float)p[2] - camera_eye[2]};
    normalize(f);
    float s[3] = {-f[2], 0, f[0]}; // f x up
    normalize(s);
    const float u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    for (int k = 0; k < 3; k++) {
        rows[0][k] = s[k];
        rows[1][k] = u[k];
        rows[2][k] = -f[k];
    }
}

// The dirt particles' billboards as camera-facing quads, blended over the
// scene without writing depth.
void draw_dirt(const float rows[3][3])
{
    const int32_t count = std::min<int32_t>(billboard_list.count, DIRT_PARTICLES);
    qzglUseProgram(slot_unlit);
    qzglEnable(GL_BLEND);
    qzglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    qzglDepthMask(GL_FALSE);
    float* colour = immediate_batch.current_color;
    float* st = immediate_batch.current_texcoord;
    st[2] = 0.0f;
    st[3] = 1.0f;
    texture_id bound = 0;
    for (int32_t i = 0; i < count; i++) {
        const billboard* b = billboard_at(i);
        if (!b->texture || !b->colour[3])
            continue;
        if (b->texture != bound) {
            qzglBindTexture(GL_TEXTURE_2D, b->texture);
            bound = b->texture;
        }
        for (int k = 0; k < 4; k++) colour[k] = b->colour[k] / 255.0f;
        const float half = b->size * b->aspect * 0.5f;
        const float corner[4][2] = {{-half, 0}, {-half, b->size}, {half, b->size}, {half, 0}};
        const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
        qzglBegin(GL_QUADS);
        for (int c = 0; c < 4; c++) {
            st[0] = uv[c][0];
            st[1] = uv[c][1];
            qzglVertex3f(b->x + rows[0][0] * corner[c][0] + rows[1][0] * corner[c][1],
                         b->y + rows[0][1] * corner[c][0] + rows[1][1] * corner[c][1],
                         b->z + rows[0][2] * corner[c][0] + rows[1][2] * corner[c][1]);
        }
        qzglEnd();
    }
    qzglBindTexture(GL_TEXTURE_2D, 0);
    qzglDepthMask(GL_TRUE);
    qzglDisable(GL_BLEND);
}

// The listener hears from the camera, moving with the bike it follows.
void hear_from_camera(const rider_slot* slot, const float rows[3][3])
{
    const dReal* v = dBodyGetLinearVel(slot->bodies[BODY_FRAME]);
    for (int k = 0; k < 3; k++) {
        listener_view.position[k] = camera_eye[k];
        listener_view.velocity[k] = (float)v[k];
        for (int axis = 0; axis < 3; axis++) listener_view.orientation[k * 3 + axis] = rows[axis][k];
    }
}

} // namespace

int32_t start_driving_harness()
{
    const char* folder = track_folder;
    if (!folder[0])
        return 0;
    if (!track_has_timing() || race_status.start_gate_count <= 0) {
        log_printf("No timing gates on track \"%.900s\": no riders to drive\n", folder);
        return 0;
    }
    const int32_t start_gate_count = race_status.start_gate_count;
    // The riders are robots: no one rides here.
    race_status.local_slot = NO_LOCAL_SLOT;
    // No one is viewed: the trackside view draws, with the chase camera.
    race.viewed_slot = -1;
    rider_services.spawn_roost_particle = spawn_roost_particle;

    const int32_t riders = std::min<int32_t>(HARNESS_RIDERS, start_gate_count);
    const int32_t first_gate = (start_gate_count - riders) / 2;
    rider_count = 0;
    for (int32_t i = 0; i < riders; i++) {
        if (!place_rider(i, start_gates[first_gate + i]))
            break;
        rider_count++;
        if (engine_sounds[i].engine_voice)
            sound_free(engine_sounds[i].engine_voice);
        engine_sounds[i].engine_voice = nullptr;
        setup_engine_sound(&engine_sounds[i], race.riders[i], nullptr);
    }
    leader_crossings = 0;
    for (int32_t& logged : finished_logged) logged = 0;
    camera_placed = 0;
    followed_slot = -1;
    update_standings();
    log_printf("Driving harness: %d riders on \"%.900s\"\n", rider_count, folder);
    return rider_count;
}

int driving_harness_running()
{
    return rider_count > 0;
}

void drive_harness_riders()
{
    for (int32_t i = 0; i < rider_count; i++)
        if (race.riders[i])
            drive(race.riders[i]);
    const int32_t leader = leading_slot();
    if (leader >= 0) {
        // A new leader gets the camera by a cut, not by a sweep across the
        // field that would show no rider at all.
        if (leader != followed_slot)
            camera_placed = 0;
        followed_slot = leader;
        follow_with_camera(race.riders[leader]);
    }
    if (leader >= 0 && race.riders[leader]->gates_passed > leader_crossings) {
        leader_crossings = race.riders[leader]->gates_passed;
        log_printf("Driving harness: rider %s leads through crossing %d at %.2f s\n", race.riders[leader]->number,
                   leader_crossings, tics_to_seconds(race.current_tic - race.gate_drop_tic));
    }
    for (int32_t i = 0; i < rider_count; i++) {
        if (race.riders[i] && race.riders[i]->finished && !finished_logged[i]) {
            finished_logged[i] = 1;
            log_printf("Driving harness: rider %s finished\n", race.riders[i]->number);
        }
    }
}

void draw_driving_harness(int32_t width, int32_t height, float fov)
{
    const int32_t leader = leading_slot();
    if (leader < 0) {
        draw_debug_track_view(width, height, fov);
        return;
    }
    const rider_slot* followed = race.riders[leader];
    float rows[3][3];
    look_at_bike(followed, rows);
    for (int k = 0; k < 3; k++) model_camera_position[k] = camera_eye[k];
    draw_track_from_camera(width, height, fov, camera_eye, rows);
    draw_riders(-1, RIDER_VIEW_OUTSIDE);
    draw_dirt(rows);
    qzglDisable(GL_DEPTH_TEST);
    qzglMatrixMode(GL_MODELVIEW);
    qzglLoadIdentity();
    hear_from_camera(followed, rows);
}

void stop_driving_harness()
{
    if (!rider_count)
        return;
    rider_services.spawn_roost_particle = nullptr;
    rider_count = 0;
}

// The 160 rider slots: every rider, local, robot, remote or replayed, lives in
// one of these static records, and every subsystem reaches it through them.
// Main thread only.
#pragma once
#include <cstdint>

#include <ode/ode.h>

#include "bike/wheel_contact.h"
#include "platform/growable_array.h"
#include "terrain/wheel_erosion.h"

struct mesh_part;
typedef mesh_part model; // render/model.h
struct shape_set;

enum { RIDER_SLOTS = 160 };

enum rider_body {
    BODY_FRAME,
    BODY_FRONT_WHEEL,
    BODY_REAR_WHEEL,
    BODY_FORK_UPPER,
    BODY_FORK_LOWER,
    BODY_SWINGARM,
    BODY_RIDER,
    RIDER_BODIES
};

enum rider_joint {
    JOINT_FRONT_AXLE,
    JOINT_REAR_AXLE,
    JOINT_STEERING_HEAD,
    JOINT_FORK_SLIDER,
    JOINT_SWINGARM,
    JOINT_RIDER,
    RIDER_JOINTS
};

// The channels every driver of a bike writes, through the clamping setters.
struct rider_controls {
    float throttle; // 0..1
    float clutch; // 0..1, 1 = engaged
    float front_brake; // 0..1
    float rear_brake; // 0..1
    float steering; // -1..1
    float dab; // 0..1, foot down
    float pose; // 0..1, raised by the dynamics while crashed or dabbing
    float back_up; // 0..1
    float lean; // -1..1, fore and aft
};

// Bits of `assists`.
enum {
    ASSIST_BUILT = 1 << 0, // set when the bike is built, never cleared
    ASSIST_STOP_WHEELIES_SHIFT = 1, // two bits: 0 off, 2 front only, 3 full
    ASSIST_STOP_WHEELIES_MASK = 3 << 1,
    ASSIST_FRONT_ANTILOCK = 1 << 3,
    ASSIST_REAR_ANTILOCK = 1 << 4,
    ASSIST_AUTO_SHIFT = 1 << 5,
    ASSIST_AUTO_DAB = 1 << 6,
    ASSIST_AUTO_ALIGN = 1 << 7,
};

// A texture with its normal map and its specular map (0 = none).
enum { TEXTURE_MAP, TEXTURE_NORMAL_MAP, TEXTURE_SPECULAR_MAP, TEXTURE_MAPS };

struct rider_slot {
    int bike; // row index in the bike table
    dBodyID bodies[RIDER_BODIES];
    dJointID joints[RIDER_JOINTS];
    dJointFeedback joint_feedback[RIDER_JOINTS];
    wheel_contact front_contact;
    wheel_contact rear_contact;
    rider_controls controls;
    int gear; // 0 = first .. 5 = sixth
    int shift_latch; // last gear-change request: -1, 0, 1
    float engine_angle; // crank angle, -pi..pi
    float engine_speed; // rad/s
    float final_drive; // rear teeth / front teeth

    float fork_compression;
    float fork_slow_compression;
    float fork_rebound;
    float fork_slow_rebound;
    float fork_spring_rate;
    float fork_preload;
    float fork_oil_level;
    float shock_compression;
    float shock_slow_compression;
    float shock_rebound;
    float shock_slow_rebound;
    float shock_spring_rate;
    float shock_preload;
    float vertical_spring; // rider spring factors, 0..1
    float vertical_damping;
    float fore_aft_spring;
    float fore_aft_damping;

    int gates_passed;
    growable_array gate_tics; // int: tic of each gate crossing
    growable_array learning_buffers[2]; // 20-byte line points; buffer k mod 2 records running segment k
    int tainted_buffers; // bit b: learning buffer b's segment had a stop in it
    // The auto pilot's state (race/auto_pilot.h).
    growable_array line_points; // 20-byte points of the line the auto pilot follows
    int line_index; // first line point not yet reached
    int lines_picked; // lines picked this race: the running segment of the next pick
    int last_progress_tic; // tic of the last advance along the line
    int recovery_count; // 0 normal driving, above 0 recovery driving
    int personality; // 1..4, 0 when none
    float start_timer; // seconds: revving and launch timer, 0 = not set, negative while revving
    float throttle_ramp; // last throttle of the driving controller
    int lean_limited_tic; // last tic the speed was limited for lean, -1000000 after a reset
    int recent_line_ids[4]; // id of the line picked for running segment k at k mod 4
    float total_mass; // of the seven bodies at build

    // Tunables.
    float roll_damping;
    float leveling;
    float roll_limit_factor;
    float roll_limit_angle;
    float steering_damping;
    float steering_strength;
    float max_steering_force;
    float direct_steering;
    float slow_damping_speed;
    float slow_damping_factor;
    float land_damping_rampup;
    float land_damping_falloff;
    float land_damping_factor;
    float auto_clutch_rpms;
    float brake_torque;
    float rear_brake_torque;
    float max_dab_speed;
    float full_lock_speed;
    float restricted_lock_speed;
    float restricted_lock;

    // Part models and private collision shape copies. Models and textures
    // belong to their caches; the slot owns the shape copies.
    model* frame_model;
    shape_set* frame_shape;
    unsigned int bike_texture[TEXTURE_MAPS];
    model* fork_upper_model;
    shape_set* fork_upper_shape;
    model* fork_lower_model;
    shape_set* fork_lower_shape;
    model* swingarm_model;
    shape_set* swingarm_shape;
    model* front_wheel_model;
    shape_set* front_wheel_shape;
    model* rear_wheel_model;
    shape_set* rear_wheel_shape;
    unsigned int wheel_texture[TEXTURE_MAPS];
    model* head_model;
    model* rider_body_model;
    model* rider_body_fp_model;
    shape_set* rider_shape;
    unsigned int head_texture[TEXTURE_MAPS];
    unsigned int rider_texture[TEXTURE_MAPS];
    model* side_plates_model;
    model* front_plate_model;
    model* rider_plate_model;
    unsigned int plate_texture; // owned by the slot
    uint64_t plate_texture_bytes; // what its upload added to texture_memory_bytes
    char number[8];

    int slot; // this slot's index
    int rider_touch_tic; // last rider-to-rider contact, -1 after a reset
    int touched_ground; // nonzero once on the ground since placement
    float land_damping_level; // 1 after a reset
    int fall_tic;
    int land_tic;
    int crash_tics; // tics left in the current crash, 0 = riding
    int crash_count;
    float crash_anchors[4][3]; // left foot, its velocity, right foot, its velocity
    float velocity_ring[4][3]; // last four frame velocities
    int finished;
    float rider_hit_timer;
    float steering_load; // written by the steering step, read by the upright hold
    float presence; // 0..1; above 0.25 the bodies take part in the simulation
    float treadmark_state[2][3]; // front, rear
    wheel_erosion erosion[2]; // front, rear wheel erosion accumulators
    int arcade;
    int contact_tic; // tic of the last on-demand contact refresh, -1 after a reset
    uint8_t assists;
    uint8_t contacts_external; // bit 0: the dynamics keep the contacts
};

extern rider_slot rider_slots[RIDER_SLOTS];

// Zeroes all 160 records; done once per track load before riders are built.
void init_rider_slots();

// Presence: solid above 0.25 (bodies enabled), a ghost at or below it
// (bodies disabled, their accumulated forces cleared).
void rider_set_presence(rider_slot* slot, float presence);
void rider_show(rider_slot* slot);
void rider_hide(rider_slot* slot);
// A hidden rider becomes solid; a fading ghost stays a ghost at 0.25.
void rider_unhide(rider_slot* slot);
// One tic of fading: a full fade from 1 lasts 128 tics.
void rider_fade_step(rider_slot* slot);
int rider_is_solid(const rider_slot* slot);

// The built-in, read-only table of bike models. A rider slot names its row by
// index; menus, setups, demos, the network and scripts name a bike by the
// row's name.
//
// Units: lengths in feet, masses in slugs, angles in radians. Positions are
// world coordinates of the bike standing at the origin in its start pose,
// facing -Z with Y up.
#pragma once

struct rider_slot;

enum {
    BIKE_TABLE_ROWS = 80,
    BIKE_GEARS = 6,
    BIKE_TORQUE_POINTS = 50, // entry k at k x 500 rpm
    BIKE_FILE_NAME_SIZE = 64,
    BIKE_REST_PIVOTS = 9,
};

struct wheel_spec {
    float position[3]; // wheel body start position, also the axle hinge anchor
    float tyre_major_radius; // axle to the centre of the tyre's cross-section
    float tyre_minor_radius; // radius of the cross-section (the tyre is a torus)
    float tyre_mass;
    float hub_radius;
    float hub_mass;
};

struct bike_info {
    char name[16];
    char bike_class[16]; // "125", "250", "250f", "450f" or "50"
    wheel_spec front_wheel;
    wheel_spec rear_wheel;
    float frame_position[3];
    float frame_mass; // without the rider's share
    float frame_box[3]; // side lengths of the box giving the frame its inertia
    float fork_upper_position[3]; // also the steering-head anchor
    float swingarm_position[3];
    float swingarm_pivot[3];
    float fork_lower_position[3]; // fork fully extended
    float fork_leg_spacing;
    float fork_length;
    float fork_mass; // given to each of the two fork bodies
    float fork_spring_rate[2]; // lbf/ft for both legs, at setting 0 and 1
    float fork_preload[2];
    float fork_oil_level[2];
    float fork_compression_damping;
    float fork_slow_compression_damping;
    float fork_rebound_damping;
    float fork_slow_rebound_damping;
    float fork_travel;
    float swingarm_mass; // each of the two boxes of the swingarm body
    float shock_spring_rate[2];
    float shock_preload[2];
    float shock_compression_damping;
    float shock_slow_compression_damping;
    float shock_rebound_damping;
    float shock_slow_rebound_damping;
    float linkage_mid_value;
    float linkage_full_value;
    float swingarm_travel;
    float linkage_breakpoint;
    float linkage_slope_start;
    float linkage_slope_mid;
    float linkage_slope_end;
    float primary_ratio;
    float front_sprocket;
    float rear_sprocket;
    float gear_ratios[BIKE_GEARS]; // 0 or less: the bike has no such gear
    float engine_inertia; // slug ft^2
    float driveline_stiffness; // ft lbf per radian
    float driveline_damping;
    float closed_throttle_torque[BIKE_TORQUE_POINTS]; // ft lbf
    float open_throttle_torque[BIKE_TORQUE_POINTS];
    float shift_down_rpm;
    float shift_up_rpm;
    float seat_slide_direction[3]; // not normalised
    float rider_position[3];
    float seat_slide_min;
    float seat_slide_max;
    float rider_mass;
    // Part files, '@' names.
    char frame_model[BIKE_FILE_NAME_SIZE];
    char frame_shape[BIKE_FILE_NAME_SIZE];
    char bike_texture[BIKE_FILE_NAME_SIZE];
    char fork_upper_model[BIKE_FILE_NAME_SIZE];
    char fork_upper_shape[BIKE_FILE_NAME_SIZE];
    char fork_lower_model[BIKE_FILE_NAME_SIZE];
    char fork_lower_shape[BIKE_FILE_NAME_SIZE];
    char swingarm_model[BIKE_FILE_NAME_SIZE];
    char swingarm_shape[BIKE_FILE_NAME_SIZE];
    char front_wheel_model[BIKE_FILE_NAME_SIZE];
    char front_wheel_shape[BIKE_FILE_NAME_SIZE];
    char rear_wheel_model[BIKE_FILE_NAME_SIZE];
    char rear_wheel_shape[BIKE_FILE_NAME_SIZE];
    char wheel_texture[BIKE_FILE_NAME_SIZE];
    char head_model[BIKE_FILE_NAME_SIZE];
    char head_texture[BIKE_FILE_NAME_SIZE];
    char rider_body_model[BIKE_FILE_NAME_SIZE];
    char rider_body_fp_model[BIKE_FILE_NAME_SIZE]; // first-person view
    char rider_shape[BIKE_FILE_NAME_SIZE];
    char rider_body_texture[BIKE_FILE_NAME_SIZE];
    char side_plates_model[BIKE_FILE_NAME_SIZE];
    char front_plate_model[BIKE_FILE_NAME_SIZE];
    char rider_plate_model[BIKE_FILE_NAME_SIZE];
    // Pose points of the drawn rider; left first, left has the negative x.
    float head_point[3]; // rider body frame
    float shoulder_points[2][3]; // rider body frame
    float hip_points[2][3]; // rider body frame
    float grip_points[2][3]; // upper fork body frame
    float peg_points[2][3]; // frame body frame
    float upper_arm_length;
    float forearm_length;
    float thigh_length;
    float shin_length;
    // Rest positions in the rider body model's frame: left elbow, right
    // elbow, left shoulder, right shoulder, left knee, right knee, left hip,
    // right hip, pelvis.
    float rest_pivots[BIKE_REST_PIVOTS][3];
};

// The table itself, in its fixed order (made by the build from
// tools/bike_table_gen's model).
extern const bike_info bike_table[BIKE_TABLE_ROWS];

// The row whose name equals `name` exactly (case-sensitive), or NULL.
const bike_info* bike_info_lookup(const char* name);

// The stand-in for a name no row has: the first row whose name contains "125"
// when `name` does, else the first whose name contains "250f".
const bike_info* bike_info_class_fallback(const char* name);

// The row's index in the table, or -1 for a pointer outside it.
int bike_info_index(const bike_info* row);

// The rider's row, and its class text.
const bike_info* rider_get_bike_info(const rider_slot* slot);
const char* rider_get_bike_class(const rider_slot* slot);

// Setup menu values for a setting s (clamped to 0..1) between the row's
// values at settings 0 and 1, in the units the menu shows.
float bike_info_get_fork_spring_rate(const bike_info* row, float s); // kg/mm per leg
float bike_info_get_fork_preload(const bike_info* row, float s); // mm
float bike_info_get_fork_oil_level(const bike_info* row, float s); // mm
float bike_info_get_shock_spring_rate(const bike_info* row, float s); // kg/mm
float bike_info_get_shock_preload(const bike_info* row, float s); // mm

// Stock tooth counts.
float bike_info_get_front_sprocket(const bike_info* row);
float bike_info_get_rear_sprocket(const bike_info* row);

// The item records of the menu screens. They are the game's settings: the
// race, the simulation, the scene and the configuration file read a slider's
// value, a choice's index and a text field's text right here. Option lists
// that exist only at run time (tracks, bikes, video modes, texture variants,
// demo and series pages) are attached when they are built.
#pragma once
#include "frontend/widgets.h"

const int gate_count = 40;
const int page_rows = 20;

// Option lists shared by several choices.
extern const char* const options_no_yes[2];
enum { option_no = 0, option_yes = 1 };

// New Race.
extern menu_button new_race_back_button, new_race_start_button;
extern menu_choice track_choice, record_demo_choice, robot_skill_choice;
extern menu_slider minutes_slider, laps_slider;
extern menu_choice gate_choices[gate_count];

// Time Trial (the Track choice is New Race's).
extern menu_button time_trial_back_button, time_trial_start_button;
extern menu_slider ghost_fade_distance_slider;
extern menu_choice time_trial_abort_choice;

// Playback Race.
extern menu_button playback_back_button, playback_prev_page_button, playback_next_page_button;
extern menu_choice playback_mode_choice;
extern menu_button demo_page_rows[page_rows];

// Points Series and a series' standings.
extern menu_button series_back_button, series_prev_page_button, series_next_page_button;
extern menu_button series_page_rows[page_rows];
extern menu_button standings_back_button, enter_next_event_button, practice_next_event_button,
    reset_points_button;

// Bike Setup.
extern menu_button bike_setup_back_button, suspension_setup_button, stability_setup_button;
extern menu_choice bike_choice;
extern menu_text_field name_field, number_field;
extern menu_choice rider_texture_choice, head_texture_choice, bike_texture_choice, wheel_texture_choice;
extern menu_slider stability_slider, auto_clutch_rpms_slider, brake_torque_slider, rear_brake_torque_slider,
    max_dab_speed_slider;
extern menu_choice arcade_choice, front_brake_choice, rear_brake_choice, stop_wheelies_choice,
    auto_shift_choice, auto_dab_choice, sticky_dab_choice, auto_align_choice, reverse_steering_choice,
    lean_indicator_choice;

// Suspension and Gearing.
extern menu_button suspension_back_button;
extern menu_slider fork_compression_slider, fork_slow_compression_slider, fork_rebound_slider,
    fork_slow_rebound_slider, fork_spring_rate_slider, fork_preload_slider, fork_oil_level_slider,
    shock_compression_slider, shock_slow_compression_slider, shock_rebound_slider, shock_slow_rebound_slider,
    shock_spring_rate_slider, shock_preload_slider, front_sprocket_slider, rear_sprocket_slider,
    rider_yspring_slider, rider_ydamping_slider, rider_zspring_slider, rider_zdamping_slider,
    rider_mass_distribution_slider;

// Advanced Stability Setup.
extern menu_button stability_back_button;
extern menu_slider leveling_slider, roll_damping_slider, roll_limit_angle_slider, roll_limit_factor_slider,
    steering_damping_slider, steering_strength_slider, max_steering_force_slider, direct_steering_slider,
    slow_damping_speed_slider, slow_damping_factor_slider, land_damping_rampup_slider,
    land_damping_falloff_slider, land_damping_factor_slider, full_lock_speed_slider,
    restricted_lock_speed_slider, restricted_lock_slider;

// Graphics/Sound Setup.
extern menu_button graphics_back_button, advanced_graphics_button, switch_mode_button;
extern menu_button preset_buttons[4];
extern menu_choice video_mode_choice, hide_rider_choice, rigid_camera_choice;
extern menu_slider fov_slider, first_person_height_slider, first_person_angle_slider,
    first_person_gimbal_slider, third_person_height_slider, third_person_distance_slider, volume_slider,
    comp_volume_slider;

// Advanced Graphics Setup.
extern menu_button advanced_graphics_back_button;
extern menu_slider ground_detail_slider, ground_texture_update_rate_slider, model_detail_slider,
    model_texture_detail_slider, roost_density_slider, treadmark_limit_slider, terrain_resync_rate_slider;
extern menu_choice ground_mesh_dim_choice, ground_texture_levels_choice, ground_texture_dim_new_choice,
    ground_mipmaps_choice, texture_compress_choice, lens_flare_choice, reflections_choice;

// Settings with no screen, kept in the configuration and set by the presets.
extern menu_slider reshade_delay_slider, ground_texture_detail_slider;
extern menu_choice use_shader_choice, render_texture_choice, use_fbo_choice, ground_texture_dim_choice;
enum { render_hardware_copy = 1, render_hardware_direct = 2 };

// Multiplayer.
extern menu_button multiplayer_back_button, connect_button, request_restart_button;
extern menu_text_field server_field;

// The console screen's input line.
extern menu_text_field console_line;

// The display modes the Video Mode choice lists: "Default Fullscreen" (0 x 0,
// the desktop's mode), "Windowed" (the configured window size), then the
// display's modes of the first mode's colour depth.
struct video_mode_entry {
    const char* label;
    int32_t width, height;
};
enum { video_mode_fullscreen = 0, video_mode_windowed = 1 };
extern video_mode_entry* video_modes;
extern int32_t video_mode_count;
extern int32_t current_video_mode;
// Builds the list from the platform's modes (NULL-ended by a zero entry) and
// points the Video Mode choice at it. Frees an earlier list first.
void build_video_modes(const struct display_mode* modes);
void free_video_modes();

// Points the Bike choice at the names of the bike table, in table order.
void attach_bike_names();

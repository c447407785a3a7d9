/*
 * Holds the default value of each menu setting and builds two of the option lists that are known
 * at run time. The records are plain mutable globals, so what a screen changes is what the rest of
 * the program reads. Small constexpr helpers fill most of them, which puts the defaults in place
 * before any constructor or start-up code can look at them. Choices without a fixed list start
 * with no options. For video modes and bikes, the functions at the end supply the list, and the
 * video mode arrays are owned here and replaced as a pair.
 */
#include "frontend/menu_items.h"

#include "bike/bike_info.h"
#include "core/alloc.h"
#include "core/intern.h"
#include "platform/display_modes.h"

#include <cstdio>

// The rectangle an item carries before it has been laid out: all four fields are -1. The helpers
// below spell out the same values.
static constexpr hit_rect no_rect = {-1, -1, -1, -1};

// Being constexpr lets the global buttons be initialised at compile time, so no other file's
// initialiser can see one half made.
static constexpr menu_button button(const char* label)
{
    return {label, {-1, -1, -1, -1}};
}

// The option count N is deduced from the array, so adding an option to a list updates each choice
// built from it. The start index is not checked against N, so it has to be kept below the list's
// length by hand.
template <int N>
static constexpr menu_choice choice(const char* label, const char* const (&options)[N], int index)
{
    return {label, options, N, index, {-1, -1, -1, -1}};
}

// The arguments run min, max, step, value, while the record stores value, step, min, max. Minutes
// is written 0, 60, 1, 0 and ends up as value 0, step 1, min 0, max 60. Filling a slider record
// directly needs the record's order.
static constexpr menu_slider slider(const char* label, double min, double max, double step, double value)
{
    return {label, value, step, min, max, {-1, -1, -1, -1}, -1, -1};
}

// Index 0 is No and index 1 is Yes, matching option_no and option_yes, so code can test a choice's
// index as a flag. The header's extern declaration gives this const array the external linkage it
// would otherwise lack.
const char* const options_no_yes[2] = {"No", "Yes"};
static const char* const options_skill[] = {"Novice", "Amateur", "Expert"};
// default_gate returns indices into this list, 1 for Human and 2 for Robot, so the order here and
// the numbers there must change together.
static constexpr const char* options_gate[] = {"Empty", "Human", "Robot", "Robot (2 stroke)", "Robot (4 stroke)"};
static const char* const options_playback[] = {"Playback Only", "Race Against"};
static const char* const options_brake[] = {"Normal", "Antilock"};
static const char* const options_stop_wheelies[] = {"No", "Yes", "Front Only"};
// Index i stands for a side of 1 << i, so index 4 is 16x16.
static const char* const options_mesh_dim[] = {"1x1", "2x2", "4x4", "8x8", "16x16"};
// The index's bits select High (1), Mid (2), Low (4) and ExtraLow (8).
static const char* const options_texture_levels[] = {
    "None", "High", "Mid", "Mid+High", "Low", "Low+High", "Low+Mid", "Low+Mid+High", "ExtraLow",
    "ExtraLow+High", "ExtraLow+Mid", "ExtraLow+Mid+High", "ExtraLow+Low", "ExtraLow+Low+High",
    "ExtraLow+Low+Mid", "ExtraLow+Low+Mid+High"};
// Index i stands for a side of 128 << i, so the default index 3 further down is 1024x1024.
static const char* const options_texture_dim_new[] = {"128x128", "256x256", "512x512",
                                                      "1024x1024", "2048x2048", "4096x4096"};
// Index i stands for a side of 32 << i, a quarter of what the same index means in the list above.
// An index cannot be carried from one list to the other unchanged.
static const char* const options_texture_dim[] = {"32x32", "64x64", "128x128", "256x256", "512x512", "1024x1024"};
static const char* const options_compress[] = {"No", "Yes", "Always"};
// The header's render_hardware_copy (1) and render_hardware_direct (2) are positions in this list,
// so inserting or moving an entry means changing that enum as well.
static const char* const options_render_method[] = {"Software", "Hardware/Copy", "Hardware/Direct",
                                                    "Shaders/Copy", "Shaders/Direct"};

// New Race.
menu_button new_race_back_button = button("Back to Main Menu");
menu_button new_race_start_button = button("Start");
// The options are null and the count is 0 until a track list is attached, so index 0 names nothing
// yet. Check the count before reading an option through the index.
menu_choice track_choice = {"Track", nullptr, 0, 0, no_rect};
menu_choice record_demo_choice = choice("Record Demo", options_no_yes, 0);
menu_choice robot_skill_choice = choice("Robot Skill", options_skill, 0);
menu_slider minutes_slider = slider("Minutes", 0, 60, 1, 0);
menu_slider laps_slider = slider("Laps", 0, 50, 1, 5);

// This has to be constexpr rather than merely const: gate_row reads an element of it at compile
// time, which the language does not allow for a plain const array of pointers.
static constexpr const char* gate_labels[gate_count] = {
    "Gate 1",  "Gate 2",  "Gate 3",  "Gate 4",  "Gate 5",  "Gate 6",  "Gate 7",  "Gate 8",
    "Gate 9",  "Gate 10", "Gate 11", "Gate 12", "Gate 13", "Gate 14", "Gate 15", "Gate 16",
    "Gate 17", "Gate 18", "Gate 19", "Gate 20", "Gate 21", "Gate 22", "Gate 23", "Gate 24",
    "Gate 25", "Gate 26", "Gate 27", "Gate 28", "Gate 29", "Gate 30", "Gate 31", "Gate 32",
    "Gate 33", "Gate 34", "Gate 35", "Gate 36", "Gate 37", "Gate 38", "Gate 39", "Gate 40"};

// The player at gate 20 between five robots. Every item here is a constant,
// set before any code runs, so the settings can take their defaults from it.
static constexpr int default_gate(int g)
{
    // g counts from 0 while the labels count from 1. So g 19 is "Gate 20" and gets Human, g 17,
    // 18, 20, 21 and 22 are gates 18, 19, 21, 22 and 23 and get Robot, and the other 34 gates
    // start Empty.
    return g == 19 ? 1 : (g == 17 || g == 18 || g == 20 || g == 21 || g == 22) ? 2 : 0;
}

// Joins the label and the default for one gate, so both come from the same g and cannot drift
// apart.
static constexpr menu_choice gate_row(int g)
{
    return choice(gate_labels[g], options_gate, default_gate(g));
}

// The rows are written out one by one so that the whole array is a constant initialiser. If
// gate_count grows, gate_labels and this list must grow too, because array elements left out of an
// initialiser would have no label.
menu_choice gate_choices[gate_count] = {
    gate_row(0),  gate_row(1),  gate_row(2),  gate_row(3),  gate_row(4),  gate_row(5),  gate_row(6),
    gate_row(7),  gate_row(8),  gate_row(9),  gate_row(10), gate_row(11), gate_row(12), gate_row(13),
    gate_row(14), gate_row(15), gate_row(16), gate_row(17), gate_row(18), gate_row(19), gate_row(20),
    gate_row(21), gate_row(22), gate_row(23), gate_row(24), gate_row(25), gate_row(26), gate_row(27),
    gate_row(28), gate_row(29), gate_row(30), gate_row(31), gate_row(32), gate_row(33), gate_row(34),
    gate_row(35), gate_row(36), gate_row(37), gate_row(38), gate_row(39)};

// Time Trial.
menu_button time_trial_back_button = button("Back to Main Menu");
menu_button time_trial_start_button = button("Start");
menu_slider ghost_fade_distance_slider = slider("Ghost Fade Distance", 0, 40, 1, 10);
menu_choice time_trial_abort_choice = choice("Backing Up Aborts Attempt", options_no_yes, 1);

// Playback Race.
menu_button playback_back_button = button("Back to Main Menu");
menu_choice playback_mode_choice = choice("Playback Mode", options_playback, 0);
menu_button playback_prev_page_button = button("Prev Page");
menu_button playback_next_page_button = button("Next Page");
// One button per visible row, not per demo. The same twenty records are reused for each page, so a
// row's number means a demo only together with the page being shown.
menu_button demo_page_rows[page_rows];

// Points Series and standings.
menu_button series_back_button = button("Back to Main Menu");
menu_button series_prev_page_button = button("Prev Page");
menu_button series_next_page_button = button("Next Page");
menu_button series_page_rows[page_rows];
menu_button standings_back_button = button("Back to Points Series List");
menu_button enter_next_event_button = button("Enter Next Event");
menu_button practice_next_event_button = button("Practice Next Event");
menu_button reset_points_button = button("Reset Points");

// Bike Setup.
static char name_text[64] = "Joe Motocross";
// Three digits and the terminating zero. The number is kept as text, so leading zeros a player
// types are part of it.
static char number_text[4] = "999";
menu_button bike_setup_back_button = button("Back to Main Menu");
menu_button suspension_setup_button = button("Suspension and Gearing");
menu_button stability_setup_button = button("Advanced Stability Setup");
// Empty until attach_bike_names supplies the names. The index is then a row of the bike table.
menu_choice bike_choice = {"Bike", nullptr, 0, 0, no_rect};
// The limit of 63 is the 64 byte buffer less its terminating zero. Changing the buffer's size
// means changing this number too, since nothing derives one from the other.
menu_text_field name_field = {"Name", 63, name_text, 0, 1, no_rect};
// The limit of 3 leaves the last of the buffer's four bytes for the terminating zero.
menu_text_field number_field = {"Number", 3, number_text, 0, 0, no_rect};
menu_choice rider_texture_choice = {"Riding Gear", nullptr, 0, 0, no_rect};
menu_choice head_texture_choice = {"Helmet", nullptr, 0, 0, no_rect};
menu_choice bike_texture_choice = {"Bike Graphics", nullptr, 0, 0, no_rect};
menu_choice wheel_texture_choice = {"Wheel Graphics", nullptr, 0, 0, no_rect};
menu_slider stability_slider = slider("Stability", 0, 100, 1, 100);
menu_slider auto_clutch_rpms_slider = slider("Auto Clutch RPMs", 0, 5000, 100, 5000);
menu_slider brake_torque_slider = slider("Braking Torque (Front)", 0, 500, 10, 500);
menu_slider rear_brake_torque_slider = slider("Braking Torque (Rear)", 0, 500, 10, 250);
menu_slider max_dab_speed_slider = slider("Max Dab Speed (MPH)", 5, 60, 1, 60);
menu_choice arcade_choice = choice("Arcade Physics", options_no_yes, 1);
menu_choice front_brake_choice = choice("Front Brake", options_brake, 1);
menu_choice rear_brake_choice = choice("Rear Brake", options_brake, 0);
menu_choice stop_wheelies_choice = choice("Stop Wheelies", options_stop_wheelies, 1);
menu_choice auto_shift_choice = choice("Automatic Shifting", options_no_yes, 1);
menu_choice auto_dab_choice = choice("Dab When Stopped", options_no_yes, 1);
menu_choice sticky_dab_choice = choice("Sticky Sit/Dab", options_no_yes, 0);
menu_choice auto_align_choice = choice("Realign After Fall", options_no_yes, 1);
menu_choice reverse_steering_choice = choice("Reversed Steering", options_no_yes, 1);
menu_choice lean_indicator_choice = choice("Lean Indicator", options_no_yes, 1);

// Suspension and Gearing.
menu_button suspension_back_button = button("Back to Bike Setup Menu");
menu_slider fork_compression_slider = slider("Fork High Speed Compression Damping", 0, 100, 1, 50);
menu_slider fork_slow_compression_slider = slider("Fork Low Speed Compression Damping", 0, 100, 1, 50);
menu_slider fork_rebound_slider = slider("Fork High Speed Rebound Damping", 0, 100, 1, 50);
menu_slider fork_slow_rebound_slider = slider("Fork Low Speed Rebound Damping", 0, 100, 1, 50);
menu_slider fork_spring_rate_slider = slider("Fork Spring Rate", 0, 100, 1, 50);
menu_slider fork_preload_slider = slider("Fork Preload", 0, 100, 1, 50);
menu_slider fork_oil_level_slider = slider("Fork Oil Level", 0, 100, 1, 50);
menu_slider shock_compression_slider = slider("Shock High Speed Compression Damping", 0, 100, 1, 75);
menu_slider shock_slow_compression_slider = slider("Shock Low Speed Compression Damping", 0, 100, 1, 50);
menu_slider shock_rebound_slider = slider("Shock High Speed Rebound Damping", 0, 100, 1, 75);
menu_slider shock_slow_rebound_slider = slider("Shock Low Speed Rebound Damping", 0, 100, 1, 50);
menu_slider shock_spring_rate_slider = slider("Shock Spring Rate", 0, 100, 1, 50);
menu_slider shock_preload_slider = slider("Shock Preload", 0, 100, 1, 50);
// The range is signed with 0 in the middle, unlike the 0 to 100 sliders around it, so code reading
// either sprocket must accept negative values.
menu_slider front_sprocket_slider = slider("Countershaft Sprocket", -2, 2, 1, 0);
menu_slider rear_sprocket_slider = slider("Rear Sprocket", -2, 2, 1, 0);
menu_slider rider_yspring_slider = slider("Rider Vertical Spring", 0, 100, 1, 50);
menu_slider rider_ydamping_slider = slider("Rider Vertical Damping", 0, 100, 1, 50);
menu_slider rider_zspring_slider = slider("Rider Forward Spring", 0, 100, 1, 50);
menu_slider rider_zdamping_slider = slider("Rider Forward Damping", 0, 100, 1, 50);
// The default sits at the lower end of the range. The step of 0.01 has no exact binary form, so a
// value reached by adding steps can differ from the decimal in its last bits; compare it with a
// tolerance, not for equality.
menu_slider rider_mass_distribution_slider = slider("Rider Mass Distribution", 0.33, 0.5, 0.01, 0.33);

// Advanced Stability Setup. Start-up overwrites these from the stability map.
menu_button stability_back_button = button("Back to Bike Setup Menu");
menu_slider leveling_slider = slider("Leveling", 0, 100, 1, 20);
menu_slider roll_damping_slider = slider("Roll Damping", 0, 100, 1, 60);
menu_slider roll_limit_angle_slider = slider("Roll Limit Angle", 0, 180, 1, 45);
menu_slider roll_limit_factor_slider = slider("Roll Limit Factor", 0, 64, 1, 10);
menu_slider steering_damping_slider = slider("Steering Damping", 0, 100, 1, 45);
menu_slider steering_strength_slider = slider("Steering Strength", 0, 100, 1, 75);
menu_slider max_steering_force_slider = slider("Max Steering Force", 0, 1000, 5, 400);
menu_slider direct_steering_slider = slider("Direct Steering", 0, 1, 0.125, 1);
menu_slider slow_damping_speed_slider = slider("Slow Damping Speed", 0, 100, 1, 40);
menu_slider slow_damping_factor_slider = slider("Slow Damping Factor", 1, 10, 0.25, 2);
// The step is 1/128, which a double holds exactly, so stepping gathers no rounding error. The
// range is 64 steps long and the default of 0.0625 is 8 steps up.
menu_slider land_damping_rampup_slider = slider("Landing Damping Ramp Up", 0, 0.5, 0.0078125, 0.0625);
menu_slider land_damping_falloff_slider = slider("Landing Damping Falloff", 0, 0.5, 0.0625, 0.25);
menu_slider land_damping_factor_slider = slider("Landing Damping Factor", 1, 3, 0.25, 2);
menu_slider full_lock_speed_slider = slider("Full Lock Speed", 1, 100, 1, 10);
menu_slider restricted_lock_speed_slider = slider("Restricted Lock Speed", 1, 100, 1, 50);
menu_slider restricted_lock_slider = slider("Restricted Lock Angle", 0, 45, 0.125, 7.5);

// Graphics/Sound Setup.
menu_button graphics_back_button = button("Back to Main Menu");
menu_button advanced_graphics_button = button("Advanced Graphics Setup");
menu_button preset_buttons[4] = {button("Use Compatibility Settings"), button("Use High FPS Settings"),
                                 button("Use Normal Settings"), button("Use High Detail Settings")};
// Filled by build_video_modes. Its index then selects an entry of video_modes as well as a label,
// since both arrays run in the same order.
menu_choice video_mode_choice = {"Video Mode", nullptr, 0, 0, no_rect};
menu_button switch_mode_button = button("Switch To Selected Mode Now");
menu_choice hide_rider_choice = choice("Hide 1st Person Rider", options_no_yes, 0);
menu_choice rigid_camera_choice = choice("Rigid 3rd person camera", options_no_yes, 0);
menu_slider fov_slider = slider("Field Of View", 10, 170, 1, 110);
menu_slider first_person_height_slider = slider("1st Person Height", 0, 1, 0.03125, 0);
menu_slider first_person_angle_slider = slider("1st Person Angle", 0, 40, 1, 0);
menu_slider first_person_gimbal_slider = slider("1st Person Gimbal", 0, 100, 1, 0);
menu_slider third_person_height_slider = slider("3rd Person Height", 0, 20, 1, 5);
menu_slider third_person_distance_slider = slider("3rd Person Distance", 5, 40, 1, 10);
menu_slider volume_slider = slider("Volume", 0, 10, 1, 10);
menu_slider comp_volume_slider = slider("Competitor Volume", 0, 10, 1, 8);

// Advanced Graphics Setup. Start-up applies graphics preset 0 over these.
menu_button advanced_graphics_back_button = button("Back to Graphics/Sound Menu");
menu_slider ground_detail_slider = slider("Ground Geometric Detail", 0, 100, 1, 50);
menu_choice ground_mesh_dim_choice = choice("Ground Sub-Mesh Resolution", options_mesh_dim, 4);
// Index 5 is binary 0101, the bits for High (1) and Low (4), which is the entry "Low+High".
menu_choice ground_texture_levels_choice = choice("Ground Texture Levels", options_texture_levels, 5);
menu_choice ground_texture_dim_new_choice = choice("Ground Texture Resolution", options_texture_dim_new, 3);
menu_slider ground_texture_update_rate_slider = slider("Ground Texture Update Rate", 1, 16, 1, 1);
menu_choice ground_mipmaps_choice = choice("Enable Ground Mipmaps", options_no_yes, 1);
menu_choice texture_compress_choice = choice("Compress Textures", options_compress, 1);
menu_slider model_detail_slider = slider("Model Geometric Detail", 0, 100, 1, 50);
menu_slider model_texture_detail_slider = slider("Model Texture Detail", 0, 10, 1, 9);
menu_slider roost_density_slider = slider("Roost Density", 0, 1000, 10, 250);
menu_slider treadmark_limit_slider = slider("Treadmark Limit", 0, 10000000, 1000, 100000);
menu_slider terrain_resync_rate_slider = slider("Terrain Sync Rate", 0, 10, 1, 0);
menu_choice lens_flare_choice = choice("Enable Lens Flares", options_no_yes, 1);
menu_choice reflections_choice = choice("Enable Reflections", options_no_yes, 1);

// No screen.
menu_slider reshade_delay_slider = slider("Reshade Delay", 0, 20, 1, 0);
menu_choice use_shader_choice = choice("Use Shader Programs", options_no_yes, 1);
// Index 2 is render_hardware_direct.
menu_choice render_texture_choice = choice("Terrain Rendering Method", options_render_method, 2);
menu_choice use_fbo_choice = choice("Use Framebuffer Objects", options_no_yes, 1);
// Carries the same label as ground_texture_dim_new_choice but uses the older, smaller list: index
// 2 is 128x128 here and 512x512 there. The label alone does not tell the two settings apart.
menu_choice ground_texture_dim_choice = choice("Ground Texture Resolution", options_texture_dim, 2);
// Shares its label with ground_texture_levels_choice, which is a set of bits; this one is a plain
// amount from 0 to 10.
menu_slider ground_texture_detail_slider = slider("Ground Texture Levels", 0, 10, 1, 9);

// Multiplayer. The default server is a setting like any other.
static char server_text[128] = "localhost";
menu_button multiplayer_back_button = button("Back to Main Menu");
menu_button connect_button = button("Connect");
menu_button request_restart_button = button("Request Restart");
// 127 characters and the terminating zero fill server_text.
menu_text_field server_field = {"Server", 127, server_text, 0, 1, no_rect};

// Console.
static char console_line_text[120];
// 119 characters and the terminating zero fill the buffer, which starts empty because static
// storage is zeroed.
menu_text_field console_line = {"> ", 119, console_line_text, 0, 1, no_rect};

// ---- Lists attached at run time ----

video_mode_entry* video_modes;
// Counts the two fixed entries as well as the display's own modes, so after a build it is at least
// 2, and 0 means that no list exists.
int32_t video_mode_count;
// Starts at 0, which is video_mode_fullscreen. Building and freeing the list leave it as it is.
int32_t current_video_mode;
// The labels again as a bare array of pointers, because a choice takes its options in that form
// and cannot step through the larger video_mode_entry records.
static const char** video_mode_labels;

// Clears the pointers after freeing, so a second call does not release the same blocks again, and
// takes the options away from the choice, which would otherwise go on naming the freed label
// array. The label strings themselves are not freed here: they are literals or interned.
void free_video_modes()
{
    checked_free(video_modes);
    checked_free(video_mode_labels);
    video_modes = nullptr;
    video_mode_labels = nullptr;
    video_mode_count = 0;
    set_choice_options(&video_mode_choice, nullptr, 0);
}

// Suppose the display reports 640x480 at 32 bits, 800x600 at 16 and 1024x768 at 32. Three modes
// are found, room is made for five entries, the 16 bit mode is skipped, and the list ends with
// four: the two fixed ones, 640x480 and 1024x768.
void build_video_modes(const display_mode* modes)
{
    free_video_modes();
    int32_t found = 0;
    // A null list counts as empty, which leaves just the two fixed entries. Otherwise a width of 0
    // marks the end, so the zero entry must be there.
    while (modes && modes[found].width)
        found++;
    // Two more than were found, for the fixed entries. This is an upper bound, as modes of another
    // colour depth are dropped below.
    video_modes = (video_mode_entry*)xmalloc(sizeof(video_mode_entry) * (size_t)(found + 2));
    video_mode_labels = (const char**)xmalloc(sizeof(const char*) * (size_t)(found + 2));
    int32_t n = 0;
    // These two must come first and in this order, because video_mode_fullscreen and
    // video_mode_windowed are their indices. The 0 x 0 size tells a reader that the entry has no
    // size of its own.
    video_modes[n++] = {"Default Fullscreen", 0, 0};
    video_modes[n++] = {"Windowed", 0, 0};
    for (int32_t i = 0; i < found; i++) {
        // The first mode sets the colour depth that is kept. Reading modes[0] is valid here
        // because the loop body runs only when at least one mode was found.
        if (modes[i].bits_per_pixel != modes[0].bits_per_pixel)
            continue;
        char label[32];
        // Two 32-bit numbers take at most 11 characters each, so with the x and the terminating
        // zero 24 bytes are enough and the label is not cut short.
        snprintf(label, sizeof label, "%dx%d", modes[i].width, modes[i].height);
        // The buffer is gone after this pass of the loop, so the entry has to keep the interned
        // string and not a pointer to the buffer.
        video_modes[n++] = {intern_string(label), modes[i].width, modes[i].height};
    }
    for (int32_t i = 0; i < n; i++)
        video_mode_labels[i] = video_modes[i].label;
    video_mode_count = n;
    set_choice_options(&video_mode_choice, video_mode_labels, n);
}

// Row i of the table becomes option i, so the chosen index can be used on bike_table directly.
// Calling it again just refills the same array.
void attach_bike_names()
{
    // Static because the choice goes on using the array after this function has returned.
    static const char* names[BIKE_TABLE_ROWS];
    for (int i = 0; i < BIKE_TABLE_ROWS; i++)
        names[i] = bike_table[i].name;
    set_choice_options(&bike_choice, names, BIKE_TABLE_ROWS);
}

/*
 * Keeps the rider and bike settings in one table that ties file keys to menu controls, and walks
 * that table to take defaults, reset, read and write them. Texture names from a file wait in
 * pending_texture_names until select_pending_textures looks them up in the menu lists. Reading the
 * stability setting also overwrites sixteen other sliders by interpolation. apply_rider_setup
 * converts the control values and hands them to a rider, normally only when the bike stands still.
 * setup_change_table remembers slider values from the last snapshot, so that applying a setup can
 * mark what differs.
 */
#include "frontend/rider_setup.h"

#include "bike/rider_controls.h"
#include "core/console.h"
#include "core/vfs_save.h"
#include "core/vfs_stream.h"
#include "frontend/menu_items.h"
#include "frontend/settings_files.h"
#include "frontend/variants.h"
#include "race/bike_placement.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

// Indexed 0 rider, 1 head, 2 bike, 3 wheel. The texture entries of setup_items and the order of
// appearance_choices use the same numbers, so the three must change together.
char pending_texture_names[4][1024];
// When nonzero, apply_rider_setup hands the rider 0 for arcade but leaves arcade_choice alone, so
// the player's own choice is still there to be written to a file.
int32_t server_disables_arcade;
double setup_refusal_time = -20.0;

// The kind decides how setup_item::item is cast: bike and choice are menu_choice, stability and
// slider are menu_slider, text is menu_text_field and texture is a plain index. Bike and stability
// have their own kinds only because reading them takes an extra step. A new kind needs a case in
// each switch over these values.
enum setup_kind { kind_bike, kind_text, kind_texture, kind_stability, kind_slider, kind_choice };

// Pairs a file key with its control. The pointer carries no type of its own, so a kind that does
// not fit the record makes the casts read the wrong structure.
struct setup_item {
    const char* key;
    setup_kind kind;
    void* item; // the record; for textures the pending index
};

// The menu choice for each pending texture index.
static menu_choice* const appearance_choices[4] = {&rider_texture_choice, &head_texture_choice,
                                                   &bike_texture_choice, &wheel_texture_choice};

#define SLIDER(key, s) {key, kind_slider, &s}
#define CHOICE(key, c) {key, kind_choice, &c}
// The order matters, because write_setup_block writes the keys in it. Stability stands before the
// sixteen sliders it drives: on reading, apply_stability first overwrites them all, and their own
// lines then restore values the player set by hand. With stability last, those values would be
// lost.
static const setup_item setup_items[] = {
    {"bike", kind_bike, &bike_choice},
    {"name", kind_text, &name_field},
    {"number", kind_text, &number_field},
    {"rider_texture", kind_texture, (void*)0},
    {"head_texture", kind_texture, (void*)1},
    {"bike_texture", kind_texture, (void*)2},
    {"wheel_texture", kind_texture, (void*)3},
    {"stability", kind_stability, &stability_slider},
    SLIDER("leveling", leveling_slider),
    SLIDER("roll_damping", roll_damping_slider),
    SLIDER("roll_limit_angle", roll_limit_angle_slider),
    SLIDER("roll_limit_factor", roll_limit_factor_slider),
    SLIDER("steering_damping", steering_damping_slider),
    SLIDER("steering_strength", steering_strength_slider),
    SLIDER("max_steering_force", max_steering_force_slider),
    SLIDER("direct_steering", direct_steering_slider),
    SLIDER("slow_damping_speed", slow_damping_speed_slider),
    SLIDER("slow_damping_factor", slow_damping_factor_slider),
    SLIDER("land_damping_rampup", land_damping_rampup_slider),
    SLIDER("land_damping_falloff", land_damping_falloff_slider),
    SLIDER("land_damping_factor", land_damping_factor_slider),
    SLIDER("full_lock_speed", full_lock_speed_slider),
    SLIDER("restricted_lock_speed", restricted_lock_speed_slider),
    SLIDER("restricted_lock", restricted_lock_slider),
    CHOICE("arcade", arcade_choice),
    CHOICE("front_brake", front_brake_choice),
    CHOICE("rear_brake", rear_brake_choice),
    CHOICE("stop_wheelies", stop_wheelies_choice),
    CHOICE("auto_shift", auto_shift_choice),
    CHOICE("auto_dab", auto_dab_choice),
    CHOICE("auto_align", auto_align_choice),
    CHOICE("sticky_dab", sticky_dab_choice),
    CHOICE("reverse_steering", reverse_steering_choice),
    CHOICE("lean_indicator", lean_indicator_choice),
    SLIDER("auto_clutch_rpms", auto_clutch_rpms_slider),
    SLIDER("brake_torque", brake_torque_slider),
    SLIDER("rear_brake_torque", rear_brake_torque_slider),
    SLIDER("max_dab_speed", max_dab_speed_slider),
    SLIDER("front_sprocket_adjustment", front_sprocket_slider),
    SLIDER("rear_sprocket_adjustment", rear_sprocket_slider),
    SLIDER("fork_compression_adjustment", fork_compression_slider),
    SLIDER("fork_slow_compression_adjustment", fork_slow_compression_slider),
    SLIDER("fork_rebound_adjustment", fork_rebound_slider),
    SLIDER("fork_slow_rebound_adjustment", fork_slow_rebound_slider),
    SLIDER("fork_spring_rate_adjustment", fork_spring_rate_slider),
    SLIDER("fork_preload_adjustment", fork_preload_slider),
    SLIDER("fork_oil_level_adjustment", fork_oil_level_slider),
    SLIDER("shock_compression_adjustment", shock_compression_slider),
    SLIDER("shock_slow_compression_adjustment", shock_slow_compression_slider),
    SLIDER("shock_rebound_adjustment", shock_rebound_slider),
    SLIDER("shock_slow_rebound_adjustment", shock_slow_rebound_slider),
    SLIDER("shock_spring_rate_adjustment", shock_spring_rate_slider),
    SLIDER("shock_preload_adjustment", shock_preload_slider),
    SLIDER("rider_yspring", rider_yspring_slider),
    SLIDER("rider_ydamping", rider_ydamping_slider),
    SLIDER("rider_zspring", rider_zspring_slider),
    SLIDER("rider_zdamping", rider_zdamping_slider),
    SLIDER("rider_mass_distribution", rider_mass_distribution_slider),
};
#undef SLIDER
#undef CHOICE

// The setup block's values before anything changes them, taken while the
// program's objects are set up (every item is a constant there).
struct setup_default {
    // Which member is filled depends on the item's kind; the others stay zero.
    double value;  // sliders
    int32_t index; // choices
    // As large as a pending texture name, so such a name is never cut short here.
    char text[1024]; // text fields and texture names
};
static const int setup_item_count = (int)(sizeof setup_items / sizeof setup_items[0]);

// Runs parallel to setup_items: entry i holds the default of item i.
static setup_default setup_defaults[setup_item_count];

// Copies the current value of each item, so it must run before anything reads a settings file. The
// texts are copied and not pointed to, since the fields themselves change later.
static bool take_setup_defaults()
{
    for (int i = 0; i < setup_item_count; i++) {
        const setup_item& item = setup_items[i];
        setup_default& d = setup_defaults[i];
        switch (item.kind) {
        case kind_bike:
        case kind_choice: d.index = ((const menu_choice*)item.item)->index; break;
        case kind_text: snprintf(d.text, sizeof d.text, "%s", ((const menu_text_field*)item.item)->text); break;
        case kind_texture: snprintf(d.text, sizeof d.text, "%s", pending_texture_names[(intptr_t)item.item]); break;
        case kind_stability:
        case kind_slider: d.value = ((const menu_slider*)item.item)->value; break;
        }
    }
    return true;
}

// Exists for its initialiser, which runs the copy during start-up. The bool result only gives the
// initialiser something to store.
static const bool setup_defaults_taken = take_setup_defaults();

// Puts back the start-up values. Stability is set without calling apply_stability, because the
// sliders it drives get their own defaults in the same loop. For textures only the pending names
// are reset; the menu choices follow when select_pending_textures runs.
void reset_setup_settings()
{
    const setup_default* d = setup_defaults;
    (void)setup_defaults_taken;
    for (int i = 0; i < setup_item_count; i++) {
        const setup_item& item = setup_items[i];
        switch (item.kind) {
        case kind_bike:
        case kind_choice: ((menu_choice*)item.item)->index = d[i].index; break;
        case kind_text: set_text_field((menu_text_field*)item.item, d[i].text); break;
        case kind_texture: snprintf(pending_texture_names[(intptr_t)item.item], 1024, "%s", d[i].text); break;
        case kind_stability:
        case kind_slider: ((menu_slider*)item.item)->value = d[i].value; break;
        }
    }
}

// Looks the key up by a linear, case-sensitive search. The result says whether the key belongs to
// the setup block, not whether the value was accepted: a known key with an unusable value still
// gives 1.
int read_setup_key(const char* key, const char* value)
{
    for (const setup_item& item : setup_items) {
        if (strcmp(key, item.key) != 0)
            continue;
        switch (item.kind) {
        case kind_bike:
            // The name goes through current_bike_name first, and the result is what is looked up
            // in the bike list.
            set_choice_by_text((menu_choice*)item.item, current_bike_name(value));
            break;
        case kind_text:
            set_text_field((menu_text_field*)item.item, value);
            break;
        case kind_texture:
            snprintf(pending_texture_names[(intptr_t)item.item], 1024, "%s", value);
            break;
        case kind_stability:
            // The dependent sliders move only if the text was accepted. The cast drops the
            // fraction, so 57.9 is applied as 57 while the slider keeps its own value.
            if (set_slider_from_text(&stability_slider, value))
                apply_stability((int)stability_slider.value);
            break;
        case kind_slider:
            set_slider_from_text((menu_slider*)item.item, value);
            break;
        case kind_choice:
            set_choice_by_text((menu_choice*)item.item, value);
            break;
        }
        return 1;
    }
    return 0;
}

// A texture choice whose list is not built yet writes what was read for it,
// so a run without the lists loses nothing.
static const char* texture_text(int which)
{
    // A count of 0 means there is no list to take a text from, so the pending name is used.
    const menu_choice* choice = appearance_choices[which];
    return choice->count > 0 ? choice_text(choice) : pending_texture_names[which];
}

// Writes one key=value line per item, in table order. It neither opens nor closes the file, so the
// block can be part of a larger one. Sliders are written with six decimals.
void write_setup_block(vfs_file* file)
{
    for (const setup_item& item : setup_items) {
        switch (item.kind) {
        case kind_bike:
        case kind_choice:
            vfs_printf(file, "%s=%s\n", item.key, choice_text((const menu_choice*)item.item));
            break;
        case kind_text:
            vfs_printf(file, "%s=%s\n", item.key, ((const menu_text_field*)item.item)->text);
            break;
        case kind_texture:
            vfs_printf(file, "%s=%s\n", item.key, texture_text((int)(intptr_t)item.item));
            break;
        case kind_stability:
        case kind_slider:
            vfs_printf(file, "%s=%f\n", item.key, ((const menu_slider*)item.item)->value);
            break;
        }
    }
}

// Needs the menu lists to be built, since the names are looked up in them. Call it again after the
// pending names change, or the choices keep their earlier selection.
void select_pending_textures()
{
    for (int i = 0; i < 4; i++)
        set_choice_by_text(appearance_choices[i], pending_texture_names[i]);
}

// ---- Stability map ----

struct stability_row {
    // The slider this row overwrites.
    menu_slider* slider;
    float values[6]; // at stability 0, 20, 40, 60, 80, 100
};

// One row per slider driven by stability. Rows with six equal numbers still have an effect: any
// accepted stability value sets leveling back to 20, for example, whatever it was before.
static const stability_row stability_map[16] = {
    {&leveling_slider, {20, 20, 20, 20, 20, 20}},
    {&roll_damping_slider, {40, 50, 60, 70, 75, 80}},
    {&roll_limit_angle_slider, {90, 45, 45, 45, 45, 45}},
    {&roll_limit_factor_slider, {0, 5, 10, 32, 32, 32}},
    {&steering_damping_slider, {45, 45, 45, 45, 50, 60}},
    {&steering_strength_slider, {75, 75, 75, 75, 75, 75}},
    {&max_steering_force_slider, {400, 400, 400, 400, 400, 400}},
    {&direct_steering_slider, {1, 1, 1, 1, 1, 0.125f}},
    {&slow_damping_speed_slider, {40, 40, 40, 40, 40, 40}},
    {&slow_damping_factor_slider, {1, 1, 1.5f, 2, 2, 2}},
    {&land_damping_rampup_slider, {0.0625f, 0.0625f, 0.0625f, 0.0625f, 0.0625f, 0.0625f}},
    {&land_damping_falloff_slider, {0, 0.125f, 0.25f, 0.25f, 0.25f, 0.25f}},
    {&land_damping_factor_slider, {1, 1.5f, 2, 2, 2, 2}},
    {&full_lock_speed_slider, {10, 10, 10, 10, 10, 10}},
    {&restricted_lock_speed_slider, {50, 50, 50, 50, 50, 50}},
    {&restricted_lock_slider, {45, 15, 10, 5, 2.5f, 1}},
};

// Interpolates linearly between the two nearest columns of each row. Stability 30 gives u = 1.5,
// so i = 1 and f = 0.5, and roll damping becomes 50 + (60 - 50) * 0.5 = 55.
void apply_stability(int stability)
{
    // One column per 20 points, held to 0..5, so a stability below 0 acts as 0 and one above 100
    // as 100.
    double u = std::fmin(std::fmax(stability * 5 * 0.01, 0.0), 5.0);
    int i = (int)std::floor(u);
    // At 100, u is 5 and i + 1 would point past the sixth value. Holding i at 4 makes f = 1, which
    // yields the last column exactly.
    if (i > 4)
        i = 4;
    float f = (float)(u - i);
    for (const stability_row& row : stability_map) {
        float a = row.values[i], b = row.values[i + 1];
        row.slider->value = a + (b - a) * f;
    }
}

// ---- Change table ----

setup_change_entry setup_change_table[setup_change_count] = {
    {0, 0, 'l', &leveling_slider},
    {0, 0, 'd', &roll_damping_slider},
    {0, 0, 'a', &roll_limit_angle_slider},
    {0, 0, 'x', &roll_limit_factor_slider},
    {0, 0, 'd', &steering_damping_slider},
    {0, 0, 's', &steering_strength_slider},
    {0, 0, 'm', &max_steering_force_slider},
    {0, 0, 'd', &direct_steering_slider},
    {0, 0, 's', &slow_damping_speed_slider},
    {0, 0, 'x', &slow_damping_factor_slider},
    {0, 0, 'r', &land_damping_rampup_slider},
    {0, 0, 'l', &land_damping_falloff_slider},
    {0, 0, 'x', &land_damping_factor_slider},
    {0, 0, 'l', &full_lock_speed_slider},
    {0, 0, 's', &restricted_lock_speed_slider},
    {0, 0, 'a', &restricted_lock_slider},
    {0, 0, 'c', &auto_clutch_rpms_slider},
    {0, 0, 'f', &brake_torque_slider},
    {0, 0, 'r', &rear_brake_torque_slider},
    {0, 0, 'd', &max_dab_speed_slider},
    {0, 0, 'g', &front_sprocket_slider},
    {0, 0, 'g', &rear_sprocket_slider},
    {0, 0, 'C', &fork_compression_slider},
    {0, 0, 'c', &fork_slow_compression_slider},
    {0, 0, 'R', &fork_rebound_slider},
    {0, 0, 'r', &fork_slow_rebound_slider},
    {0, 0, 's', &fork_spring_rate_slider},
    {0, 0, 'p', &fork_preload_slider},
    {0, 0, 'l', &fork_oil_level_slider},
    {0, 0, 'C', &shock_compression_slider},
    {0, 0, 'c', &shock_slow_compression_slider},
    {0, 0, 'R', &shock_rebound_slider},
    {0, 0, 'r', &shock_slow_rebound_slider},
    {0, 0, 's', &shock_spring_rate_slider},
    {0, 0, 'p', &shock_preload_slider},
    {0, 0, 'y', &rider_yspring_slider},
    {0, 0, 'z', &rider_zspring_slider},
    {0, 0, 'Y', &rider_ydamping_slider},
    {0, 0, 'Z', &rider_zdamping_slider},
    {0, 0, 'm', &rider_mass_distribution_slider},
};

// Makes the current slider values the new reference and clears the marks. A mark set by
// apply_rider_setup stays until this runs: going from 20 to 25, applying, then back to 20 and
// applying again still leaves the entry marked.
void snapshot_setup_changes()
{
    for (setup_change_entry& entry : setup_change_table) {
        entry.last_value = entry.setting->value;
        entry.changed = 0;
    }
}

// ---- Applying a setup ----

void apply_rider_setup(rider_slot* slot)
{
    // The setters take the simulation's units. Plain values are only narrowed to float, while
    // angles, the dab speed and the suspension settings pass through conversion helpers, so a new
    // slider has to use the one that fits its unit.
    rider_set_leveling(slot, (float)leveling_slider.value);
    rider_set_roll_damping(slot, (float)roll_damping_slider.value);
    rider_set_roll_limit_angle(slot, setup_degrees_to_radians(roll_limit_angle_slider.value));
    rider_set_roll_limit_factor(slot, (float)roll_limit_factor_slider.value);
    rider_set_steering_damping(slot, (float)steering_damping_slider.value);
    rider_set_steering_strength(slot, (float)steering_strength_slider.value);
    rider_set_max_steering_force(slot, (float)max_steering_force_slider.value);

    // The server's ban wins over the player's choice.
    rider_set_arcade(slot, server_disables_arcade ? 0 : arcade_choice.index);
    rider_set_front_antilock(slot, front_brake_choice.index);
    rider_set_rear_antilock(slot, rear_brake_choice.index);
    // The menu index is not the mode itself; setup_stop_wheelies_mode translates it.
    rider_set_stop_wheelies(slot, setup_stop_wheelies_mode(stop_wheelies_choice.index));
    rider_set_auto_shift(slot, auto_shift_choice.index);
    rider_set_auto_dab(slot, auto_dab_choice.index);
    rider_set_auto_align(slot, auto_align_choice.index);

    rider_set_direct_steering(slot, (float)direct_steering_slider.value);
    rider_set_slow_damping_speed(slot, (float)slow_damping_speed_slider.value);
    rider_set_slow_damping_factor(slot, (float)slow_damping_factor_slider.value);
    rider_set_land_damping_rampup(slot, (float)land_damping_rampup_slider.value);
    rider_set_land_damping_falloff(slot, (float)land_damping_falloff_slider.value);
    rider_set_land_damping_factor(slot, (float)land_damping_factor_slider.value);
    rider_set_full_lock_speed(slot, (float)full_lock_speed_slider.value);
    rider_set_restricted_lock_speed(slot, (float)restricted_lock_speed_slider.value);
    rider_set_restricted_lock(slot, setup_degrees_to_radians(restricted_lock_slider.value));
    rider_set_auto_clutch_rpms(slot, (float)auto_clutch_rpms_slider.value);
    rider_set_brake_torque(slot, (float)brake_torque_slider.value);
    rider_set_rear_brake_torque(slot, (float)rear_brake_torque_slider.value);
    // The slider is in miles per hour, but the rider takes feet per second.
    rider_set_max_dab_speed(slot, setup_mph_to_feet_per_second(max_dab_speed_slider.value));
    rider_set_sprockets(slot, (float)front_sprocket_slider.value, (float)rear_sprocket_slider.value);

    // All arguments are floats, so the compiler will not notice a swap. The order is compression,
    // slow compression, rebound, slow rebound, spring rate, preload and oil level; the shock call
    // below is the same without the oil level.
    rider_set_fork_setup(slot, setup_damping_factor(fork_compression_slider.value),
                         setup_slow_damping(fork_slow_compression_slider.value),
                         setup_damping_factor(fork_rebound_slider.value),
                         setup_slow_damping(fork_slow_rebound_slider.value),
                         setup_fraction(fork_spring_rate_slider.value), setup_fraction(fork_preload_slider.value),
                         setup_fraction(fork_oil_level_slider.value));
    rider_set_shock_setup(slot, setup_damping_factor(shock_compression_slider.value),
                          setup_slow_damping(shock_slow_compression_slider.value),
                          setup_damping_factor(shock_rebound_slider.value),
                          setup_slow_damping(shock_slow_rebound_slider.value),
                          setup_fraction(shock_spring_rate_slider.value),
                          setup_fraction(shock_preload_slider.value));

    // Both calls take the y value before the z value.
    rider_set_springs(slot, setup_fraction(rider_yspring_slider.value), setup_fraction(rider_zspring_slider.value));
    rider_set_dampings(slot, setup_fraction(rider_ydamping_slider.value),
                       setup_fraction(rider_zdamping_slider.value));
    rider_set_mass_distribution(slot, (float)rider_mass_distribution_slider.value);

    // Compares with the last snapshot and only ever sets the mark. last_value is left as it is, so
    // later calls still measure from the same snapshot.
    for (setup_change_entry& entry : setup_change_table)
        if (entry.last_value != entry.setting->value)
            entry.changed = 1;
}

// The length of the full velocity vector, so a bike that is falling straight down counts as
// moving. A slot without a frame body gives 0 and therefore passes as stopped.
static double bike_speed(const rider_slot* slot)
{
    dBodyID frame = slot->bodies[BODY_FRAME];
    if (!frame)
        return 0.0;
    const dReal* v = dBodyGetLinearVel(frame);
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Applies the whole setup or none of it. A refused setup is not queued: the new values stay in the
// menu controls until a later call finds the bike at rest. The slot must not be null.
void apply_setup_if_stopped(rider_slot* slot)
{
    // A small allowance for a bike that still creeps. A velocity of (0.1, 0, 0.05) has length
    // 0.112 and passes; (0.1, 0, 0.1) has 0.141 and is refused.
    if (bike_speed(slot) <= 0.125) {
        apply_rider_setup(slot);
        return;
    }
    if (frame_clock - 10.0 < setup_refusal_time)
        console_print("Settings not applied.  Mechanic can't keep up error.");
    setup_refusal_time = frame_clock;
}

// The snapshot is taken even without a viewed rider, so after this call no entry is marked and
// later marks count from the reset.
void apply_setup_after_race_reset(rider_slot* viewed)
{
    if (viewed)
        apply_setup_if_stopped(viewed);
    snapshot_setup_changes();
}

// list is one of the variant_ indices and is not checked. A missing name becomes an empty string,
// because rider_identity_text passes the result to strlen and %s.
const char* appearance_name(int list, const menu_choice* choice)
{
    const char* name = variant_texture_name(&appearance_variants[list], choice->index);
    return name ? name : "";
}

// Builds three lines: the bike, the number and the name. If there is room, the four appearance
// names follow the bike on the first line, separated by bars. The capacity must be positive, as it
// is cast to an unsigned size.
void rider_identity_text(char* buffer, int capacity)
{
    const char* bike = choice_text(&bike_choice);
    const char* riding_gear = appearance_name(variant_riding_gear, &rider_texture_choice);
    const char* bike_graphics = appearance_name(variant_bike_graphics, &bike_texture_choice);
    const char* wheel_graphics = appearance_name(variant_wheel_graphics, &wheel_texture_choice);
    const char* helmet = appearance_name(variant_helmet, &head_texture_choice);
    size_t total = strlen(bike) + strlen(riding_gear) + strlen(bike_graphics) + strlen(wheel_graphics) +
                   strlen(helmet) + strlen(number_field.text) + strlen(name_field.text);
    // The 6 are the four bars and two line breaks, and the strict comparison leaves a byte for the
    // terminator. With 50 characters of text, a capacity of 57 takes the long form and 56 the
    // short one, so appearance names are dropped together and never cut in the middle.
    if (total + 6 < (size_t)capacity)
        snprintf(buffer, (size_t)capacity, "%s|%s|%s|%s|%s\n%s\n%s", bike, riding_gear, bike_graphics,
                 wheel_graphics, helmet, number_field.text, name_field.text);
    else
        snprintf(buffer, (size_t)capacity, "%s\n%s\n%s", bike, number_field.text, name_field.text);
}

// ---- Setup files ----

// "@setups/" and the name without leading or trailing white space.
static void setup_file_name(const char* name, char* out, int size)
{
    while (isspace((unsigned char)*name))
        name++;
    // Eight characters of prefix, at most 1015 of the name and the terminator make 1024 bytes,
    // which fits the callers' 1100.
    snprintf(out, (size_t)size, "@setups/%.1015s", name);
    size_t n = strlen(out);
    // Stops at 8, the length of the prefix, so a name of nothing but white space leaves "@setups/"
    // whole.
    while (n > 8 && isspace((unsigned char)out[n - 1]))
        out[--n] = 0;
}

// Removes any run of trailing carriage returns and line feeds, so files with either style of line
// ending give the same values.
static void strip_line_end(char* text)
{
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n'))
        text[--n] = 0;
}

// Changes only the settings named in the file; the rest keep their current values, as nothing is
// reset first. Returns 0 if the file cannot be opened, with the settings untouched, and 1
// otherwise, even if no line was recognised.
int read_setup_file(const char* name)
{
    char file_name[1100];
    setup_file_name(name, file_name, sizeof file_name);
    vfs_file* file = open_settings_file(file_name, "rb");
    if (!file)
        return 0;
    char line[settings_line_bytes];
    while (vfs_read_line(file, line, sizeof line, file_name)) {
        // Splits at the first equals sign, so a value may contain others. Lines without one are
        // skipped.
        char* equals = strchr(line, '=');
        if (!equals)
            continue;
        *equals = 0;
        strip_line_end(equals + 1);
        // The result is ignored, so unknown keys are passed over. The key is not trimmed: a space
        // before the equals sign keeps it from matching.
        read_setup_key(line, equals + 1);
    }
    close_settings_file(file);
    // The loop only stored the texture names; this makes them the selected choices, once all lines
    // are read.
    select_pending_textures();
    return 1;
}

// Writes through a vfs_save: the block goes to its stream, and the commit's result becomes the
// return value. If the save cannot begin, nothing is written and the result is 0.
int write_setup_file(const char* name)
{
    char file_name[1100];
    setup_file_name(name, file_name, sizeof file_name);
    vfs_save save;
    if (!vfs_save_begin(&save, file_name))
        return 0;
    write_setup_block(save.stream);
    return vfs_save_commit(&save);
}

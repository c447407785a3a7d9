/*
 * Turns key=value lines into changes to the settings variables and menu controls, and prints the
 * same state back as such lines. Reading runs from read_config through read_config_stream to
 * read_config_line, which tries the bike setup keys, three lookup tables, the special keys and
 * last the bindings. The tables also drive the snapshot of defaults and the reset, but writing
 * spells its keys out again, so a new setting needs both a way in and a line in
 * write_config_stream. Lines take effect in file order, so a later line for a setting overrides an
 * earlier one.
 */
#include "frontend/config_file.h"

#include "core/console.h"
#include "core/file_problems.h"
#include "core/search_roots.h"
#include "core/vfs.h"
#include "core/intern.h"
#include "core/vfs_save.h"
#include "core/vfs_stream.h"
#include "frontend/bindings.h"
#include "frontend/menu_items.h"
#include "frontend/presets.h"
#include "frontend/rider_setup.h"
#include "frontend/settings.h"
#include "frontend/settings_files.h"
#include "platform/log.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The leading @ stands for the home folder. Messages to the player leave it out, which is why they
// use the name plus 1.
static const char config_name[] = "@config";
static const char unreadable_config_name[] = "@config.unreadable";

// ---- Reading ----

// "%d": one integer after optional white space; out-of-range values stop
// at the ends of int.
static int parse_int(const char* text, int32_t* out)
{
    char* end;
    // strtoll itself stops at the ends of long long, so a number of any length arrives as
    // something the two tests below can bring into int: 3000000000 becomes 2147483647. Text after
    // the digits is ignored, so 12abc reads as 12.
    long long value = strtoll(text, &end, 10);
    // No digits at all, as with an empty value. The 0 makes read_clamped_int leave the setting as
    // it was.
    if (end == text)
        return 0;
    if (value > INT_MAX)
        value = INT_MAX;
    if (value < INT_MIN)
        value = INT_MIN;
    *out = (int32_t)value;
    return 1;
}

// A number outside the range moves to the nearer end instead of being refused: message_lines=-5
// gives 0.
static void read_clamped_int(const char* value, int32_t* setting, int32_t low, int32_t high)
{
    int32_t v;
    if (!parse_int(value, &v))
        return;
    *setting = v < low ? low : v > high ? high : v;
}

// Limits of INT_MIN and INT_MAX accept whatever parse_int delivers, since it has already cut the
// number to int.
struct int_key {
    const char* key;
    int32_t* setting;
    int32_t low, high;
};

static const int_key int_keys[] = {
    {"xres", &screen_xres, window_size_min, window_size_max},
    {"yres", &screen_yres, window_size_min, window_size_max},
    {"draw_fps", &draw_fps, INT_MIN, INT_MAX},
    {"draw_time", &draw_time, INT_MIN, INT_MAX},
    {"draw_ping", &draw_ping, INT_MIN, INT_MAX},
    {"draw_speed", &draw_speed, INT_MIN, INT_MAX},
    {"spy", &spy_mode, INT_MIN, INT_MAX},
    {"billboard_optimize_lookahead", &billboard_optimize_lookahead, INT_MIN, INT_MAX},
    {"message_lines", &message_lines, 0, message_lines_max},
    {"demo_backups", &demo_backups, 0, demo_backups_max},
};

// No limits are listed, unlike int_key: read_config_line hands the slider and the raw text to
// set_slider_from_text.
struct slider_key {
    const char* key;
    menu_slider* slider;
};

static const slider_key slider_keys[] = {
    {"minutes", &minutes_slider},
    {"laps", &laps_slider},
    {"ghost_fade_distance", &ghost_fade_distance_slider},
    {"ground_detail", &ground_detail_slider},
    {"ground_texture_detail", &ground_texture_detail_slider},
    {"ground_texture_update_rate", &ground_texture_update_rate_slider},
    {"roost_density", &roost_density_slider},
    {"treadmark_limit", &treadmark_limit_slider},
    {"reshade_delay", &reshade_delay_slider},
    {"terrain_resync_rate", &terrain_resync_rate_slider},
    {"model_detail", &model_detail_slider},
    {"model_texture_detail", &model_texture_detail_slider},
    {"fov", &fov_slider},
    {"first_person_height", &first_person_height_slider},
    {"first_person_angle", &first_person_angle_slider},
    {"first_person_gimbal", &first_person_gimbal_slider},
    {"third_person_height", &third_person_height_slider},
    {"third_person_distance", &third_person_distance_slider},
    {"volume", &volume_slider},
    {"comp_volume", &comp_volume_slider},
};

// In memory a choice is an index, in the file it is the option's text, so a saved file does not
// depend on the order of the options.
struct choice_key {
    const char* key;
    menu_choice* choice;
};

static const choice_key choice_keys[] = {
    {"record", &record_demo_choice},
    {"skill", &robot_skill_choice},
    {"time_trial_abort", &time_trial_abort_choice},
    {"ground_mesh_dim", &ground_mesh_dim_choice},
    {"ground_texture_levels", &ground_texture_levels_choice},
    {"ground_texture_dim", &ground_texture_dim_choice},
    {"ground_texture_dim_new", &ground_texture_dim_new_choice},
    {"ground_mipmaps", &ground_mipmaps_choice},
    {"texture_compress", &texture_compress_choice},
    {"render_texture", &render_texture_choice},
    {"use_shader", &use_shader_choice},
    {"lens_flare", &lens_flare_choice},
    {"reflections", &reflections_choice},
    {"hide_rider", &hide_rider_choice},
    {"rigid_camera", &rigid_camera_choice},
    {"playback_mode", &playback_mode_choice},
};

// ---- Built-in defaults ----

// The values the settings of the tables above have before anything changes
// them, taken while the program's objects are set up (every setting is a
// constant there, so its value is ready before this runs).
struct config_defaults {
    // Entry i of these arrays belongs to row i of its table. The sizes come from the tables, so a
    // new row gets its slot without a change here.
    int32_t ints[sizeof int_keys / sizeof int_keys[0]];
    double sliders[sizeof slider_keys / sizeof slider_keys[0]];
    int32_t choices[sizeof choice_keys / sizeof choice_keys[0]];
    // From here on the values have no table row, because read_special_key handles their keys. They
    // are copied one by one, so a field added here needs a line in both take_config_defaults and
    // reset_config_settings.
    int32_t gates[gate_count];
    int32_t use_fbo, video_mode;
    char server_name[128];
    float map_scale;
};

static config_defaults take_config_defaults()
{
    config_defaults d = {};
    for (size_t i = 0; i < sizeof int_keys / sizeof int_keys[0]; i++) d.ints[i] = *int_keys[i].setting;
    for (size_t i = 0; i < sizeof slider_keys / sizeof slider_keys[0]; i++) d.sliders[i] = slider_keys[i].slider->value;
    for (size_t i = 0; i < sizeof choice_keys / sizeof choice_keys[0]; i++) d.choices[i] = choice_keys[i].choice->index;
    for (int g = 0; g < gate_count; g++) d.gates[g] = gate_choices[g].index;
    d.use_fbo = use_fbo_choice.index;
    d.video_mode = video_mode_choice.index;
    // The characters are copied, not the pointer, because the field's text changes during the run.
    snprintf(d.server_name, sizeof d.server_name, "%s", server_field.text);
    d.map_scale = map_scale;
    return d;
}

static const config_defaults built_in_defaults = take_config_defaults();

// The values go straight back without the parsing and limits of the reading path, since they were
// taken from these same places.
void reset_config_settings()
{
    const config_defaults& d = built_in_defaults;
    for (size_t i = 0; i < sizeof int_keys / sizeof int_keys[0]; i++) *int_keys[i].setting = d.ints[i];
    for (size_t i = 0; i < sizeof slider_keys / sizeof slider_keys[0]; i++) slider_keys[i].slider->value = d.sliders[i];
    for (size_t i = 0; i < sizeof choice_keys / sizeof choice_keys[0]; i++) choice_keys[i].choice->index = d.choices[i];
    for (int g = 0; g < gate_count; g++) gate_choices[g].index = d.gates[g];
    use_fbo_choice.index = d.use_fbo;
    video_mode_choice.index = d.video_mode;
    set_text_field(&server_field, d.server_name);
    map_scale = d.map_scale;
    // With both names cleared, track_text and video_mode_text give an empty value while their
    // lists are empty, not the name from an earlier file.
    configured_track_name = nullptr;
    configured_video_mode[0] = 0;
}

// The two-digit number after `prefix` when the key is exactly prefix + two
// digits, else -1.
static int numbered_key(const char* key, const char* prefix)
{
    // With the prefix slot, slot07 gives 7, while slot7 and slot123 give -1. The tests stop at the
    // first failure, so a key that ends early is not read past its terminating NUL.
    size_t n = strlen(prefix);
    if (strncmp(key, prefix, n) != 0 || !isdigit((unsigned char)key[n]) ||
        !isdigit((unsigned char)key[n + 1]) || key[n + 2])
        return -1;
    return (key[n] - '0') * 10 + (key[n + 1] - '0');
}

// Returns 1 once the key is recognised, even if the value is then refused, so the caller stops
// searching and counts the line as known.
static int read_special_key(const char* key, const char* value)
{
    if (strcmp(key, "track") == 0) {
        // The value points into the line buffer of read_config_stream, which the next line
        // overwrites, so the name is interned instead of kept by pointer.
        configured_track_name = intern_string(value);
        return 1;
    }
    if (strcmp(key, "video_mode") == 0) {
        // The text is kept beside the choice because video_mode_text writes it back when the list
        // of modes is empty.
        snprintf(configured_video_mode, sizeof configured_video_mode, "%s", value);
        set_choice_by_text(&video_mode_choice, value);
        return 1;
    }
    if (strcmp(key, "server_name") == 0) {
        set_text_field(&server_field, value);
        return 1;
    }
    if (strcmp(key, "use_fbo") == 0) {
        set_choice_by_text(&use_fbo_choice, value);
        // This key also moves a second control, render_texture. A render_texture line further down
        // the file replaces the selection made here.
        render_texture_choice.index =
            use_fbo_choice.index == option_yes ? render_hardware_direct : render_hardware_copy;
        return 1;
    }
    // Recognised and dropped: the line counts as known but changes nothing, and
    // write_config_stream has no line for this key.
    if (strcmp(key, "ground_texture_distance") == 0)
        return 1;
    if (strcmp(key, "map_scale") == 0) {
        float scale;
        // Text that parse_finite_float refuses leaves the scale alone; a number outside the limits
        // goes to the nearer one.
        if (parse_finite_float(value, &scale))
            map_scale = std::fmin(std::fmax(scale, map_scale_min), map_scale_max);
        return 1;
    }
    int gate = numbered_key(key, "slot");
    // A number beyond the last gate is not taken here. It falls through to the end and is reported
    // as an unknown key.
    if (gate >= 0 && gate < gate_count) {
        set_choice_by_text(&gate_choices[gate], value);
        return 1;
    }
    // A text too long for its entry is dropped whole, not cut, and the entry keeps what it held.
    int entry = numbered_key(key, "server_name_hist");
    if (entry >= 0 && entry < server_history_entries) {
        // An entry holds up to 127 characters, as the Server field does.
        if (strlen(value) < (size_t)server_history_bytes)
            snprintf(server_name_history[entry], server_history_bytes, "%s", value);
        return 1;
    }
    return 0;
}

// The first group that knows the key ends the search, so a key present in two groups would reach
// just the earlier one. The result says whether the key is known, not whether its value was
// usable: xres=abc returns 1 and changes nothing.
int read_config_line(const char* key, const char* value)
{
    if (read_setup_key(key, value))
        return 1;
    for (const int_key& k : int_keys)
        if (strcmp(key, k.key) == 0) {
            read_clamped_int(value, k.setting, k.low, k.high);
            return 1;
        }
    for (const slider_key& k : slider_keys)
        if (strcmp(key, k.key) == 0) {
            set_slider_from_text(k.slider, value);
            return 1;
        }
    for (const choice_key& k : choice_keys)
        if (strcmp(key, k.key) == 0) {
            set_choice_by_text(k.choice, value);
            return 1;
        }
    if (read_special_key(key, value))
        return 1;
    // binding_config_keys and control_bindings run in parallel: index i must mean the same control
    // in both, here and in write_config_stream.
    for (int i = 0; i < binding_count; i++)
        if (strcmp(key, binding_config_keys[i]) == 0) {
            read_binding(&control_bindings[i], value);
            return 1;
        }
    return 0;
}

int read_config_stream(vfs_file* file, int* had_text)
{
    char line[settings_line_bytes];
    int known = 0;
    int text = 0;
    int skipped = 0;
    while (vfs_read_line(file, line, sizeof line, config_name, &skipped)) {
        // An empty line can only begin with a NUL byte: binary data.
        if (line[0] == 0 || strspn(line, " \t\r\n") != strlen(line))
            text = 1;
        // The first = splits the line, so a value may hold more of them: server_name=a=b gives
        // a=b. The key is not trimmed, and a blank on either side of it makes it unknown.
        char* equals = strchr(line, '=');
        // Not a setting, but the test above has already marked it as text, so a file made up of
        // such lines is one that read_config puts aside.
        if (!equals)
            continue;
        *equals = 0;
        char* value = equals + 1;
        size_t n = strlen(value);
        // Both characters are stripped, so laps=5 reads the same from a file with CR LF line ends
        // as from one with LF.
        while (n > 0 && (value[n - 1] == '\r' || value[n - 1] == '\n'))
            value[--n] = 0;
        known += read_config_line(line, value);
    }
    // A line too long to read still held something of the player's.
    if (had_text)
        *had_text = text || skipped > 0;
    return known;
}

int read_config()
{
    vfs_file* file = open_settings_file(config_name, "rb");
    if (!file)
        return 0;
    int had_text = 0;
    const int known = read_config_stream(file, &had_text);
    // Closed before the rename below, because some systems, Windows among them, can refuse to
    // rename an open file.
    close_settings_file(file);
    // An empty or blank file has no text, skips this branch and returns 1. One known key is enough
    // to keep the file in use.
    if (known == 0 && had_text) {
        // Not one setting in it: the defaults are used, and the player's file
        // is kept beside the one shutdown writes, not overwritten.
        const char* home = get_search_root(0);
        if (vfs_rename(config_name, unreadable_config_name))
            report_file_problem("%sconfig: no setting could be read from it; kept as %s%s, the defaults are used",
                                home ? home : "", home ? home : "", unreadable_config_name + 1);
        else
            report_file_problem("%sconfig: no setting could be read from it, and it could not be kept aside; the "
                                "defaults are used", home ? home : "");
        return 0;
    }
    return 1;
}

// ---- Writing ----

// A choice whose run-time list is not there writes what was read for it.
static const char* track_text()
{
    // An empty list has no option to name, so the name read at start-up is written back and
    // survives a run in which the list was not filled.
    if (track_choice.count > 0)
        return choice_text(&track_choice);
    return configured_track_name ? configured_track_name : "";
}

static const char* video_mode_text()
{
    return video_mode_choice.count > 0 ? choice_text(&video_mode_choice) : configured_video_mode;
}

static void write_slider(vfs_file* file, const char* key, const menu_slider* slider)
{
    // Six decimals are written: 0.5 becomes 0.500000, and anything finer than that is lost between
    // runs.
    vfs_printf(file, "%s=%f\n", key, slider->value);
}

static void write_choice(vfs_file* file, const char* key, const menu_choice* choice)
{
    vfs_printf(file, "%s=%s\n", key, choice_text(choice));
}

// The keys must match those of the reading side letter for letter; one spelled differently would
// be passed over at the next start.
void write_config_stream(vfs_file* f)
{
    vfs_printf(f, "xres=%d\n", screen_xres);
    vfs_printf(f, "yres=%d\n", screen_yres);
    vfs_printf(f, "draw_fps=%d\n", draw_fps);
    vfs_printf(f, "draw_time=%d\n", draw_time);
    vfs_printf(f, "draw_ping=%d\n", draw_ping);
    vfs_printf(f, "draw_speed=%d\n", draw_speed);
    vfs_printf(f, "spy=%d\n", spy_mode);
    vfs_printf(f, "track=%s\n", track_text());
    write_choice(f, "record", &record_demo_choice);
    write_choice(f, "skill", &robot_skill_choice);
    write_slider(f, "minutes", &minutes_slider);
    write_slider(f, "laps", &laps_slider);
    // numbered_key demands two digits, hence the leading zero: gate 7 is slot07. The scheme ends
    // at 99, since slot100 would not be read back.
    for (int g = 0; g < gate_count; g++)
        vfs_printf(f, "slot%02d=%s\n", g, choice_text(&gate_choices[g]));
    write_slider(f, "ghost_fade_distance", &ghost_fade_distance_slider);
    write_choice(f, "time_trial_abort", &time_trial_abort_choice);

    write_setup_block(f);

    vfs_printf(f, "video_mode=%s\n", video_mode_text());
    vfs_printf(f, "server_name=%s\n", server_field.text);
    for (int i = 0; i < server_history_entries; i++)
        vfs_printf(f, "server_name_hist%02d=%s\n", i, server_name_history[i]);

    write_slider(f, "ground_detail", &ground_detail_slider);
    write_slider(f, "ground_texture_detail", &ground_texture_detail_slider);
    write_choice(f, "ground_mesh_dim", &ground_mesh_dim_choice);
    write_choice(f, "ground_texture_levels", &ground_texture_levels_choice);
    write_choice(f, "ground_texture_dim", &ground_texture_dim_choice);
    write_choice(f, "ground_texture_dim_new", &ground_texture_dim_new_choice);
    write_slider(f, "ground_texture_update_rate", &ground_texture_update_rate_slider);
    write_choice(f, "ground_mipmaps", &ground_mipmaps_choice);
    write_choice(f, "texture_compress", &texture_compress_choice);
    write_choice(f, "render_texture", &render_texture_choice);
    write_choice(f, "use_shader", &use_shader_choice);
    write_slider(f, "roost_density", &roost_density_slider);
    write_slider(f, "treadmark_limit", &treadmark_limit_slider);
    write_slider(f, "reshade_delay", &reshade_delay_slider);
    write_slider(f, "terrain_resync_rate", &terrain_resync_rate_slider);
    write_choice(f, "lens_flare", &lens_flare_choice);
    write_choice(f, "reflections", &reflections_choice);
    write_choice(f, "hide_rider", &hide_rider_choice);
    write_choice(f, "rigid_camera", &rigid_camera_choice);
    write_slider(f, "model_detail", &model_detail_slider);
    write_slider(f, "model_texture_detail", &model_texture_detail_slider);
    write_slider(f, "fov", &fov_slider);
    write_slider(f, "first_person_height", &first_person_height_slider);
    write_slider(f, "first_person_angle", &first_person_angle_slider);
    write_slider(f, "first_person_gimbal", &first_person_gimbal_slider);
    write_slider(f, "third_person_height", &third_person_height_slider);
    write_slider(f, "third_person_distance", &third_person_distance_slider);
    write_slider(f, "volume", &volume_slider);
    write_slider(f, "comp_volume", &comp_volume_slider);
    write_choice(f, "playback_mode", &playback_mode_choice);
    vfs_printf(f, "billboard_optimize_lookahead=%d\n", billboard_optimize_lookahead);
    vfs_printf(f, "message_lines=%d\n", message_lines);
    vfs_printf(f, "demo_backups=%d\n", demo_backups);
    vfs_printf(f, "map_scale=%f\n", map_scale);

    for (int i = 0; i < binding_count; i++)
        write_binding(f, binding_config_keys[i], &control_bindings[i]);
}

int write_config()
{
    vfs_save save;
    if (!vfs_save_begin(&save, config_name)) {
        report_file_problem("Can't write \"%s\": the settings of this run are lost", config_name + 1);
        return 0;
    }
    // The results of the single prints are not looked at. Whether the text went out whole is known
    // from vfs_save_commit, so success can be reported only after it.
    write_config_stream(save.stream);
    if (!vfs_save_commit(&save)) {
        report_file_problem("Writing \"%s\" failed: the settings of this run are lost, the old file is kept",
                            config_name + 1);
        return 0;
    }
    return 1;
}

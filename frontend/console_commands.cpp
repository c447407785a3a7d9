// The console line handler: the command table, chat with its rate limit, and
// the toggle messages.
#include "frontend/console_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bike/engine_sound.h"
#include "bike/race_shared.h"
#include "bike/rider_services.h"
#include "core/console.h"
#include "core/file_index.h"
#include "core/vfs.h"
#include "core/vfs_save.h"
#include "frontend/camera_keyframes.h"
#include "frontend/main_loop.h"
#include "frontend/net_hooks.h"
#include "frontend/position_log.h"
#include "frontend/race_hud.h"
#include "frontend/rider_setup.h"
#include "frontend/bike_setup_screens.h"
#include "frontend/settings.h"
#include "frontend/variants.h"
#include "race/demo_record.h"
#include "race/race_state.h"
#include "race/suspension_telemetry.h"
#include "race/timing_gates.h"
#include "race/track_digest.h"
#include "race/track_list.h"
#include "race/track_load.h"
#include "terrain/decals.h"
#include "terrain/ground_pyramid.h"
#include "terrain/terrain.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_inputs.h"

// The running_time of the last chat line that passed the limit. It starts at 0, so chat is also
// refused while running_time is at most 2.0.
double last_chat_time;

namespace {

const int32_t chat_message_kind = 19;
const double chat_interval = 2.0;
// Spacing of the position log's points: below the lower bound every tic
// would log a 1 KB point.
const float log_spacing_min = 0.1f, log_spacing_max = 100000.0f;
const int32_t setup_name_limit = 1015;

// The format attribute lets the compiler check the arguments against the format, as it does for
// printf. Text longer than a console line is cut.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...)
{
    char text[console_line_bytes];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    console_print(text);
}

// Stops at the end of the text too, since NUL is not white space. The cast is needed because
// isspace is undefined for negative char values.
const char* skip_blanks(const char* s)
{
    while (isspace((unsigned char)*s))
        s++;
    return s;
}

// ---- Commands ----

void save_track_info(const char*)
{
    if (!track_folder[0])
        return;
    char name[track_folder_bytes + 16];
    // The @, the suffix and the NUL add 12 bytes to the folder name, which the 16 extra bytes of
    // the buffer cover.
    snprintf(name, sizeof name, "@%s.trackinfo", track_folder);
    vfs_save save;
    if (!vfs_save_begin(&save, name)) {
        say("Error writing track info to %.200s.trackinfo", track_folder);
        return;
    }
    // A folder that is not in the track list has no title, and its own name then serves as
    // longname.
    const char* title = track_list_has_folder(track_folder) ? track_list_title(track_folder) : nullptr;
    vfs_printf(save.stream, "dir=%s\n", track_folder);
    vfs_printf(save.stream, "longname=%s\n", title ? title : track_folder);
    vfs_printf(save.stream, "firstlap=%d\n", track_course.laps.first_length);
    vfs_printf(save.stream, "normallap=%d\n", track_course.laps.normal_length);
    vfs_printf(save.stream, "gatecount=%d\n", race_status.start_gate_count);
    vfs_printf(save.stream, "hash=");
    // The digest is 20 bytes, written as 40 hexadecimal digits with leading zeros kept.
    for (int i = 0; i < 20; i++)
        vfs_printf(save.stream, "%02x", track_digest[i]);
    vfs_printf(save.stream, "\n");
    // A file that was not written whole is not reported as saved.
    if (vfs_save_commit(&save))
        say("Track info saved to %.200s.trackinfo", track_folder);
    else
        say("Error writing track info to %.200s.trackinfo", track_folder);
}

void render_stats(const char*)
{
    show_render_statistics();
}

void toggle_spy(const char*)
{
    toggle_setting("Spy mode", &spy_mode);
}

void toggle_graph(const char*)
{
    toggle_setting("Suspension graph", &suspension_telemetry.enabled);
}

void billboard_window(const char* argument)
{
    // Without a number sscanf stores nothing, so the bare command just reports the current value.
    sscanf(argument, "%d", &billboard_optimize_lookahead);
    say("Billboard optimization window is now %d", billboard_optimize_lookahead);
}

// Returns what pipe_console_command returns, so a refused line reaches the caller of
// handle_console_line as 0.
int pipe(const char* argument)
{
    return pipe_console_command(argument);
}

void name_demo(const char* argument)
{
    namedemo(argument);
}

int cam_angle(const char* argument)
{
    return camera_angle_command(argument);
}

void fov(const char* argument)
{
    fov_command(argument);
}

// Prints the eight counters under the labels 128, 64, 32 and so on down to 1, and clears them, so
// each call covers the time since the previous one.
void fps_histogram(const char*)
{
    char line[console_line_bytes] = "";
    size_t used = 0;
    for (int i = 0; i < 8; i++) {
        // snprintf returns the full length even when it cuts, and sizeof line - used would then
        // wrap round. With 32-bit counts the eight entries come to at most 109 characters, so the
        // line buffer must stay larger than that.
        used += (size_t)snprintf(line + used, sizeof line - used, "%d=%u ", 128 >> i, frame_time_histogram[i]);
        frame_time_histogram[i] = 0;
    }
    console_print(line);
}

void save_frame_times(const char*)
{
    vfs_save save;
    if (!vfs_save_begin(&save, "@frametimes.txt")) {
        console_print("Error opening \"frametimes.txt\" for writing");
        return;
    }
    for (int32_t i = 0; i < frame_time_log_count; i++)
        vfs_printf(save.stream, "%f\n", frame_time_log[i]);
    if (!vfs_save_commit(&save)) {
        // The log is kept for another try.
        console_print("Error opening \"frametimes.txt\" for writing");
        return;
    }
    // Emptied only after the commit has succeeded, so the next save starts with new frames.
    frame_time_log_count = 0;
    console_print("Frame times saved to \"frametimes.txt\"");
}

void force_reload(const char*)
{
    // Just a request: nothing is loaded here, and the track in use stays as it is for now.
    track_load_state.track_reload_pending = 1;
    console_print("Track will be reloaded on next restart");
}

// The setup name as the file name wants it: no leading or trailing white
// space, at most setup_name_limit characters; 0 when it is not plain.
int setup_name(const char* argument, char* out, size_t size)
{
    const char* name = skip_blanks(argument);
    // The cut comes before the trimming of the end, so a name shortened to the limit cannot end in
    // white space either.
    size_t length = std::min(strlen(name), (size_t)setup_name_limit);
    while (length > 0 && isspace((unsigned char)name[length - 1]))
        length--;
    // Both callers' buffers hold the limit plus the NUL, so this matters for a smaller buffer
    // only.
    if (length >= size)
        length = size - 1;
    memcpy(out, name, length);
    out[length] = 0;
    return console_file_name_is_plain(out);
}

void read_setup(const char* argument)
{
    char name[setup_name_limit + 1];
    // The name is checked first, and for one that is not plain no file is opened; both failures
    // give the same message.
    if (setup_name(argument, name, sizeof name) && read_setup_file(name))
        console_print("Setup updated");
    else
        console_print("Error reading setup");
    net_hooks.mark_setup_changed();
    apply_setup_to_local_rider();
}

void write_setup(const char* argument)
{
    char name[setup_name_limit + 1];
    if (setup_name(argument, name, sizeof name) && write_setup_file(name))
        console_print("Setup written");
    else
        console_print("Error writing setup");
}

void rand_dump(const char*)
{
}

void add_key(const char*)
{
    add_camera_keyframe(race.current_tic);
}

void delete_key(const char*)
{
    delete_camera_keyframe(race.current_tic);
}

void clear_keys(const char*)
{
    clear_camera_keyframes();
}

void list_keys(const char*)
{
    list_camera_keyframes();
}

// Both directions share the name rules of the setup files. Nothing is printed here on success.
void keyframe_file(const char* argument, int writing)
{
    char name[setup_name_limit + 1];
    if (!setup_name(argument, name, sizeof name)) {
        console_print(writing ? "Error saving camera keys" : "Error reading camera keys");
        return;
    }
    if (writing)
        write_camera_keyframes(name);
    else
        read_camera_keyframes(name);
}

void read_keys(const char* argument)
{
    keyframe_file(argument, 0);
}

void write_keys(const char* argument)
{
    keyframe_file(argument, 1);
}

void toggle_keycam(const char*)
{
    toggle_keycam_mode();
}

void toggle_fps(const char*)
{
    toggle_setting("FPS display", &draw_fps);
}

void toggle_time(const char*)
{
    toggle_setting("Time display", &draw_time);
}

void toggle_ping(const char*)
{
    toggle_setting("Ping display", &draw_ping);
}

void toggle_spam(const char*)
{
    toggle_setting("Hide spam", &spam_hidden);
}

void toggle_speed(const char*)
{
    toggle_setting("Speed display", &draw_speed);
}

void send_file(const char* argument)
{
    net_hooks.start_file_upload(argument);
}

int contains_ignoring_case(const char* text, const char* part)
{
    const size_t n = strlen(text), m = strlen(part);
    // Written as i + m <= n because n - m would wrap round for a part longer than the text. An
    // empty part matches any non-empty or empty text at i = 0. Otherwise each start is tried in
    // turn: for bc in ABCD, i = 0 fails and i = 1 matches.
    for (size_t i = 0; i + m <= n; i++) {
        size_t k = 0;
        while (k < m && tolower((unsigned char)text[i + k]) == tolower((unsigned char)part[k]))
            k++;
        if (k == m)
            return 1;
    }
    return 0;
}

void list_files(const char* argument)
{
    // Before the index is built the count is taken as 0, and the command prints nothing.
    const int32_t count = file_index_is_built() ? file_index_count() : 0;
    char line[console_line_bytes];
    for (int32_t i = 0; i < count; i++) {
        if (!file_index_describe(i, line, (int32_t)sizeof line))
            continue;
        // The filter looks at the whole description line, not just at a file name. Blanks before
        // the argument are gone by now, but blanks after it are part of what is searched for.
        if (*argument && !contains_ignoring_case(line, argument))
            continue;
        console_print(line);
    }
}

void message_lines_command(const char* argument)
{
    // The number is read into a copy and limited before it reaches the setting. The range is the
    // one the configuration file is read with, so the saved value comes back unchanged.
    int32_t value = message_lines;
    if (sscanf(argument, "%d", &value) == 1)
        message_lines = std::clamp(value, 0, message_lines_max);
    say("Maximum showing messages is now %d", message_lines);
}

void demo_backups_command(const char* argument)
{
    int32_t value = demo_backups;
    if (sscanf(argument, "%d", &value) == 1)
        demo_backups = std::clamp(value, 0, demo_backups_max);
    // The recording under way rotates its backups by the new count too.
    demo_backup_count = demo_backups;
    say("Now keeping %d demo backups", demo_backups);
}

void map_scale_command(const char* argument)
{
    float value = map_scale;
    // sscanf accepts nan, and std::clamp would pass it through because its comparisons are false.
    // A NaN differs from itself, so value == value keeps it out; inf is limited to map_scale_max.
    if (sscanf(argument, "%f", &value) == 1 && value == value)
        map_scale = std::clamp(value, map_scale_min, map_scale_max);
    say("Map scale set to %f", map_scale);
}

int terrain_loaded()
{
    return track_terrain.heights && track_terrain.n > 0;
}

void height_volume(const char*)
{
    double sum = 0.0;
    if (terrain_loaded()) {
        // The heights form a square of n by n. The product is taken in 64 bits because it passes
        // the 32-bit range from n = 46341 on.
        const int64_t count = (int64_t)track_terrain.n * track_terrain.n;
        for (int64_t i = 0; i < count; i++)
            sum += track_terrain.heights[i];
    }
    say("%f\n", sum);
}

void toggle_decals(const char*)
{
    // The flag changes even with no terrain loaded; the steps after the test need the terrain's
    // data and are skipped then.
    toggle_setting("Hide decals", &track_terrain.decals_hidden);
    if (!terrain_loaded())
        return;
    rebuild_decal_buckets(&track_terrain);
    // The whole ground is marked, from 0, 0 to the last sample at n - 1 in both directions.
    terrain_mark_pyramid_dirty(&track_terrain, 0, 0, track_terrain.n - 1, track_terrain.n - 1);
}

void clear_log(const char*)
{
    clear_position_log();
}

void log_command(const char* argument)
{
    // Each call starts again from no flags and a spacing of 10, so options left out do not carry
    // over from an earlier log command.
    position_log.flags = 0;
    position_log.spacing = 10.0f;
    const char* p = argument;
    // Letters come before the number: e5 sets flag 1 and spacing 5. Letters other than e are
    // skipped without a message.
    while (isalpha((unsigned char)*p)) {
        if (*p == 'e')
            position_log.flags |= 1;
        p++;
    }
    float spacing;
    // A number outside the bounds is moved to the nearer one: 0.01 becomes 0.1. A NaN is ignored
    // and the spacing stays 10.
    if (sscanf(p, "%f", &spacing) == 1 && spacing == spacing)
        position_log.spacing = std::clamp(spacing, log_spacing_min, log_spacing_max);
    say("Logging 0x%x, spacing %f", (unsigned)position_log.flags, position_log.spacing);
}

void report_stutter_command(const char* argument)
{
    double seconds;
    // The self-comparison keeps out NaN, against which every later ordering test would be false.
    // The number is otherwise taken as given.
    if (sscanf(argument, "%lf", &seconds) == 1 && seconds == seconds)
        stutter_threshold = seconds;
    say("Stutter threshold set to %f", stutter_threshold);
}

void toggle_terrain_wireframe(const char*)
{
    toggle_setting("Terrain wireframe", &terrain_wireframe);
}

// ---- The table ----

enum match_kind { match_exact, match_prefix, match_word };

// Each row fills exactly one of the two function pointers. run_command tests run_taken and
// otherwise calls run without a check, so a row with neither would crash.
struct console_command {
    const char* word;
    match_kind match;
    void (*run)(const char* argument);
    int (*run_taken)(const char* argument); // for the commands that may refuse the line
};

// Searched from the top, and the first match wins. A new word that begins with a match_prefix word
// must stand above it: fovreset placed below fov would run fov with the argument reset.
const console_command commands[] = {
    {"savetrackinfo", match_exact, save_track_info, nullptr},
    {"renderstats", match_exact, render_stats, nullptr},
    {"togglespy", match_exact, toggle_spy, nullptr},
    {"togglegraph", match_exact, toggle_graph, nullptr},
    {"bbopt", match_prefix, billboard_window, nullptr},
    {"pipe", match_prefix, nullptr, pipe},
    {"namedemo", match_prefix, name_demo, nullptr},
    {"camangle", match_prefix, nullptr, cam_angle},
    {"fov", match_prefix, fov, nullptr},
    {"fpshist", match_prefix, fps_histogram, nullptr},
    {"saveframetimes", match_exact, save_frame_times, nullptr},
    {"forcereload", match_exact, force_reload, nullptr},
    {"readsetup", match_prefix, read_setup, nullptr},
    {"writesetup", match_prefix, write_setup, nullptr},
    {"randdump", match_exact, rand_dump, nullptr},
    {"addkey", match_exact, add_key, nullptr},
    {"deletekey", match_exact, delete_key, nullptr},
    {"rmkey", match_exact, delete_key, nullptr},
    {"clearkeys", match_exact, clear_keys, nullptr},
    {"listkeys", match_exact, list_keys, nullptr},
    {"readkeys", match_prefix, read_keys, nullptr},
    {"writekeys", match_prefix, write_keys, nullptr},
    {"togglekeycam", match_exact, toggle_keycam, nullptr},
    {"togglefps", match_exact, toggle_fps, nullptr},
    {"toggletime", match_exact, toggle_time, nullptr},
    {"toggleping", match_exact, toggle_ping, nullptr},
    {"togglespam", match_exact, toggle_spam, nullptr},
    {"togglespeed", match_exact, toggle_speed, nullptr},
    {"sendfile", match_word, send_file, nullptr},
    {"listfiles", match_word, list_files, nullptr},
    {"messagelines", match_word, message_lines_command, nullptr},
    {"demobackups", match_word, demo_backups_command, nullptr},
    {"mapscale", match_word, map_scale_command, nullptr},
    {"hfvol", match_exact, height_volume, nullptr},
    {"toggledecals", match_exact, toggle_decals, nullptr},
    {"clearlog", match_word, clear_log, nullptr},
    {"log", match_word, log_command, nullptr},
    {"reportstutter", match_word, report_stutter_command, nullptr},
    {"toggleterrainwireframe", match_exact, toggle_terrain_wireframe, nullptr},
};

// The argument when `text` matches the command, else NULL.
const char* match_command(const console_command& c, const char* text)
{
    const size_t n = strlen(c.word);
    switch (c.match) {
    case match_exact:
        // On a match the result is the empty text at the end of the line, not NULL, which would
        // mean no match. A trailing blank is enough to fail here.
        return strcmp(text, c.word) == 0 ? text + n : nullptr;
    case match_prefix:
        // No blank is needed after the word, so fov90 and fov 90 both give the argument 90.
        return strncmp(text, c.word, n) == 0 ? skip_blanks(text + n) : nullptr;
    case match_word: {
        const char* start = skip_blanks(text);
        if (strncmp(start, c.word, n) != 0)
            return nullptr;
        const char* after = start + n;
        // The word must end here: log 5 matches, login does not. Unlike the other two kinds, this
        // one also allows blanks before the word.
        if (*after && !isspace((unsigned char)*after))
            return nullptr;
        return skip_blanks(after);
    }
    }
    return nullptr;
}

int run_command(const char* text)
{
    for (const console_command& c : commands) {
        const char* argument = match_command(c, text);
        if (!argument)
            continue;
        // Such a command's answer is final: if it refuses the line, the rows below are not tried.
        if (c.run_taken)
            return c.run_taken(argument);
        c.run(argument);
        return 1;
    }
    return 0;
}

int send_chat(const char* line)
{
    // The bound itself is still too early: after a line at 10.0, one at 12.0 is refused and one at
    // 12.1 passes. A refused line does not move last_chat_time, so repeated tries do not lengthen
    // the wait.
    if (running_time <= last_chat_time + chat_interval) {
        console_print("No one likes a spammer");
        return 0;
    }
    // Set before the connection is looked at, so a line typed while not connected also starts the
    // interval and returns 1.
    last_chat_time = running_time;
    if (net_hooks.connected())
        net_hooks.queue_reliable(chat_message_kind, line, (int32_t)strlen(line));
    else
        console_print("Not connected to server");
    return 1;
}

} // namespace

int console_file_name_is_plain(const char* name)
{
    // Refusing separators and two dots keeps the name from leading to another folder. The dots are
    // refused anywhere, so a..b fails as well, and so does an empty name.
    return name[0] && !strchr(name, '/') && !strchr(name, '\\') && !strstr(name, "..");
}

// Any value other than 0 counts as on and becomes 0, so after the call the setting is exactly 0 or
// 1.
void toggle_setting(const char* label, int32_t* setting)
{
    *setting = *setting ? 0 : 1;
    say(*setting ? "%.60s ON" : "%.60s OFF", label);
}

int handle_console_line(const char* line)
{
    if (!line)
        return 0;
    // Either slash marks a command. An unknown one returns 0 and is not sent as chat, so a
    // mistyped command does not reach the other players.
    if (line[0] == '/' || line[0] == '\\')
        return run_command(line + 1);
    return send_chat(line);
}

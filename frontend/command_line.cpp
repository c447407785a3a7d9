#include "frontend/command_line.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int match_option_value(option_cursor* c, const char* name, const char** value)
{
    if (c->remaining <= 0 || c->options_ended)
        return 0;
    const char* arg = c->next[0];
    if (strcmp(arg, "--") == 0) {
        c->options_ended = 1;
        c->remaining--;
        c->next++;
        return 0;
    }
    const size_t length = strlen(name);
    if (strcmp(arg, name) == 0) {
        c->remaining--;
        c->next++;
        *value = nullptr;
        if (c->remaining > 0) {
            *value = c->next[0];
            c->remaining--;
            c->next++;
        }
        return 1;
    }
    if (strncmp(arg, name, length) == 0 && arg[length] == '=') {
        *value = arg + length + 1;
        c->remaining--;
        c->next++;
        return 1;
    }
    return 0;
}

int match_option_flag(option_cursor* c, const char* name)
{
    if (c->remaining <= 0 || c->options_ended)
        return 0;
    if (strcmp(c->next[0], name) != 0)
        return 0;
    c->remaining--;
    c->next++;
    return 1;
}

void command_line_defaults(command_line* out, int32_t draw_fps, int32_t draw_time, int32_t draw_ping,
                           int32_t draw_speed)
{
    *out = command_line{};
    out->learn_lines = -1;
    out->pause_shown = 1;
    out->hud_shown = 1;
    out->colour_depth = 16;
    out->depth_bits = 16;
    out->draw_fps = draw_fps;
    out->draw_time = draw_time;
    out->draw_ping = draw_ping;
    out->draw_speed = draw_speed;
    out->chase_centre[0] = 0.0f;
    out->chase_centre[1] = 2.52f;
    out->chase_centre[2] = 0.52f;
    out->gl_major = 3;
    out->gl_minor = 1;
    out->gl_profile = gl_profile_core_option;
    out->exit_code = -1;
}

namespace {

void say(command_line* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void say(command_line* out, const char* format, ...)
{
    const size_t used = strlen(out->messages);
    va_list args;
    va_start(args, format);
    vsnprintf(out->messages + used, sizeof out->messages - used, format, args);
    va_end(args);
}

int32_t fail(command_line* out, const char* format, const char* text)
{
    say(out, format, text);
    out->exit_code = 1;
    return 1;
}

int read_int(const char* value, int32_t* out)
{
    int v;
    if (!value || sscanf(value, "%d", &v) != 1)
        return 0;
    *out = v;
    return 1;
}

int read_float(const char* value, float* out)
{
    float v;
    if (!value || sscanf(value, "%f", &v) != 1)
        return 0;
    *out = v;
    return 1;
}

int32_t clampi(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// "integer" options are converted without a check, as atoi does.
int32_t loose_int(const char* value)
{
    return value ? atoi(value) : 0;
}

// Reads one argument (or an option and its value). 0 to go on, 1 to stop.
int32_t read_one(option_cursor* c, command_line* out, program_options_record* o)
{
    const char* v = nullptr;
    int32_t i;
    float f;
    if (match_option_flag(c, "--fugly")) {
        o->plain_look = 1;
    } else if (match_option_flag(c, "--nosound")) {
        out->no_sound = 1;
    } else if (match_option_flag(c, "--novertexarrays")) {
        o->no_vertex_arrays = 1;
    } else if (match_option_flag(c, "--learn")) {
        out->learn_lines = 1;
    } else if (match_option_flag(c, "--nolearn")) {
        out->learn_lines = 0;
    } else if (match_option_flag(c, "--debug")) {
        o->debug_level = 1;
    } else if (match_option_flag(c, "--super-debug")) {
        o->debug_level = 2;
    } else if (match_option_flag(c, "--practice")) {
        o->practice = 1;
    } else if (match_option_flag(c, "--warp")) {
        out->warp = 1;
    } else if (match_option_value(c, "--texture-detail", &v)) {
        if (!read_int(v, &i))
            return fail(out, "Bad arg for %s\n", "--texture-detail");
        o->texture_reduction = clampi(i, 0, 4);
    } else if (match_option_value(c, "--ground-texture-detail", &v)) {
        if (!read_int(v, &i))
            return fail(out, "Bad arg for %s\n", "--ground-texture-detail");
    } else if (match_option_value(c, "--roostfrequency", &v)) {
        if (!read_int(v, &i))
            return fail(out, "Bad arg for %s\n", "--roostfrequency");
        o->roost_limit = clampi(i, 0, 1000);
    } else if (match_option_value(c, "--erode", &v)) {
        if (!read_float(v, &f))
            return fail(out, "Bad arg for %s\n", "--erode");
        out->erode_amount = (int32_t)std::floor(clampf(f, 0.0f, 100.0f) * 1024.0f);
    } else if (match_option_value(c, "--detail", &v)) {
        if (!read_float(v, &f))
            return fail(out, "Bad arg for %s\n", "--detail");
        o->terrain_detail = f;
    } else if (match_option_value(c, "--max-detail-distance", &v)) {
        if (!read_float(v, &f))
            return fail(out, "Bad arg for %s\n", "--max-detail-distance");
        o->near_model_detail = f;
        o->far_model_detail = f + 5.0f;
    } else if (match_option_value(c, "--lod-scale", &v)) {
        if (!read_float(v, &f))
            return fail(out, "Bad arg for %s\n", "--lod-scale");
        o->model_lod_scale = clampf(f, model_lod_scale_min, model_lod_scale_max);
    } else if (match_option_value(c, "--lod-bias", &v)) {
        if (!read_float(v, &f))
            return fail(out, "Bad arg for %s\n", "--lod-bias");
        o->model_lod_bias = f;
    } else if (match_option_value(c, "--lock-fps", &v)) {
        if (!read_float(v, &f))
            return fail(out, "Bad arg for %s\n", "--lock-fps");
        out->lock_fps = f;
    } else if (match_option_value(c, "--fake-lag", &v)) {
        if (!read_float(v, &f))
            return fail(out, "Bad arg for %s\n", "--fake-lag");
        out->fake_lag_seconds = clampf(f * 0.001f, 0.0f, 1.0f);
    } else if (match_option_value(c, "--fake-loss", &v)) {
        if (!read_int(v, &i))
            return fail(out, "Bad arg for %s\n", "--fake-loss");
        out->fake_loss_percent = clampi(i, 0, 100);
    } else if (match_option_value(c, "--record-audio", &v)) {
        if (!v)
            return fail(out, "Missing file name for %s\n", "--record-audio");
        out->record_audio = v;
    } else if (match_option_flag(c, "--record-video")) {
        out->record_video = 1;
    } else if (match_option_value(c, "--rotate-lineup", &v)) {
        if (!read_int(v, &i))
            return fail(out, "Bad arg for %s\n", "--rotate-lineup");
        out->rotate_lineup = i;
    } else if (match_option_flag(c, "--editor")) {
        out->editor = 1;
    } else if (match_option_flag(c, "--hidden-pause")) {
        out->pause_shown = 0;
    } else if (match_option_flag(c, "--hidden-hud")) {
        out->hud_shown = 0;
    } else if (match_option_value(c, "--bikes", &v)) {
        say(out, "--bikes doesn't do anything anymore\n");
    } else if (match_option_value(c, "--width", &v)) {
        // A window needs a positive size.
        if (!read_int(v, &i) || i <= 0)
            return fail(out, "Bad arg for %s\n", "--width");
        o->window_width = i;
    } else if (match_option_value(c, "--height", &v)) {
        if (!read_int(v, &i) || i <= 0)
            return fail(out, "Bad arg for %s\n", "--height");
        o->window_height = i;
    } else if (match_option_value(c, "--depth", &v)) {
        out->colour_depth = loose_int(v);
    } else if (match_option_value(c, "--zdepth", &v)) {
        out->depth_bits = loose_int(v);
    } else if (match_option_value(c, "--draw-fps", &v)) {
        out->draw_fps = loose_int(v);
    } else if (match_option_value(c, "--draw-time", &v)) {
        out->draw_time = loose_int(v);
    } else if (match_option_value(c, "--draw-ping", &v)) {
        out->draw_ping = loose_int(v);
    } else if (match_option_value(c, "--draw-speed", &v)) {
        out->draw_speed = loose_int(v);
    } else if (match_option_value(c, "--draw-render-stats", &v)) {
        out->draw_render_stats = loose_int(v);
    } else if (match_option_flag(c, "--accurate-skip")) {
        out->accurate_skip = 1;
    } else if (match_option_value(c, "--track", &v)) {
        if (!v)
            return fail(out, "Missing folder for %s\n", "--track");
        out->track = v;
    } else if (match_option_value(c, "--connect", &v)) {
        if (!v)
            return fail(out, "Missing address for %s\n", "--connect");
        if (strncmp(v, "velmoor:", 8) == 0)
            v += 8;
        out->connect = v;
    } else if (match_option_value(c, "--password", &v)) {
        if (!v)
            return fail(out, "Missing text for %s\n", "--password");
        out->password = v;
    } else if (match_option_value(c, "--chase-center", &v)) {
        float x, y, z;
        if (!v || sscanf(v, "%f,%f,%f", &x, &y, &z) != 3)
            return fail(out, "Bad arg for %s\n", "--chase-center");
        out->chase_centre[0] = x;
        out->chase_centre[1] = y;
        out->chase_centre[2] = z;
    } else if (match_option_flag(c, "--open-home")) {
        // Only meaningful alone; start-up has handled that case already.
    } else if (match_option_flag(c, "--glfinish")) {
        out->glfinish = 1;
    } else if (match_option_value(c, "--glversion", &v)) {
        int major, minor;
        char dialect[16] = "";
        const int n = v ? sscanf(v, "%d.%d%15s", &major, &minor, dialect) : 0;
        if (n < 2) {
            say(out, "bad arg for --glversion\n");
            out->exit_code = 1;
            return 1;
        }
        int32_t profile;
        if (n == 2 || strcmp(dialect, "compatibility") == 0)
            profile = gl_profile_compatibility_option;
        else if (strcmp(dialect, "core") == 0)
            profile = gl_profile_core_option;
        else if (strcmp(dialect, "es") == 0)
            profile = gl_profile_es_option;
        else {
            say(out, "unknown OpenGL dialect for --glversion (must be 'compatibility', 'core' or 'es')\n");
            out->exit_code = 1;
            return 1;
        }
        out->gl_major = major;
        out->gl_minor = minor;
        out->gl_profile = profile;
    } else if (match_option_flag(c, "--print-orientation")) {
        out->print_orientation = 1;
    } else if (match_option_flag(c, "--terrain-wireframe")) {
        out->terrain_wireframe = 1;
    } else if (match_option_flag(c, "--disable-tmesh")) {
        o->terrain_mesh = 0;
    } else if (c->remaining > 0) {
        // Not an option: a file name (a "--" was consumed above and lands
        // here with nothing left when it was the last argument).
        const char* arg = c->next[0];
        if (arg[0] == '-' && !c->options_ended)
            return fail(out, "bad option '%s'\n", arg);
        if (out->demo) {
            say(out, "Too many files!\n");
            out->exit_code = 1;
            return 1;
        }
        out->demo = arg;
        c->remaining--;
        c->next++;
    }
    return 0;
}

} // namespace

int32_t read_command_line(int argc, char** argv, command_line* out, program_options_record* o)
{
    option_cursor cursor = {argc - 1, argv + 1, 0};
    out->messages[0] = 0;
    out->exit_code = -1;
    while (cursor.remaining > 0)
        if (read_one(&cursor, out, o))
            return out->exit_code;
    return out->exit_code;
}

// Reading the command line through one table of options.
#include "frontend/command_line.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Takes either form, name and value as two arguments or joined by '='. In the first form the next
// argument is the value whatever it looks like, so "--width --help" gives the value --help; as the
// last argument the option still matches, with a NULL value.
int match_option_value(option_cursor* c, const char* name, const char** value)
{
    if (c->remaining <= 0 || c->options_ended)
        return 0;
    const char* arg = c->next[0];
    // A bare -- is used up here and reported as no match. options_ended then makes the remaining
    // table entries fail too, so read_one takes what follows as a file name even if it begins with
    // a dash.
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
    // The character after the name has to be '=': without that test --depth would match any longer
    // word starting with it.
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
    // Only the exact name matches, so a flag given as name=1 ends up as a bad option.
    if (strcmp(c->next[0], name) != 0)
        return 0;
    c->remaining--;
    c->next++;
    return 1;
}

// Has to run before read_command_line, which resets only the messages, the exit code and
// show_options and otherwise writes just what the arguments name.
void command_line_defaults(command_line* out, int32_t draw_fps, int32_t draw_time, int32_t draw_ping,
                           int32_t draw_speed)
{
    *out = command_line{};
    // -1 means neither --learn nor --nolearn was given; they store 1 and 0.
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
    // -1 lets the program go on; an option that ends it stores 0 or 1.
    out->exit_code = -1;
}

namespace {

// The format attribute goes on a separate declaration and lets the compiler check each call's
// arguments against its format.
void say(command_line* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void say(command_line* out, const char* format, ...)
{
    // Messages add up in one fixed buffer. It has to hold a terminated string beforehand; text
    // that does not fit is cut off, still terminated.
    const size_t used = strlen(out->messages);
    va_list args;
    va_start(args, format);
    vsnprintf(out->messages + used, sizeof out->messages - used, format, args);
    va_end(args);
}

// format must hold exactly one %s, for text. The 1 returned is the stop value of an option_apply,
// so callers can return it as their own.
int32_t fail(command_line* out, const char* format, const char* text)
{
    say(out, format, text);
    out->exit_code = 1;
    return 1;
}

int read_int(const char* value, int32_t* out)
{
    int v;
    // sscanf is satisfied by a leading number, so "12abc" reads as 12. On failure *out is left
    // alone.
    if (!value || sscanf(value, "%d", &v) != 1)
        return 0;
    *out = v;
    return 1;
}

int read_float(const char* value, float* out)
{
    float v;
    // %f also accepts inf and nan, which is why --detail tests for a finite number.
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
    // Zero results both from a missing value and from text that is no number.
    return value ? atoi(value) : 0;
}

// What an option's apply function works on: the option's own name, its
// value (NULL for a flag, or when the name was the last argument) and the
// two records the command line fills.
struct option_use {
    const char* name;
    const char* value;
    command_line* out;
    program_options_record* o;
};

// 0 to go on with the next argument, 1 to stop (out->exit_code says how).
using option_apply = int32_t (*)(option_use& u);

// One row of the table. value_kind also steers the matching: an entry that has one uses up a
// value, an entry with NULL is a flag. apply gets the value unchecked, NULL included.
struct option_entry {
    const char* name;
    const char* value_kind; // how the value is shown in the options list; NULL for a flag
    const char* help;
    option_apply apply;
};

int32_t bad_arg(option_use& u)
{
    return fail(u.out, "Bad arg for %s\n", u.name);
}

int32_t missing(option_use& u, const char* what)
{
    // Two texts go into the message, so fail, which takes one, does not do.
    say(u.out, "Missing %s for %s\n", what, u.name);
    u.out->exit_code = 1;
    return 1;
}

// The options list, then the end of the reading with `code`.
int32_t show_options(option_use& u, int32_t code)
{
    // Only a mark for the caller: nothing is printed here.
    u.out->show_options = 1;
    u.out->exit_code = code;
    return 1;
}

int32_t apply_glversion(option_use& u)
{
    int major, minor;
    char dialect[16] = "";
    // "3.3core" gives 3, 3 and "core", so n is 3; "3.3" alone gives 2. The width 15 leaves room
    // for the terminator in dialect.
    const int n = u.value ? sscanf(u.value, "%d.%d%15s", &major, &minor, dialect) : 0;
    if (n < 2) {
        say(u.out, "bad arg for --glversion\n");
        u.out->exit_code = 1;
        return 1;
    }
    int32_t profile;
    // A bare version asks for the compatibility profile, while leaving the option out keeps the
    // core profile of command_line_defaults.
    if (n == 2 || strcmp(dialect, "compatibility") == 0)
        profile = gl_profile_compatibility_option;
    else if (strcmp(dialect, "core") == 0)
        profile = gl_profile_core_option;
    else if (strcmp(dialect, "es") == 0)
        profile = gl_profile_es_option;
    else {
        say(u.out, "unknown OpenGL dialect for --glversion (must be 'compatibility', 'core' or 'es')\n");
        u.out->exit_code = 1;
        return 1;
    }
    // Stored only once everything is accepted, so a refused value leaves the earlier version in
    // place.
    u.out->gl_major = major;
    u.out->gl_minor = minor;
    u.out->gl_profile = profile;
    return 0;
}

int32_t apply_chase_centre(option_use& u)
{
    float x, y, z;
    // All three numbers are needed; they go into locals first so that a half-read value does not
    // disturb the stored centre.
    if (!u.value || sscanf(u.value, "%f,%f,%f", &x, &y, &z) != 3)
        return bad_arg(u);
    u.out->chase_centre[0] = x;
    u.out->chase_centre[1] = y;
    u.out->chase_centre[2] = z;
    return 0;
}

// Tried in this order; the first that matches the argument is applied.
// Options kept for old command lines are read all the same and change
// nothing; the list says so.
const option_entry options[] = {
    {"--fugly", nullptr, "a plain background instead of the sky",
     [](option_use& u) { u.o->plain_look = 1; return 0; }},
    {"--nosound", nullptr, "no sound", [](option_use& u) { u.out->no_sound = 1; return 0; }},
    {"--novertexarrays", nullptr, "read and not used",
     [](option_use& u) { u.o->no_vertex_arrays = 1; return 0; }},
    {"--learn", nullptr, "write learned racing lines back",
     [](option_use& u) { u.out->learn_lines = 1; return 0; }},
    {"--nolearn", nullptr, "do not write learned racing lines back",
     [](option_use& u) { u.out->learn_lines = 0; return 0; }},
    {"--debug", nullptr, "debug level 1: more in the log", [](option_use& u) { u.o->debug_level = 1; return 0; }},
    {"--super-debug", nullptr, "debug level 2", [](option_use& u) { u.o->debug_level = 2; return 0; }},
    {"--practice", nullptr, "robots take the practice personality",
     [](option_use& u) { u.o->practice = 1; return 0; }},
    {"--warp", nullptr, "run the race as fast as it goes, restarting it", [](option_use& u) { u.out->warp = 1; return 0; }},
    {"--texture-detail", "N", "texture reduction levels, 0 to 4", [](option_use& u) {
         int32_t i;
         if (!read_int(u.value, &i)) return bad_arg(u);
         // Out-of-range numbers are pulled to the nearest limit, 9 to 4, rather than refused; only
         // a missing value or text without a number is an error.
         u.o->texture_reduction = clampi(i, 0, 4);
         return 0;
     }},
    {"--ground-texture-detail", "N", "read and not used", [](option_use& u) {
         int32_t i;
         // Still checked although the number is dropped: a bad one ends the reading.
         return read_int(u.value, &i) ? 0 : bad_arg(u);
     }},
    {"--roostfrequency", "N", "most roost particles, 0 to 1000", [](option_use& u) {
         int32_t i;
         if (!read_int(u.value, &i)) return bad_arg(u);
         u.o->roost_limit = clampi(i, 0, 1000);
         return 0;
     }},
    {"--erode", "X", "ground erosion of offline races, 0 to 100", [](option_use& u) {
         float f;
         if (!read_float(u.value, &f)) return bad_arg(u);
         // Kept in 1024ths as a whole number: 2.5 becomes 2560, and the limit 100 becomes 102400.
         u.out->erode_amount = (int32_t)std::floor(clampf(f, 0.0f, 100.0f) * 1024.0f);
         return 0;
     }},
    {"--detail", "X", "terrain detail tolerance, above 0", [](option_use& u) {
         float f;
         // The ground's error radii are divided by it: 0 or less would make
         // them infinite, not a number or negative.
         if (!read_float(u.value, &f) || !std::isfinite(f) || f <= 0.0f) return bad_arg(u);
         u.o->terrain_detail = f;
         return 0;
     }},
    {"--max-detail-distance", "X", "read and not used", [](option_use& u) {
         float f;
         if (!read_float(u.value, &f)) return bad_arg(u);
         u.o->near_model_detail = f;
         // Both fields follow the one number, the far one 5 above: 20 gives 20 and 25.
         u.o->far_model_detail = f + 5.0f;
         return 0;
     }},
    {"--lod-scale", "X", "model level-of-detail scale", [](option_use& u) {
         float f;
         if (!read_float(u.value, &f)) return bad_arg(u);
         u.o->model_lod_scale = clampf(f, model_lod_scale_min, model_lod_scale_max);
         return 0;
     }},
    {"--lod-bias", "X", "model level-of-detail bias", [](option_use& u) {
         float f;
         if (!read_float(u.value, &f)) return bad_arg(u);
         u.o->model_lod_bias = f;
         return 0;
     }},
    {"--lock-fps", "X", "frames per second to hold to (0: off)", [](option_use& u) {
         float f;
         if (!read_float(u.value, &f)) return bad_arg(u);
         u.out->lock_fps = f;
         return 0;
     }},
    {"--fake-lag", "MS", "simulated network lag", [](option_use& u) {
         float f;
         if (!read_float(u.value, &f)) return bad_arg(u);
         // Milliseconds to seconds, 250 to 0.25; below 0 counts as 0 and above 1000 as one second.
         u.out->fake_lag_seconds = clampf(f * 0.001f, 0.0f, 1.0f);
         return 0;
     }},
    {"--fake-loss", "PERCENT", "simulated datagram loss", [](option_use& u) {
         int32_t i;
         if (!read_int(u.value, &i)) return bad_arg(u);
         u.out->fake_loss_percent = clampi(i, 0, 100);
         return 0;
     }},
    {"--record-audio", "FILE", "record the sound into FILE", [](option_use& u) {
         if (!u.value) return missing(u, "file name");
         // Points into argv, not at a copy, so the text lives as long as the argument list.
         u.out->record_audio = u.value;
         return 0;
     }},
    {"--record-video", nullptr, "every frame as a PPM picture on standard output",
     [](option_use& u) { u.out->record_video = 1; return 0; }},
    {"--rotate-lineup", "N", "start-grid rotations", [](option_use& u) {
         int32_t i;
         if (!read_int(u.value, &i)) return bad_arg(u);
         u.out->rotate_lineup = i;
         return 0;
     }},
    {"--editor", nullptr, "open the track in the track editor", [](option_use& u) { u.out->editor = 1; return 0; }},
    {"--hidden-pause", nullptr, "no \"Paused\" caption", [](option_use& u) { u.out->pause_shown = 0; return 0; }},
    {"--hidden-hud", nullptr, "no HUD", [](option_use& u) { u.out->hud_shown = 0; return 0; }},
    {"--bikes", "ANY", "does nothing", [](option_use& u) {
         // The entry still takes a value, so that in an old command line the word after --bikes is
         // not read as a demo file. The message alone does not stop the reading.
         say(u.out, "--bikes doesn't do anything anymore\n");
         return 0;
     }},
    {"--width", "N", "window width", [](option_use& u) {
         int32_t i;
         // A window needs a positive size.
         if (!read_int(u.value, &i) || i <= 0) return bad_arg(u);
         u.o->window_width = i;
         return 0;
     }},
    {"--height", "N", "window height", [](option_use& u) {
         int32_t i;
         if (!read_int(u.value, &i) || i <= 0) return bad_arg(u);
         u.o->window_height = i;
         return 0;
     }},
    {"--depth", "N", "colour bits of the window", [](option_use& u) { u.out->colour_depth = loose_int(u.value); return 0; }},
    {"--zdepth", "N", "depth buffer bits", [](option_use& u) { u.out->depth_bits = loose_int(u.value); return 0; }},
    {"--draw-fps", "N", "HUD frame rate", [](option_use& u) { u.out->draw_fps = loose_int(u.value); return 0; }},
    {"--draw-time", "N", "HUD clock", [](option_use& u) { u.out->draw_time = loose_int(u.value); return 0; }},
    {"--draw-ping", "N", "HUD ping", [](option_use& u) { u.out->draw_ping = loose_int(u.value); return 0; }},
    {"--draw-speed", "N", "HUD speed", [](option_use& u) { u.out->draw_speed = loose_int(u.value); return 0; }},
    {"--draw-render-stats", "N", "HUD render statistics",
     [](option_use& u) { u.out->draw_render_stats = loose_int(u.value); return 0; }},
    {"--accurate-skip", nullptr, "exact forward seeking in old demos",
     [](option_use& u) { u.out->accurate_skip = 1; return 0; }},
    {"--track", "FOLDER", "load the track in FOLDER at once (tracks/stock, tracks/field)", [](option_use& u) {
         if (!u.value) return missing(u, "folder");
         u.out->track = u.value;
         return 0;
     }},
    {"--connect", "ADDRESS", "join a race server", [](option_use& u) {
         if (!u.value) return missing(u, "address");
         // The 8 skipped characters are the prefix just compared; an address without it is kept as
         // it is.
         u.out->connect = strncmp(u.value, "velmoor:", 8) == 0 ? u.value + 8 : u.value;
         return 0;
     }},
    {"--password", "TEXT", "the race server's password", [](option_use& u) {
         if (!u.value) return missing(u, "text");
         u.out->password = u.value;
         return 0;
     }},
    {"--chase-center", "X,Y,Z", "where the chase view looks, on the bike", apply_chase_centre},
    // Ends the reading: the program opens the folder and ends, whatever
    // follows (alone it is handled before anything starts).
    {"--open-home", nullptr, "open the home folder in the file browser and end", [](option_use& u) {
         u.out->open_home = 1;
         u.out->exit_code = 0;
         return 1;
     }},
    {"--glfinish", nullptr, "wait for the GL after every frame", [](option_use& u) { u.out->glfinish = 1; return 0; }},
    {"--glversion", "M.N[DIALECT]", "the OpenGL version to ask for; DIALECT core, compatibility or es", apply_glversion},
    {"--print-orientation", nullptr, "the first-person view prints its orientation",
     [](option_use& u) { u.out->print_orientation = 1; return 0; }},
    {"--terrain-wireframe", nullptr, "draw the terrain as lines", [](option_use& u) { u.out->terrain_wireframe = 1; return 0; }},
    {"--disable-tmesh", nullptr, "no terrain mesh", [](option_use& u) { u.o->terrain_mesh = 0; return 0; }},
    {"--help", nullptr, "this list", [](option_use& u) { return show_options(u, 0); }},
    {"-h", nullptr, "this list", [](option_use& u) { return show_options(u, 0); }},
};

// Reads one argument (or an option and its value). 0 to go on, 1 to stop.
int32_t read_one(option_cursor* c, command_line* out, program_options_record* o)
{
    // A matching function that returns 1 has already moved the cursor past what it used. A flag
    // leaves use.value at NULL.
    for (const option_entry& entry : options) {
        option_use use = {entry.name, nullptr, out, o};
        const int matched = entry.value_kind ? match_option_value(c, entry.name, &use.value)
                                             : match_option_flag(c, entry.name);
        if (matched)
            return entry.apply(use);
    }
    if (c->remaining <= 0)
        return 0;
    // Not an option: a file name (a "--" was consumed above and lands here
    // with nothing left when it was the last argument).
    const char* arg = c->next[0];
    // Before a -- any leading dash means an option, a lone - included, so a misspelt one is
    // reported instead of being taken as a file.
    if (arg[0] == '-' && !c->options_ended) {
        out->show_options = 1;
        return fail(out, "bad option '%s'\n", arg);
    }
    // Only one file name is accepted; a second ends the reading with code 1.
    if (out->demo) {
        say(out, "Too many files!\n");
        out->exit_code = 1;
        return 1;
    }
    out->demo = arg;
    c->remaining--;
    c->next++;
    return 0;
}

} // namespace

void print_command_line_options(FILE* out)
{
    // The first pass finds the widest name with its value kind, where "--width N" counts 9, and
    // the second prints. Both must format the text alike or the column would not fit.
    int width = 0;
    char shown[64];
    for (const option_entry& entry : options) {
        const int n = snprintf(shown, sizeof shown, "%s%s%s", entry.name, entry.value_kind ? " " : "",
                               entry.value_kind ? entry.value_kind : "");
        if (n > width) width = n;
    }
    fprintf(out, "Usage: velmoor [options] [demo file]\n");
    for (const option_entry& entry : options) {
        snprintf(shown, sizeof shown, "%s%s%s", entry.name, entry.value_kind ? " " : "",
                 entry.value_kind ? entry.value_kind : "");
        // The * takes width as the field size and the minus pads on the right, which lines the
        // help texts up.
        fprintf(out, "  %-*s  %s\n", width, shown, entry.help);
    }
}

int32_t read_command_line(int argc, char** argv, command_line* out, program_options_record* o)
{
    // Skips argv[0], the program name. With argc 0 remaining is -1 and the loop does not run.
    option_cursor cursor = {argc - 1, argv + 1, 0};
    out->messages[0] = 0;
    out->exit_code = -1;
    out->show_options = 0;
    // Each call that returns 0 has used up at least one argument, so the loop ends. The result is
    // -1 to go on, or the code to leave with.
    while (cursor.remaining > 0)
        if (read_one(&cursor, out, o))
            return out->exit_code;
    return out->exit_code;
}

/*
 * Turns a track's lighting text into checked values in `lighting` and track_sky, then hands them
 * to the model drawing, the riders' reflections and the shader programs' fog. read_lighting resets
 * the state, applies the file line by line through apply_setting, lets settle_values repair what
 * is out of range and fills skies still at 0 with default pictures. A flare is gathered in a
 * pending record from flare_element lines and stored by the flare_point or flare_vector line that
 * closes it. shown_name has to be set before the first setting is read, because the reports print
 * it.
 */
#include "race/lighting.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bike/rider_services.h"
#include "core/array.h"
#include "core/console.h"
#include "core/file_problems.h"
#include "core/vfs.h"
#include "render/model_draw.h"
#include "render/shader_programs.h"
#include "render/texture_registry.h"

track_sky_record track_sky = {0, 0, 0, 0, 0, 0, 0, {1, 1, 1}, {}};

static const char loading_text[] = "Loading lighting";

// The file being read, as the player knows it, for the lines about it.
static char shown_name[1100];

static bool finite3(const float* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// A colour is three finite numbers from 0 to 1: a component that is no
// number takes the default's, one outside is brought to the nearer end; the
// file and the setting are named when either happens.
static void check_colour(const char* setting, float* colour, const float* fallback)
{
    bool changed = false;
    for (int k = 0; k < 3; k++) {
        float v = colour[k];
        if (!std::isfinite(v)) v = fallback[k];
        v = v < 0 ? 0 : v > 1 ? 1 : v;
        // Written as a negated equality so that it also holds when colour[k] is NaN, which equals
        // nothing. A component of 1.5 becomes 1 and a NaN becomes the fallback's component; both
        // are reported.
        if (!(v == colour[k])) changed = true;
        colour[k] = v;
    }
    if (changed)
        report_file_problem("%s: %s is not a colour from 0 to 1; using %g %g %g", shown_name, setting, colour[0],
                            colour[1], colour[2]);
}

// An element starts white with half size 1. The memset also puts element_count back to 0, so the
// next flare_element line fills index 0.
static void clear_flare(lens_flare* f)
{
    memset(f, 0, sizeof *f);
    for (int e = 0; e < FLARE_ELEMENTS; e++) {
        for (int k = 0; k < 3; k++) f->colours[e][k] = 1;
        f->half_sizes[e] = 1;
    }
}

static void new_flare_list()
{
    array_free(&track_sky.flare_list);
    array_init(&track_sky.flare_list, sizeof(lens_flare), 16);
}

// The track's values as the models and the riders' reflections take them.
static void publish_lighting()
{
    // These are copies, so a change to `lighting` or sky_env reaches the models and riders only
    // through another call. model_lighting.sun takes the sun's colour; its direction stays in
    // lighting.sun.
    for (int k = 0; k < 3; k++) {
        model_lighting.sun[k] = lighting.sun_colour[k];
        model_lighting.ambient[k] = lighting.ambient[k];
        model_lighting.global_ambient[k] = lighting.global_ambient[k];
    }
    rider_environment_texture = track_sky.sky_env;
}

static void reset_read_state()
{
    lighting = default_lighting;
    // Texture 0 is what read_lighting later takes as the sign to load a default picture, so the
    // ids of the track before must not remain here.
    track_sky.sky_n = track_sky.sky_e = track_sky.sky_s = track_sky.sky_w = track_sky.sky_u = 0;
    track_sky.sky_env = 0;
    track_sky.fog_density = 0;
    new_flare_list();
}

void reset_lighting()
{
    reset_read_state();
    for (int k = 0; k < 3; k++) track_sky.fog_colour[k] = 1;
    publish_lighting();
}

void free_lighting()
{
    array_free(&track_sky.flare_list);
}

// " [ %f %f %f ] ": whatever numbers read are stored, the rest are kept.
static void read_triple(const char* value, float* out)
{
    sscanf(value, " [ %f %f %f ] ", &out[0], &out[1], &out[2]);
}

static void add_flare_element(lens_flare* pending, const char* value)
{
    float a, b, r, g, bl, half;
    static char name[1024];
    // A ninth element before the closing line is dropped without a report.
    if (pending->element_count >= FLARE_ELEMENTS) return;
    // All seven fields must parse, or the line is dropped and the pending flare stays as it was.
    // %1023s leaves room for the terminator in name and stops at a blank, so a texture name cannot
    // contain spaces.
    if (sscanf(value, " [ %f %f ] [ %f %f %f ] %f %1023s", &a, &b, &r, &g, &bl, &half, name) != 7) return;
    // Numbers that are no numbers would put the element nowhere on the screen.
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(half)) {
        report_file_problem("%s: flare_element '%.200s' has a position or size that is no number; ignored", shown_name,
                            value);
        return;
    }
    int e = pending->element_count++;
    pending->factors[e][0] = a;
    pending->factors[e][1] = b;
    pending->colours[e][0] = r;
    pending->colours[e][1] = g;
    pending->colours[e][2] = bl;
    pending->half_sizes[e] = half;
    // A refused name gives texture 0, but the element still takes up its place in the flare.
    pending->textures[e] = texture_name_is_contained(name, shown_name) ? load_texture(name) : 0;
    const float white[3] = {1, 1, 1};
    check_colour("flare_element", pending->colours[e], white);
}

// Ends the flare gathered so far. Elements that no flare_point or flare_vector line follows are
// never stored. Components missing from the triple stay 0, as clear_flare left them.
static void close_flare(lens_flare* pending, const char* value, int direction)
{
    read_triple(value, pending->position);
    pending->direction = direction;
    if (finite3(pending->position))
        array_append(&track_sky.flare_list, pending);
    else
        report_file_problem("%s: %s '%.200s' is no position; the flare is left out", shown_name,
                            direction ? "flare_vector" : "flare_point", value);
    // Cleared whether or not the flare was stored, so its elements do not turn up in the next one.
    clear_flare(pending);
}

struct sky_setting {
    const char* identifier;
    texture_id* texture;
    const char* default_name;
};

// The entries point straight into track_sky. The order matters: the five box faces come first and
// the reflection map last, and read_lighting reports progress only for indexes below 5.
static const sky_setting skies[6] = {
    {"sky_n", &track_sky.sky_n, "@sky-n.ppm"},     {"sky_e", &track_sky.sky_e, "@sky-e.ppm"},
    {"sky_s", &track_sky.sky_s, "@sky-s.ppm"},     {"sky_w", &track_sky.sky_w, "@sky-w.ppm"},
    {"sky_u", &track_sky.sky_u, "@sky-u.ppm"},     {"sky_env", &track_sky.sky_env, "@sky-env.ppm"},
};

// One setting; 0 when the identifier is unknown.
static int apply_setting(const char* identifier, const char* value, lens_flare* pending)
{
    for (const sky_setting& sky : skies) {
        if (strcmp(identifier, sky.identifier) == 0) {
            // A refused name leaves the sky to its default picture.
            *sky.texture = texture_name_is_contained(value, shown_name) ? load_texture(value) : 0;
            return 1;
        }
    }
    // The vectors and colours are stored unchecked here; settle_values checks them once after the
    // last line, so a repeated setting simply replaces the earlier one.
    if (strcmp(identifier, "sun_vector") == 0) {
        read_triple(value, lighting.sun);
    } else if (strcmp(identifier, "sun_color") == 0) {
        read_triple(value, lighting.sun_colour);
    } else if (strcmp(identifier, "ambient") == 0) {
        read_triple(value, lighting.ambient);
    } else if (strcmp(identifier, "global_ambient") == 0) {
        read_triple(value, lighting.global_ambient);
    } else if (strcmp(identifier, "flare_element") == 0) {
        add_flare_element(pending, value);
    } else if (strcmp(identifier, "flare_point") == 0) {
        close_flare(pending, value, 0);
    } else if (strcmp(identifier, "flare_vector") == 0) {
        close_flare(pending, value, 1);
    } else if (strcmp(identifier, "fog") == 0) {
        float r, g, b, density;
        // Fog is taken whole or not at all: with fewer than four numbers both the colour and the
        // density keep their values.
        if (sscanf(value, " [ %f %f %f ] %f ", &r, &g, &b, &density) == 4) {
            track_sky.fog_colour[0] = r;
            track_sky.fog_colour[1] = g;
            track_sky.fog_colour[2] = b;
            track_sky.fog_density = density;
        }
    } else if (strcmp(identifier, "dynamic_lighting") == 0) {
        // atoi gives 0 for text that does not start with a number, so "2" switches this on while
        // "yes" switches it off.
        lighting.dynamic_lighting = atoi(value) > 0 ? 1 : 0;
    } else if (strcmp(identifier, "near_plane") == 0) {
        sscanf(value, "%f", &lighting.near_plane);
    } else if (strcmp(identifier, "far_plane") == 0) {
        sscanf(value, "%f", &lighting.far_plane);
    } else {
        return 0;
    }
    return 1;
}

// Reads settings until the end or an unknown identifier.
static void read_settings(vfs_file* stream)
{
    static char line[1024];
    // Lives outside the loop because one flare is spread over several lines.
    lens_flare pending;
    clear_flare(&pending);
    while (vfs_read_line(stream, line, sizeof line, "lighting")) {
        terrain_loading_progress(loading_text);
        char* start = line;
        while (*start == ' ' || *start == '\t') start++;
        if (*start == 0 || *start == '\n' || (start[0] == '\r' && start[1] == '\n') ||
            (start[0] == '\r' && start[1] == 0))
            continue;
        // A word alone on its line keeps its line end and so names nothing.
        char* end = start;
        while (*end && *end != ' ' && *end != '\t') end++;
        char* value = end;
        if (*value) *value++ = 0;
        while (*value == ' ' || *value == '\t') value++;
        // Cuts trailing blanks and the line end, which would otherwise become part of a texture
        // name: "sky_n  a.ppm \r\n" is applied as sky_n with the value a.ppm.
        size_t length = strlen(value);
        while (length > 0 && (value[length - 1] == ' ' || value[length - 1] == '\t' || value[length - 1] == '\r' ||
                              value[length - 1] == '\n'))
            value[--length] = 0;
        // An unknown identifier ends the reading, but the settings before it stay and are settled
        // as usual.
        if (!apply_setting(start, value, &pending)) {
            report_file_problem("%s: Error reading lighting: Unknown identifier '%.900s'", shown_name, start);
            return;
        }
    }
}

static void settle_values()
{
    track_lighting& l = lighting;
    // The view needs a near plane in front of the eye and a far plane beyond
    // it; planes that are no numbers, lie behind the eye or out of order
    // would leave nothing to draw, so they take the defaults.
    if (!std::isfinite(l.near_plane) || l.near_plane < 0) {
        report_file_problem("%s: near_plane %g is not a distance ahead; using %g", shown_name, l.near_plane,
                            default_lighting.near_plane);
        l.near_plane = default_lighting.near_plane;
    }
    // The near plane is settled before the far plane is compared with it. A value of 0 passes the
    // test above and is raised here without a report. For near 2 and far 0.5, near becomes 0.875,
    // and far, now not beyond it, takes the default.
    if (!(l.near_plane >= 1.0f / 1024)) l.near_plane = 1.0f / 1024;
    if (l.near_plane > 0.875f) l.near_plane = 0.875f;
    if (!std::isfinite(l.far_plane) || l.far_plane <= l.near_plane) {
        report_file_problem("%s: far_plane %g does not lie beyond the near plane %g; using %g", shown_name,
                            l.far_plane, l.near_plane, default_lighting.far_plane);
        l.far_plane = default_lighting.far_plane;
    }
    if (l.far_plane > 1048576.0f) l.far_plane = 1048576.0f;
    check_colour("sun_color", l.sun_colour, default_lighting.sun_colour);
    check_colour("ambient", l.ambient, default_lighting.ambient);
    check_colour("global_ambient", l.global_ambient, default_lighting.global_ambient);
    const float white[3] = {1, 1, 1};
    check_colour("fog", track_sky.fog_colour, white);
    if (!std::isfinite(track_sky.fog_density) || track_sky.fog_density < 0) {
        report_file_problem("%s: fog density %g is not a number from 0 up; no fog", shown_name, track_sky.fog_density);
        track_sky.fog_density = 0;
    }
    // The stored direction has unit length: [ 0 3 4 ] has length 5 and becomes 0, 0.6, 0.8. Finite
    // components so large that their squares overflow give an infinite length and take the default
    // direction too.
    float length = std::sqrt(l.sun[0] * l.sun[0] + l.sun[1] * l.sun[1] + l.sun[2] * l.sun[2]);
    // A sun of no length (or of no number) has no direction: it keeps the
    // default one, made unit length like any other.
    if (!(length > 0) || !std::isfinite(length)) {
        report_file_problem("%s: sun_vector has no direction; using the default", shown_name);
        for (int k = 0; k < 3; k++) l.sun[k] = default_lighting.sun[k];
        length = std::sqrt(l.sun[0] * l.sun[0] + l.sun[1] * l.sun[1] + l.sun[2] * l.sun[2]);
    }
    for (int k = 0; k < 3; k++) l.sun[k] /= length;
}

void read_lighting(const char* folder)
{
    reset_read_state();
    char path[1100];
    snprintf(path, sizeof path, "@%.1000s/lighting", folder);
    vfs_file* stream = vfs_open(path, "rb");
    if (!stream) {
        publish_lighting();
        return;
    }
    shown_file_name(shown_name, sizeof shown_name, path, stream);
    terrain_loading_step(loading_text);
    read_settings(stream);
    settle_values();
    vfs_close(stream);
    for (int i = 0; i < 6; i++) {
        if (*skies[i].texture) continue;
        if (i < 5) terrain_loading_progress(loading_text);
        *skies[i].texture = load_texture(skies[i].default_name);
    }
    terrain_loading_done(loading_text);
    const int32_t programs[3] = {slot_norm_spec_lit, slot_terrain, slot_unlit};
    for (int32_t slot : programs) {
        // Fog values go to the program in use, so each of the three has to be selected before its
        // fog is set.
        qzglUseProgram(slot);
        qzglSetFogDensity(track_sky.fog_density);
        qzglSetFogColor(track_sky.fog_colour);
    }
    publish_lighting();
}

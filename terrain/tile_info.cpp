/*
 * Parses the two text forms that describe a track's tile kinds and fills the terrain's tile tables
 * with them. Tileinfo lines change a working kind until "addtile" checks it, copies it to the
 * tables and resets it, while a texturelist line writes a whole kind at once. A reader is begun,
 * fed lines, ended, and then has its texture names freed; the kind count reaches the terrain only
 * at the end. Treadmark names are owned by the working kind until "addtile" hands them to the
 * tables.
 */
#include "terrain/tile_info.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/alloc.h"
#include "core/console.h"
#include "core/file_problems.h"
#include "core/vfs.h"
#include "render/texture_registry.h"

// While this is null, warnings go to the console alone and refused names are reported under a
// general label. Otherwise it must point at the name of the file being read.
const char* tile_info_file = nullptr;

namespace {

// The file the names come from, for the line about a refused one.
const char* names_source()
{
    return tile_info_file ? tile_info_file : "tile kinds";
}

const float pi = 3.14159265358979323846f;
const double tic_length = 1.0 / 128.0;

// Erosion words no larger than this many feet keep the brushes of a point to
// a few thousand elements.
const float largest_erosion_radius = 64.0f;

// A fault read past with a default: on the console, and the file named once
// on standard error too.
void warn(const char* text)
{
    if (!tile_info_file) {
        console_print(text);
        return;
    }
    report_file_problem_once(tile_info_file, "%s: %s", tile_info_file, text);
}

// The copy comes from xmalloc and belongs to the caller, who gives it back with checked_free.
char* copy_text(const char* text)
{
    size_t length = strlen(text);
    char* copy = (char*)xmalloc((uint32_t)length + 1);
    memcpy(copy, text, length + 1);
    return copy;
}

// The first size - 1 characters of a text.
void copy_cut(char* out, int size, const char* text)
{
    size_t length = strnlen(text, (size_t)size - 1);
    memcpy(out, text, length);
    out[length] = 0;
}

// The state of a roost slot before its tokens are read. Mode 0 marks a slot that no line has set;
// the "roost" keyword raises it to 1, and a nonzero "splash=" token to 2.
roost_type default_roost()
{
    roost_type roost;
    memset(&roost, 0, sizeof roost);
    roost.mode = 0;
    roost.texture = load_texture("@roost.png");
    roost.count = 10.0f;
    roost.dig = 1.0f;
    roost.slip_threshold = 4.0f;
    roost.slow_angle = pi / 2.0f;
    roost.fast_angle = pi / 16.0f;
    roost.slow_speed = 0.0f;
    roost.fast_speed = 64.0f;
    roost.size = 0.25f;
    roost.grow = 4.0f;
    roost.drag = 0.5f;
    roost.vscale = 1.0f;
    roost.randomize = 15.0f;
    roost.colour[0] = roost.colour[1] = roost.colour[2] = roost.colour[3] = 255;
    roost.fade[0] = roost.fade[1] = roost.fade[2] = 0;
    // The stored fade is already scaled by tic_length, so -2 here matches a token of
    // "fade_a=-256".
    roost.fade[3] = -2;
    return roost;
}

// The state of a treadmark slot before its tokens are read. The name starts as NULL, so a
// "texture=" token can free the old name without checking for a first use.
treadmark_type default_treadmark()
{
    treadmark_type mark;
    memset(&mark, 0, sizeof mark);
    mark.texture_name = NULL;
    mark.size = 8.0f;
    mark.aspect = 0.5f;
    mark.spacing = 6.0f;
    mark.offset = 0.0f;
    mark.slip_threshold = 0.0f;
    mark.speed_threshold = 0.0f;
    mark.front = -1;
    mark.in_use = 0;
    return mark;
}

// The erosion words set by a single number, with their keywords.
struct erosion_keyword {
    const char* keyword;
    size_t offset;
};

// The value is written through a float pointer at the offset, so a field added here must be a
// float of erosion_params. "erode_limit" is absent because it takes three numbers and appends to a
// list.
const erosion_keyword erosion_keywords[] = {
    {"erode_depth", offsetof(erosion_params, depth)},
    {"erode_lower", offsetof(erosion_params, lower)},
    {"erode_upper", offsetof(erosion_params, upper)},
    {"erode_displacement", offsetof(erosion_params, displacement)},
    {"erode_radius", offsetof(erosion_params, radius)},
    {"erode_inner_depth", offsetof(erosion_params, inner_depth)},
    {"erode_inner_radius", offsetof(erosion_params, inner_radius)},
    {"erode_min_slope", offsetof(erosion_params, min_slope)},
    {"erode_max_slope", offsetof(erosion_params, max_slope)},
    {"erode_off_speed", offsetof(erosion_params, off_speed)},
    {"erode_on_speed", offsetof(erosion_params, on_speed)},
    {"erode_slip_lower", offsetof(erosion_params, slip_lower)},
    {"erode_slip_upper", offsetof(erosion_params, slip_upper)},
    {"erode_slip_base_scale", offsetof(erosion_params, slip_base_scale)},
    {"erode_slip_scale", offsetof(erosion_params, slip_scale)},
    {"erode_downhill_scale", offsetof(erosion_params, downhill_scale)},
    {"erode_project_to_ground", offsetof(erosion_params, project_to_ground)},
    {"erode_lateral_scale", offsetof(erosion_params, lateral_scale)},
    {"erode_front_scale", offsetof(erosion_params, front_scale)},
};

// The low 8 bits of the integer part of a number (0 for what has none).
uint8_t low_byte(double value)
{
    if (!std::isfinite(value)) return 0;
    // Wraps in double, since converting an out-of-range double straight to an integer type is
    // undefined. 300 gives 44, and -2.7 is cut to -2 and gives 254, which reads as -2 in a signed
    // byte.
    double part = std::fmod(std::trunc(value), 256.0);
    if (part < 0) part += 256.0;
    return (uint8_t)part;
}

// The number after a token's prefix; 0 and a warning when there is none.
double token_number(const char* text, const char* warning_prefix, const char* field)
{
    char* end;
    double value = strtod(text, &end);
    // strtod leaves end at the start only when it finds no number. Text after a number is ignored,
    // so "12ft" counts as 12.
    if (end == text) {
        char message[128];
        snprintf(message, sizeof message, "tileinfo warning: bad %s%s\n", warning_prefix, field);
        warn(message);
        return 0.0;
    }
    return value;
}

// A prefix of a roost or treadmark token that sets one float field.
struct float_token {
    const char* prefix;
    size_t offset;
};

// Each prefix is matched from the start of the token through its '=', so no entry can take a
// longer word's token and the order of the entries doesn't matter. The fields must be floats, as
// the offsets are written through a float pointer.
const float_token roost_float_tokens[] = {
    {"count=", offsetof(roost_type, count)},
    {"dig=", offsetof(roost_type, dig)},
    {"slip_threshold=", offsetof(roost_type, slip_threshold)},
    {"slow_angle=", offsetof(roost_type, slow_angle)},
    {"fast_angle=", offsetof(roost_type, fast_angle)},
    {"slow_speed=", offsetof(roost_type, slow_speed)},
    {"fast_speed=", offsetof(roost_type, fast_speed)},
    {"size=", offsetof(roost_type, size)},
    {"grow=", offsetof(roost_type, grow)},
    {"drag=", offsetof(roost_type, drag)},
    {"vscale=", offsetof(roost_type, vscale)},
    {"randomize=", offsetof(roost_type, randomize)},
};

// A token's place in these two lists is its index in the colour and fade arrays.
const char* const roost_colour_tokens[] = {"r=", "g=", "b=", "a="};
const char* const roost_fade_tokens[] = {"fade_r=", "fade_g=", "fade_b=", "fade_a="};

const float_token treadmark_float_tokens[] = {
    {"size=", offsetof(treadmark_type, size)},
    {"aspect=", offsetof(treadmark_type, aspect)},
    {"spacing=", offsetof(treadmark_type, spacing)},
    {"offset=", offsetof(treadmark_type, offset)},
    {"slip_threshold=", offsetof(treadmark_type, slip_threshold)},
    {"speed_threshold=", offsetof(treadmark_type, speed_threshold)},
};

// The field name of a prefix, without its '='.
void field_name(const char* prefix, char* out, size_t size)
{
    // The precision is one less than the prefix length, which drops the '=': "count=" becomes
    // "count" for the warning text.
    snprintf(out, size, "%.*s", (int)strlen(prefix) - 1, prefix);
}

void roost_token(roost_type* roost, const char* token)
{
    const char* cursor = token;
    char field[32];
    if (skip_prefix(&cursor, "texture=")) {
        // A refused name gives texture 0, replacing the default that the slot started with.
        roost->texture = texture_name_is_contained(cursor, names_source()) ? load_texture(cursor) : 0;
        return;
    }
    if (skip_prefix(&cursor, "splash=")) {
        // "splash=0" leaves the mode at the 1 that the "roost" keyword set before the tokens were
        // read.
        if (strtod(cursor, NULL) != 0.0) roost->mode = 2;
        return;
    }
    for (const float_token& entry : roost_float_tokens) {
        if (skip_prefix(&cursor, entry.prefix)) {
            field_name(entry.prefix, field, sizeof field);
            *(float*)((char*)roost + entry.offset) = (float)token_number(cursor, "", field);
            return;
        }
    }
    for (int k = 0; k < 4; k++) {
        if (skip_prefix(&cursor, roost_colour_tokens[k])) {
            field_name(roost_colour_tokens[k], field, sizeof field);
            roost->colour[k] = low_byte(token_number(cursor, "", field));
            return;
        }
    }
    for (int k = 0; k < 4; k++) {
        if (skip_prefix(&cursor, roost_fade_tokens[k])) {
            field_name(roost_fade_tokens[k], field, sizeof field);
            // The number is scaled by tic_length before it is cut to a whole byte: "fade_a=-256"
            // becomes -2, while "fade_a=-100" is -0.78 and becomes 0.
            roost->fade[k] = (int8_t)low_byte(token_number(cursor, "", field) * tic_length);
            return;
        }
    }
    char message[128];
    snprintf(message, sizeof message, "tileinfo warning: unknown roost parameter '%.40s'\n", token);
    warn(message);
}

void treadmark_token(treadmark_type* mark, const char* token)
{
    const char* cursor = token;
    char field[32];
    if (skip_prefix(&cursor, "texture=")) {
        // The mark owns its name, so a second "texture=" on the same line has to free the first
        // one's copy.
        checked_free(mark->texture_name);
        mark->texture_name = file_name_is_contained(cursor, names_source()) ? copy_text(cursor) : NULL;
        return;
    }
    for (const float_token& entry : treadmark_float_tokens) {
        if (skip_prefix(&cursor, entry.prefix)) {
            field_name(entry.prefix, field, sizeof field);
            *(float*)((char*)mark + entry.offset) = (float)token_number(cursor, "tread ", field);
            return;
        }
    }
    if (skip_prefix(&cursor, "front=")) {
        char* end;
        long value = strtol(cursor, &end, 10);
        if (end == cursor) {
            warn("tileinfo warning: bad tread front\n");
            value = 0;
        }
        // A long can be wider than 32 bits, so the value is held to the int32_t range before the
        // cast, which could otherwise change its sign.
        if (value > INT32_MAX) value = INT32_MAX;
        if (value < INT32_MIN) value = INT32_MIN;
        mark->front = (int32_t)value;
        return;
    }
    char message[128];
    snprintf(message, sizeof message, "tileinfo warning: unknown tread parameter '%.40s'\n", token);
    warn(message);
}

// The tokens of a value, one after the other.
template <typename F>
void for_each_token(const char* value, F&& apply)
{
    // split_tokens edits its text in place, so it gets a copy, cut to the buffer's size. The
    // tokens then lie back to back, each with its own terminator, which is why the step is the
    // token's length plus one.
    char buffer[tile_texture_name_bytes];
    copy_cut(buffer, sizeof buffer, value);
    int count = split_tokens(buffer);
    const char* token = buffer;
    for (int k = 0; k < count; k++) {
        apply(token);
        token += strlen(token) + 1;
    }
}

// Ranges that erosion divides by, and the brush radii, are made safe before a
// kind is stored: an empty range would divide by zero on every wheel sample,
// a huge radius would make every eroded point touch the whole field.
void make_erosion_safe(erosion_params* e)
{
    char message[160];
    // Only equal ends are replaced; a range whose ends are in falling order is kept. With both
    // speeds at 10, the on speed becomes 11.
    if (e->on_speed == e->off_speed) {
        snprintf(message, sizeof message,
                 "tileinfo warning: erode_on_speed equals erode_off_speed, using %g\n", e->off_speed + 1.0f);
        warn(message);
        e->on_speed = e->off_speed + 1.0f;
    }
    if (e->slip_upper == e->slip_lower) {
        snprintf(message, sizeof message,
                 "tileinfo warning: erode_slip_upper equals erode_slip_lower, using %g\n", e->slip_lower + 1.0f);
        warn(message);
        e->slip_upper = e->slip_lower + 1.0f;
    }
    if (e->upper == e->lower) {
        snprintf(message, sizeof message,
                 "tileinfo warning: erode_upper equals erode_lower, using %g\n", e->lower + 1.0f);
        warn(message);
        e->upper = e->lower + 1.0f;
    }
    float* radii[2] = {&e->radius, &e->inner_radius};
    const char* names[2] = {"erode_radius", "erode_inner_radius"};
    for (int k = 0; k < 2; k++) {
        // The negated comparison is also true for NaN, which a plain "greater than" would let
        // through.
        if (!(*radii[k] <= largest_erosion_radius)) {
            snprintf(message, sizeof message, "tileinfo warning: %s limited to %g\n", names[k],
                     largest_erosion_radius);
            warn(message);
            *radii[k] = largest_erosion_radius;
        }
    }
}

// Stores the working kind as kind `reader->count` and starts the next one.
void add_kind(tile_kind_reader* reader)
{
    tile_info* w = &reader->working;
    tile_kind_tables* tables = &reader->target->tiles;
    // k must be below max_tile_kinds. The line readers keep to that by returning early once the
    // reader is full.
    const int k = reader->count;

    // A kind without a name goes by its texture name, cut to the length of a tile name.
    if (w->name[0]) {
        memcpy(tables->names[k], w->name, tile_name_bytes);
    } else {
        copy_cut(tables->names[k], tile_name_bytes, w->texture_name);
    }
    tables->slip_function[k] = w->slip_function;

    // Puts the given points in rising order of speed, moving each value with its speed, so 30 then
    // 10 is stored as 10 then 30. Only filled slots are sorted. The unused ones after them hold
    // unused_friction_speed, which no given speed exceeds, so the whole row stays in order.
    for (int i = 0; i < w->friction_count - 1; i++) {
        for (int j = i + 1; j < w->friction_count; j++) {
            if (w->friction_speed[i] > w->friction_speed[j]) {
                float speed = w->friction_speed[i], value = w->friction[i];
                w->friction_speed[i] = w->friction_speed[j], w->friction[i] = w->friction[j];
                w->friction_speed[j] = speed, w->friction[j] = value;
            }
        }
    }
    // The same sort for rolling resistance, where both values move with their speed. Unused slots
    // are again left at the end, with the speed that reset_tile_info gave them.
    for (int i = 0; i < w->rolling_count - 1; i++) {
        for (int j = i + 1; j < w->rolling_count; j++) {
            if (w->rolling_speed[i] > w->rolling_speed[j]) {
                float speed = w->rolling_speed[i], a = w->rolling[i][0], b = w->rolling[i][1];
                w->rolling_speed[i] = w->rolling_speed[j];
                w->rolling[i][0] = w->rolling[j][0], w->rolling[i][1] = w->rolling[j][1];
                w->rolling_speed[j] = speed, w->rolling[j][0] = a, w->rolling[j][1] = b;
            }
        }
    }
    memcpy(tables->friction[k], w->friction, sizeof w->friction);
    memcpy(tables->friction_speed[k], w->friction_speed, sizeof w->friction_speed);
    memcpy(tables->rolling[k], w->rolling, sizeof w->rolling);
    memcpy(tables->rolling_speed[k], w->rolling_speed, sizeof w->rolling_speed);
    memcpy(tables->roost[k], w->roost, sizeof w->roost);
    // The names move to the tables with their types.
    memcpy(tables->treadmarks[k], w->treadmarks, sizeof w->treadmarks);
    for (treadmark_type& mark : w->treadmarks) mark.texture_name = NULL;

    // Gives each stored kind at least one limit, with the same values as default_erosion_params.
    if (w->erosion.limit_count == 0) {
        w->erosion.limit_count = 1;
        w->erosion.limit_depth[0] = 0.0f;
        w->erosion.limit_second[0] = 1.0f;
        w->erosion.limit_third[0] = 1.0f;
    }
    // Has to run before the copy below, because the tables take the erosion words as they stand.
    make_erosion_safe(&w->erosion);
    tables->erosion[k] = w->erosion;

    // NULL stands for no texture, the form in which build_tile_atlas skips a kind and leaves its
    // cell white.
    reader->texture_names[k] = w->texture_name[0] ? copy_text(w->texture_name) : NULL;
    reader->count++;
    if (reader->count == max_tile_kinds) reader->full = 1;
    // Comes last because everything above reads the working kind. The reset clears name pointers
    // without freeing them, so the treadmark names must have moved to the tables by now.
    reset_tile_info(w);
}

int read_floats(const char* value, int count, float* out)
{
    // A count other than 1 or 2 reads three numbers, so out needs room for them. A failed read may
    // already have written some of out, so callers use the numbers only after a 1.
    if (count == 1) return sscanf(value, "%f", &out[0]) == 1;
    if (count == 2) return sscanf(value, "%f %f", &out[0], &out[1]) == 2;
    return sscanf(value, "%f %f %f", &out[0], &out[1], &out[2]) == 3;
}

// Applies one keyword to the working kind. Apart from "addtile", nothing here touches the
// terrain's tables, and a bad value costs a warning and leaves the setting as it was, so reading
// goes on with the next line.
void tileinfo_keyword(tile_kind_reader* reader, const char* keyword, const char* value)
{
    tile_info* w = &reader->working;
    float numbers[3];
    if (!strcmp(keyword, "addtile")) {
        add_kind(reader);
    } else if (!strcmp(keyword, "name")) {
        copy_cut(w->name, tile_name_bytes, value);
    } else if (!strcmp(keyword, "texture")) {
        // A refused name is stored as empty text, which "addtile" later turns into NULL.
        copy_cut(w->texture_name, tile_texture_name_bytes, file_name_is_contained(value, names_source()) ? value : "");
    } else if (!strcmp(keyword, "friction")) {
        if (w->friction_count >= tile_curve_points) {
            warn("tileinfo warning: too many friction points\n");
        } else if (!read_floats(value, 2, numbers)) {
            warn("tileinfo warning: bad friction parameters\n");
        } else {
            // The comparison is false for NaN as well as for negative numbers, so both become 0.
            w->friction[w->friction_count] = numbers[0] >= 0.0f ? numbers[0] : 0.0f;
            // Holding the speed to unused_friction_speed keeps given points from sorting above the
            // unused slots.
            w->friction_speed[w->friction_count] =
                numbers[1] <= unused_friction_speed ? numbers[1] : unused_friction_speed;
            w->friction_count++;
        }
    } else if (!strcmp(keyword, "slip_function")) {
        int function;
        if (sscanf(value, "%d", &function) != 1) {
            warn("tileinfo warning: bad slip_function\n");
        } else {
            if (function < 0 || function > 2) warn("tileinfo warning: bad slip_function\n");
            w->slip_function = function;
        }
    } else if (!strcmp(keyword, "roll_resist")) {
        if (w->rolling_count >= tile_curve_points) {
            warn("tileinfo warning: too many roll_resist points\n");
        } else if (!read_floats(value, 3, numbers)) {
            warn("tileinfo warning: bad roll_resist parameters\n");
        } else {
            w->rolling[w->rolling_count][0] = numbers[0] >= 0.0f ? numbers[0] : 0.0f;
            w->rolling[w->rolling_count][1] = numbers[1] >= 0.0f ? numbers[1] : 0.0f;
            w->rolling_speed[w->rolling_count] = numbers[2] >= least_rolling_speed ? numbers[2] : least_rolling_speed;
            w->rolling_count++;
        }
    } else if (!strcmp(keyword, "roost")) {
        if (w->roost_count >= tile_roost_types) {
            warn("tileinfo warning: too many roost types\n");
        } else {
            roost_type* roost = &w->roost[w->roost_count++];
            *roost = default_roost();
            // Set before the tokens are applied, so that "splash=" can still change it.
            roost->mode = 1;
            for_each_token(value, [&](const char* token) { roost_token(roost, token); });
        }
    } else if (!strcmp(keyword, "treadmark")) {
        if (w->treadmark_count >= tile_treadmark_types) {
            warn("tileinfo warning: too many treadmark types\n");
        } else {
            treadmark_type* mark = &w->treadmarks[w->treadmark_count++];
            // The next assignment overwrites the pointer, so a name the slot still owns must be
            // freed first.
            checked_free(mark->texture_name);
            *mark = default_treadmark();
            // Slots are taken from the front, so the marks in use are always the first ones.
            // release_treadmark_names relies on this and stops at the first unused slot.
            mark->in_use = 1;
            for_each_token(value, [&](const char* token) { treadmark_token(mark, token); });
        }
    } else if (!strcmp(keyword, "erode_limit")) {
        erosion_params* e = &w->erosion;
        if (e->limit_count >= erosion_limit_slots) {
            warn("tileinfo warning: too many erode limits\n");
        } else if (!read_floats(value, 3, numbers)) {
            warn("tileinfo warning: bad erode_limit\n");
        } else if (e->limit_count > 0 && !(numbers[0] > e->limit_depth[e->limit_count - 1])) {
            warn("tileinfo warning: erode_limit depth <= prev depth\n");
        } else {
            // Depths in the list rise strictly: after 0 and 0.5, another 0.5 is refused with a
            // warning. The first limit may have any depth, as there is none to compare it with.
            e->limit_depth[e->limit_count] = numbers[0];
            e->limit_second[e->limit_count] = numbers[1];
            e->limit_third[e->limit_count] = numbers[2];
            e->limit_count++;
        }
    } else {
        for (const erosion_keyword& entry : erosion_keywords) {
            if (!strcmp(keyword, entry.keyword)) {
                float* word = (float*)((char*)&w->erosion + entry.offset);
                // The number is read into a local array first, so a bad value leaves the word with
                // its default or the last good value.
                if (!read_floats(value, 1, numbers)) {
                    char message[96];
                    snprintf(message, sizeof message, "tileinfo warning: bad %s\n", entry.keyword);
                    warn(message);
                } else {
                    *word = numbers[0];
                }
                return;
            }
        }
        char message[1024];
        // The keyword is cut to 950 characters so that the closing quote and the line end still
        // fit in the message.
        snprintf(message, sizeof message, "tileinfo warning: Unknown identifier '%.950s'\n", keyword);
        warn(message);
    }
}

int line_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

erosion_params default_erosion_params()
{
    erosion_params e;
    memset(&e, 0, sizeof e);
    e.depth = 1.0f;
    e.lower = 50.0f;
    e.upper = 150.0f;
    e.displacement = 2.0f;
    e.radius = 4.0f;
    e.inner_depth = 0.125f;
    e.inner_radius = 2.0f;
    e.min_slope = -0.5f;
    e.max_slope = 0.5f;
    e.off_speed = 10.0f;
    e.on_speed = 15.0f;
    e.slip_lower = 0.0f;
    e.slip_upper = 5.0f;
    e.slip_base_scale = 1.0f;
    e.slip_scale = 1.5f;
    e.downhill_scale = 0.0f;
    e.limit_depth[0] = 0.0f;
    e.limit_second[0] = 1.0f;
    e.limit_third[0] = 1.0f;
    e.project_to_ground = 1.0f;
    e.lateral_scale = 1.0f;
    e.front_scale = 1.0f;
    // The one limit filled in above counts as given. reset_tile_info sets this back to 0 for the
    // working kind, whose limits are then appended from the first slot.
    e.limit_count = 1;
    return e;
}

void reset_tile_info(tile_info* info)
{
    // Overwrites the name pointers without freeing them. A caller whose kind may still own
    // treadmark names must release or hand them over first.
    memset(info, 0, sizeof *info);
    for (int k = 0; k < tile_curve_points; k++) {
        info->friction[k] = 1.0f;
        // A kind with no friction lines therefore has one real point, friction 1 at speed 1, with
        // the other slots marked unused. The first "friction" line overwrites that point, because
        // the count is still 0.
        info->friction_speed[k] = k == 0 ? 1.0f : unused_friction_speed;
        info->rolling[k][0] = 5.0f;
        info->rolling[k][1] = 15.0f;
        info->rolling_speed[k] = k == 0 ? 1.0f : 0.0f;
    }
    info->erosion = default_erosion_params();
    // The working kind counts the limits it is given; the single default
    // limit is put in at "addtile" when none was.
    info->erosion.limit_count = 0;
    for (roost_type& roost : info->roost) roost = default_roost();
    for (treadmark_type& mark : info->treadmarks) mark = default_treadmark();
}

void release_working_treadmark_names(tile_info* info)
{
    // Goes over all slots, in use or not, and sets each name to NULL so that a second release
    // finds nothing to free.
    for (treadmark_type& mark : info->treadmarks) {
        checked_free(mark.texture_name);
        mark.texture_name = NULL;
    }
}

void release_treadmark_names(terrain* t)
{
    // Relies on the kind count, which tile_reader_end sets, so it sees nothing of a reader that is
    // still in progress.
    for (int k = 0; k < t->tile_kind_count; k++) {
        for (treadmark_type& mark : t->tiles.treadmarks[k]) {
            if (!mark.in_use) break;
            checked_free(mark.texture_name);
            memset(mark.corners, 0, sizeof mark.corners);
        }
    }
}

void tile_reader_begin(tile_kind_reader* reader, terrain* target)
{
    // Clears whatever the reader held without freeing it. A reader that is used again must first
    // have been through tile_reader_end and tile_reader_free_names.
    memset(reader, 0, sizeof *reader);
    reader->target = target;
    reset_tile_info(&reader->working);
}

void tile_reader_tileinfo_line(tile_kind_reader* reader, const char* line)
{
    // Once the last kind is stored, k would lie past the tables, so the remaining lines are
    // ignored.
    if (reader->full) return;
    while (line_blank(*line)) line++;
    if (!*line) return;
    const char* end = line;
    while (*end && !line_blank(*end)) end++;
    char keyword[tile_texture_name_bytes];
    // Splits the line into a keyword and the rest: "  friction 0.8 20" with a CR LF gives
    // "friction" and "0.8 20". Both parts are cut to their buffers if too long.
    snprintf(keyword, sizeof keyword, "%.*s", (int)(end - line), line);
    const char* value = end;
    // Steps over the blank that ended the keyword, but never over the terminator, so a bare
    // "addtile" gives an empty value.
    if (*value) value++;
    while (*value == ' ' || *value == '\t') value++;
    size_t value_length = strcspn(value, "\r\n");
    char value_text[tile_texture_name_bytes];
    snprintf(value_text, sizeof value_text, "%.*s", (int)value_length, value);
    tileinfo_keyword(reader, keyword, value_text);
}

void tile_reader_texturelist_line(tile_kind_reader* reader, const char* line)
{
    if (reader->full) return;
    while (isspace((unsigned char)*line)) line++;
    if (!*line) return;
    float friction, a, b;
    int used = -1;
    const char* name = line;
    // With three leading numbers, %n gives the place where the name begins: in "0.9 4 12
    // grass.png" that is 9. %n isn't counted in the result, so used stays -1 if the scan ends
    // before it, and the name is then empty. Without the numbers the whole line is the name.
    if (sscanf(line, "%f %f %f %n", &friction, &a, &b, &used) == 3) {
        name = used >= 0 ? line + used : line + strlen(line);
    } else {
        friction = 1.0f, a = 5.0f, b = 15.0f;
    }
    char texture[tile_texture_name_bytes];
    snprintf(texture, sizeof texture, "@%s", name);
    // Lines may end in CR LF; neither belongs to the name.
    size_t length = strlen(texture);
    while (length > 1 && (texture[length - 1] == '\n' || texture[length - 1] == '\r')) texture[--length] = 0;

    tile_kind_tables* tables = &reader->target->tiles;
    // The working kind plays no part here; a line fills slot k of the tables directly, and is a
    // complete kind without any closing word.
    const int k = reader->count;
    tables->names[k][0] = 0;
    tables->slip_function[k] = 0;
    // The same friction and resistance go into all points, with the speeds that reset_tile_info
    // uses: a first point at 1 and the rest unused.
    for (int p = 0; p < tile_curve_points; p++) {
        tables->friction[k][p] = friction;
        tables->friction_speed[k][p] = p == 0 ? 1.0f : unused_friction_speed;
        tables->rolling[k][p][0] = a;
        tables->rolling[k][p][1] = b;
        tables->rolling_speed[k][p] = p == 0 ? 1.0f : 0.0f;
    }
    for (int r = 0; r < tile_roost_types; r++) tables->roost[k][r] = default_roost();
    // Turns on the first roost type, as a "roost" line without tokens would; the others stay at
    // mode 0.
    tables->roost[k][0].mode = 1;
    for (int m = 0; m < tile_treadmark_types; m++) tables->treadmarks[k][m] = default_treadmark();
    tables->erosion[k] = default_erosion_params();
    reader->texture_names[k] = file_name_is_contained(texture, names_source()) ? copy_text(texture) : NULL;
    reader->count++;
    if (reader->count == max_tile_kinds) reader->full = 1;
}

void tile_reader_end(tile_kind_reader* reader)
{
    // A kind without its closing "addtile" is dropped.
    release_working_treadmark_names(&reader->working);
    // The release above must come before this, as the reset would lose the pointers.
    reset_tile_info(&reader->working);
    reader->target->tile_kind_count = reader->count;
}

void tile_reader_free_names(tile_kind_reader* reader)
{
    // These copies belong to the reader. The tables hold their own text and never point here, so
    // freeing them leaves the stored kinds intact.
    for (char*& name : reader->texture_names) {
        checked_free(name);
        name = NULL;
    }
}

int split_tokens(char* text)
{
    const char* read = text;
    char* write = text;
    int count = 0;
    auto separator = [](char c) {
        return c == ' ' || c == '\f' || c == '\n' || c == '\r' || c == '\t' || c == '\b';
    };
    while (*read) {
        while (*read && separator(*read)) read++;
        if (!*read) break;
        while (*read && !separator(*read)) {
            if (*read == '"') {
                read++;
                while (*read && *read != '"') *write++ = *read++;
                if (*read == '"') read++;
            } else {
                *write++ = *read++;
            }
        }
        // Past the separator that ended the token, the terminator can only
        // land on text already read.
        if (*read) read++;
        *write++ = 0;
        count++;
    }
    return count;
}

int skip_prefix(const char** cursor, const char* prefix)
{
    size_t length = strlen(prefix);
    // The cursor moves only on a match, so a caller can try one prefix after another with the same
    // cursor.
    if (strncmp(*cursor, prefix, length) != 0) return 0;
    *cursor += length;
    return 1;
}

// Returns a new string that the caller must free, or NULL when the text doesn't end in exactly
// that ending, case included. "dirt.png" with ".png" and "_n.png" keeps 4 characters, adds 6 and
// gives "dirt_n.png".
char* replace_suffix(const char* text, const char* ending, const char* new_ending)
{
    size_t text_length = strlen(text), ending_length = strlen(ending);
    if (ending_length > text_length || strcmp(text + text_length - ending_length, ending) != 0) return NULL;
    size_t keep = text_length - ending_length, add = strlen(new_ending);
    char* result = (char*)xmalloc((uint32_t)(keep + add + 1));
    memcpy(result, text, keep);
    // The extra byte brings the terminator along.
    memcpy(result + keep, new_ending, add + 1);
    return result;
}

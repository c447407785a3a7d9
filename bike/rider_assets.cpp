/*
 * Fills a rider slot with what is needed to draw it. Textures and models are handled in four
 * groups (bike, wheels, rider, head): each first tries the given texture and the models that match
 * its name, and goes over to the row's defaults as a whole when the texture or a key model is
 * missing. Only then is the plate made, since its colours come from the bike texture in use, and
 * the maps are looked up last, from the name each group ended up with.
 */
#include "bike/rider_assets.h"

#include <cstdio>
#include <cstring>

#include "bike/bike_info.h"
#include "bike/rider_slot.h"
#include "core/console.h"
#include "core/file_problems.h"
#include "render/gl_dispatch.h"
#include "render/gl_direct.h"
#include "render/number_plate.h"
#include "render/texture_registry.h"
#include "render/texture_upload.h"

static const int name_size = 1024;
static const int variant_size = 256;
static const int plate_side = 128;

int rider_assets_can_load()
{
    return gl.GenTextures != nullptr;
}

// Every rider of every race loads its models: a missing one is named on
// standard error the first time, and in the log each time.
static void warn_line(const char* format, const char* a, const char* b = nullptr)
{
    // Callers cap a name at 900 characters, or two at 450 each, so a whole warning fits in the
    // line.
    char line[name_size];
    snprintf(line, sizeof line, format, a, b);
    // The line goes through "%s" so that a percent sign in a file name is not read as a
    // conversion.
    report_file_problem_once(a, "%s", line);
}

// Where the file part of a name begins: after its last '/'.
static const char* file_part(const char* name)
{
    // Dashes in folder names must not count when a variant is looked for, so the searches start
    // here.
    const char* slash = strrchr(name, '/');
    return slash ? slash + 1 : name;
}

// "pack/tex-red-1.png" gives "red"; "pack/tex-red.png" has a single dash and gives 0, with variant
// untouched. A variant longer than the buffer is cut short.
int texture_name_variant(const char* texture_name, char* variant, size_t size)
{
    const char* first = strchr(file_part(texture_name), '-');
    if (!first) return 0;
    const char* second = strchr(first + 1, '-');
    if (!second) return 0;
    snprintf(variant, size, "%.*s", (int)(second - first - 1), first + 1);
    return 1;
}

// `name` up to the first '-' of its file part, else up to its last '.'.
static int base_length(const char* name)
{
    // "pack/tex-red-1.png" gives 8, the length of "pack/tex"; "frame.wq" gives 5.
    const char* dash = strchr(file_part(name), '-');
    if (dash) return (int)(dash - name);
    const char* dot = strrchr(name, '.');
    return dot ? (int)(dot - name) : (int)strlen(name);
}

static model* load_plain_model(const char* model_name, int warn)
{
    model* m = get_model(model_name);
    if (!m && warn) warn_line("Warning: Can't load %.900s", model_name);
    return m;
}

// With the model "@frame.wq" and the texture "pack/tex-red-1.png" the tries are "@frame-red.wq"
// and then "pack/frame-red.wq". When both fail the result is NULL, not the plain model, and for a
// key model that NULL sends its group to the defaults.
model* load_model_variant(const char* model_name, const char* texture_name, int warn)
{
    char variant[variant_size];
    if (!texture_name || !texture_name_variant(texture_name, variant, sizeof variant))
        return load_plain_model(model_name, warn);

    char first_try[name_size];
    snprintf(first_try, sizeof first_try, "%.*s-%s.wq", base_length(model_name), model_name, variant);
    if (model* m = get_model(first_try)) return m;

    const char* slash = strrchr(texture_name, '/');
    if (!slash) {
        if (warn) warn_line("Warning: Can't load %.900s", first_try);
        return nullptr;
    }
    // The variant's file in the texture's own folder.
    const char* base = strrchr(first_try, '/');
    // The texture's folder replaces the model's own; a leading '@' goes too.
    base = base ? base + 1 : (first_try[0] == '@' ? first_try + 1 : first_try);
    char second_try[2 * name_size];
    snprintf(second_try, sizeof second_try, "%.*s%s", (int)(slash + 1 - texture_name), texture_name, base);
    if (model* m = get_model(second_try)) return m;
    if (warn) warn_line("Warning: Can't load %.450s or %.450s", first_try, second_try);
    return nullptr;
}

// The first of the map's three files that loads, on `stem` + kind + suffix.
static texture_id first_map(const char* stem, int stem_length, const char* kind)
{
    // The order is the preference: a .seq wins over a .png of the same stem.
    static const char* const suffixes[] = {".seq", ".png", ".ppm"};
    for (const char* suffix : suffixes) {
        char name[name_size];
        snprintf(name, sizeof name, "%.*s%s%s", stem_length, stem, kind, suffix);
        if (texture_id map = load_texture(name)) return map;
    }
    return 0;
}

static void fill_missing_maps(const char* stem, int stem_length, texture_id maps[3])
{
    // Entries already found are kept, so callers go from the most specific stem to the most
    // general.
    if (!maps[TEXTURE_NORMAL_MAP]) maps[TEXTURE_NORMAL_MAP] = first_map(stem, stem_length, "_norm");
    if (!maps[TEXTURE_SPECULAR_MAP]) maps[TEXTURE_SPECULAR_MAP] = first_map(stem, stem_length, "_spec");
}

void load_texture_maps(const char* texture_name, const char* default_name, texture_id maps[3])
{
    maps[TEXTURE_NORMAL_MAP] = maps[TEXTURE_SPECULAR_MAP] = 0;
    const char* dot = strrchr(texture_name, '.');
    fill_missing_maps(texture_name, dot ? (int)(dot - texture_name) : (int)strlen(texture_name), maps);
    char variant[variant_size];
    if ((maps[TEXTURE_NORMAL_MAP] && maps[TEXTURE_SPECULAR_MAP]) ||
        !texture_name_variant(texture_name, variant, sizeof variant))
        return;
    // For "pack/tex-red-1.png" with the default "@tex.png", the stems tried after the full name
    // are "pack/tex-red" and "@tex-red".
    const char* bases[2] = {texture_name, default_name};
    for (const char* base : bases) {
        if (!base) continue;
        char stem[name_size];
        int length = snprintf(stem, sizeof stem, "%.*s-%s", base_length(base), base, variant);
        // snprintf returns the length it would have needed, so a stem that was cut is held to the
        // 1023 characters really in the buffer.
        fill_missing_maps(stem, length < (int)sizeof stem ? length : (int)sizeof stem - 1, maps);
    }
}

static void read_colour(const char* info_text, const char* key, unsigned char colour[3])
{
    const char* at = strstr(info_text, key);
    float c[3];
    // All three numbers must parse before colour is written, so a broken key leaves the caller's
    // default whole.
    if (!at || sscanf(at + strlen(key), "%f,%f,%f", &c[0], &c[1], &c[2]) != 3) return;
    for (int i = 0; i < 3; i++) {
        // A NaN component is 0, as a negative one is.
        float v = c[i] > 0 ? (c[i] < 1 ? c[i] : 1) : 0;
        // The fraction is dropped: 0.5 gives 127, 1 gives 255.
        colour[i] = (unsigned char)(v * 255);
    }
}

void read_plate_colours(const char* info_text, unsigned char background[3], unsigned char foreground[3])
{
    if (!info_text) return;
    read_colour(info_text, "[numberbackground:", background);
    read_colour(info_text, "[numberforeground:", foreground);
}

// One part model of a group: where it goes, its file, whether a failure is
// worth a warning, and whether its absence sends the group to the defaults.
struct group_part {
    model** slot_model;
    const char* name;
    int warn;
    int key;
};

struct part_group {
    texture_id* textures; // the slot's texture with its two maps
    const char* given_name;
    const char* default_name;
    group_part parts[6];
    int part_count;
};

static void load_group_models(part_group* group, const char* texture_name)
{
    // A second pass overwrites the slot's pointers, also with NULL; models belong to their cache,
    // so nothing is freed here.
    for (int i = 0; i < group->part_count; i++) {
        group_part* part = &group->parts[i];
        *part->slot_model = texture_name ? load_model_variant(part->name, texture_name, part->warn)
                                         : load_plain_model(part->name, part->warn);
    }
}

// Reads the results through the slot pointers, so load_group_models has to run first. A missing
// part without key stays NULL in the slot and does not count.
static int group_needs_defaults(const part_group* group)
{
    if (!group->textures[TEXTURE_MAP]) return 1;
    for (int i = 0; i < group->part_count; i++)
        if (group->parts[i].key && !*group->parts[i].slot_model) return 1;
    return 0;
}

// The texture name the group ended up with, for its maps.
static const char* load_group(part_group* group)
{
    load_group_models(group, group->given_name);
    if (!group_needs_defaults(group)) return group->given_name;
    group->textures[TEXTURE_MAP] = load_texture(group->default_name);
    // Every part is loaded again, not just the missing ones, so models of the given variant are
    // not left beside the default texture.
    load_group_models(group, group->default_name);
    return group->default_name;
}

static void make_rider_plate(rider_slot* slot)
{
    unsigned char background[3] = {255, 255, 255}, foreground[3] = {0, 0, 0};
    read_plate_colours(get_texture_info_text(slot->bike_texture[TEXTURE_MAP]), background, foreground);
    // The upload's size is taken as the growth of the global counter; the check below keeps the
    // unsigned difference from wrapping if the counter fell.
    uint64_t before = texture_memory_bytes;
    slot->plate_texture = make_number_plate_texture(slot->number, plate_side, plate_side, background, foreground);
    slot->plate_texture_bytes = texture_memory_bytes > before ? texture_memory_bytes - before : 0;
}

void load_rider_assets(rider_slot* slot, const bike_info* row, const char* rider_texture, const char* head_texture,
                       const char* bike_texture, const char* wheel_texture)
{
    // The two numbers after each name are warn and key: the frame decides whether the bike group
    // falls back, the other five parts only warn.
    part_group bike = {slot->bike_texture, bike_texture, row->bike_texture,
                       {{&slot->frame_model, row->frame_model, 1, 1},
                        {&slot->side_plates_model, row->side_plates_model, 1, 0},
                        {&slot->fork_upper_model, row->fork_upper_model, 1, 0},
                        {&slot->front_plate_model, row->front_plate_model, 1, 0},
                        {&slot->fork_lower_model, row->fork_lower_model, 1, 0},
                        {&slot->swingarm_model, row->swingarm_model, 1, 0}},
                       6};
    part_group wheels = {slot->wheel_texture, wheel_texture, row->wheel_texture,
                         {{&slot->front_wheel_model, row->front_wheel_model, 1, 1},
                          {&slot->rear_wheel_model, row->rear_wheel_model, 1, 1}},
                         2};
    // The rider plate and the fp body are optional: their absence is neither warned of nor a
    // reason to take the defaults.
    part_group rider = {slot->rider_texture, rider_texture, row->rider_body_texture,
                        {{&slot->rider_plate_model, row->rider_plate_model, 0, 0},
                         {&slot->rider_body_model, row->rider_body_model, 1, 1},
                         {&slot->rider_body_fp_model, row->rider_body_fp_model, 0, 0}},
                        3};
    part_group head = {slot->head_texture, head_texture, row->head_texture,
                       {{&slot->head_model, row->head_model, 1, 1}}, 1};
    part_group* groups[4] = {&bike, &wheels, &rider, &head};

    for (part_group* group : groups) {
        // A name that is NULL thus leaves 0, which group_needs_defaults takes as a missing
        // texture.
        memset(group->textures, 0, sizeof(texture_id) * TEXTURE_MAPS);
        if (group->given_name) group->textures[TEXTURE_MAP] = load_texture(group->given_name);
    }
    const char* in_use[4];
    for (int i = 0; i < 4; i++) in_use[i] = load_group(groups[i]);
    make_rider_plate(slot);
    for (int i = 0; i < 4; i++) load_texture_maps(in_use[i], groups[i]->default_name, groups[i]->textures);
}

void free_rider_plate(rider_slot* slot)
{
    if (slot->plate_texture) {
        qzglDeleteTextures(1, &slot->plate_texture);
        uint64_t added = slot->plate_texture_bytes;
        // The counter is unsigned, so the amount taken off is held to what it contains.
        texture_memory_bytes -= added < texture_memory_bytes ? added : texture_memory_bytes;
    }
    // Zeroed so that a second call finds no handle to delete.
    slot->plate_texture = 0;
    slot->plate_texture_bytes = 0;
}

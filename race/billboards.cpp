/*
 * Keeps the sprites in two arrays that run index for index, the drawn records and their origins,
 * with a sort buffer of two entries for each sprite beside them. New sprites go through
 * append_billboard, which grows all three or puts them back as they were; create_billboard adds
 * the texture and the terrain height, and read_billboards calls it for the entries of the track's
 * file. Removing closes the gap in both arrays together and pulls the file's end mark down. Saving
 * starts at script_base, so that mark has to be right before anything is written.
 */
#include "race/billboards.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/alloc.h"
#include "core/array.h"
#include "core/console.h"
#include "core/file_problems.h"
#include "core/vfs_save.h"
#include "core/vfs.h"
#include "core/vfs_scanf.h"
#include "race/race_state.h"
#include "render/texture_registry.h"
#include "terrain/height_queries.h"
#include "terrain/terrain.h"
#include "terrain/terrain_inputs.h"

growable_array billboard_list;
growable_array depth_sort_scratch;
billboard_marks_record billboard_marks;
// billboard_origin records, index for index with billboard_list.
static growable_array origin_list;

static void ensure_lists()
{
    if (billboard_list.element_size == 0) array_init(&billboard_list, sizeof(billboard), 16);
    if (depth_sort_scratch.element_size == 0) array_init(&depth_sort_scratch, sizeof(int32_t), 32);
    if (origin_list.element_size == 0) array_init(&origin_list, sizeof(billboard_origin), 16);
}

static billboard_origin* origins()
{
    return array_items<billboard_origin>(&origin_list);
}

// Cuts the origins back to `count`, freeing the names cut off.
static void cut_origins(int32_t count)
{
    // A negative count is taken as 0. Each entry is emptied after its name is freed, so no later
    // pass can find the old pointer and free it again.
    for (int32_t i = count < 0 ? 0 : count; i < origin_list.count; i++) {
        checked_free(origins()[i].texture_name);
        origins()[i] = {};
    }
    if (origin_list.count > count) origin_list.count = count < 0 ? 0 : count;
}

static char* copy_name(const char* name)
{
    if (!name) return nullptr;
    const size_t n = strlen(name) + 1;
    char* copy = (char*)checked_malloc(n);
    if (copy) memcpy(copy, name, n);
    return copy;
}

billboard_origin* billboard_origin_at(int32_t index)
{
    // Both counts are tested because the billboard list can be cut from outside while origin_list
    // still holds entries past its end.
    if (index < 0 || index >= origin_list.count || index >= billboard_list.count) return nullptr;
    return origins() + index;
}

const char* billboard_texture_name(int32_t index)
{
    if (index < 0 || index >= billboard_list.count) return nullptr;
    const billboard_origin* origin = billboard_origin_at(index);
    if (origin && origin->texture_name) return origin->texture_name;
    // Reached for sprites added straight through append_billboard, whose origin has no name of its
    // own.
    const texture_id texture = billboard_at(index)->texture;
    return texture ? get_texture_name(texture) : nullptr;
}

void clear_billboards()
{
    ensure_lists();
    billboard_list.count = 0;
    depth_sort_scratch.count = 0;
    // The origins own their names, so setting the count to 0 alone, as for the other two arrays,
    // would leak them.
    cut_origins(0);
    billboard_marks = {};
}

int32_t append_billboard(const billboard& b)
{
    ensure_lists();
    // Kept so that a half-done append can be undone: when the first sort entry fits but the second
    // one or the billboard does not, the buffer goes back to this count.
    const int32_t scratch_count = depth_sort_scratch.count;
    if (!array_append(&depth_sort_scratch, nullptr) || !array_append(&depth_sort_scratch, nullptr) ||
        !array_append(&billboard_list, &b)) {
        depth_sort_scratch.count = scratch_count;
        return -1;
    }
    const int32_t index = billboard_list.count - 1;
    // The origins line up with the list even after its count was set from
    // outside (a reset that cut the list back).
    cut_origins(index);
    // Fills the origins up when they are behind the list: with 5 origins and a new billboard at
    // index 8, three empty ones go in first, so that index 8 means the same sprite in both arrays.
    int grown = 1;
    while (grown && origin_list.count < index) grown = array_append(&origin_list, nullptr);
    if (!grown || !array_append(&origin_list, nullptr)) {
        cut_origins(index);
        billboard_list.count = index;
        depth_sort_scratch.count = scratch_count;
        return -1;
    }
    return index;
}

int parse_colour_prefix(const char* word, uint8_t rgb[3], const char** name)
{
    *name = word;
    // The length is tested first so that word[7] lies inside the string. Eight characters are the
    // bare prefix, so "#ff8000#" alone is accepted and leaves an empty name.
    if (strlen(word) < 8 || word[0] != '#' || word[7] != '#') return 0;
    for (int k = 1; k < 7; k++)
        if (!isxdigit((unsigned char)word[k])) return 0;
    unsigned int v = 0;
    if (sscanf(word, "#%x#", &v) != 1) return 0;
    // For "#ff8000#tree" v is 0xff8000, which gives 255, 128, 0, and the name that is left is
    // "tree".
    rgb[0] = (v >> 16) & 255;
    rgb[1] = (v >> 8) & 255;
    rgb[2] = v & 255;
    *name = word + 8;
    return 1;
}

int billboard_word_is_contained(const char* word, const char* source)
{
    uint8_t rgb[3];
    const char* name;
    // The result can be ignored, as name is set with or without a prefix; the colour is thrown
    // away.
    parse_colour_prefix(word, rgb, &name);
    return texture_name_is_contained(name, source);
}

int32_t create_billboard(float x, float height_above_terrain, float z, float size, float aspect,
                         const char* texture_name)
{
    billboard b = {};
    b.colour[0] = b.colour[1] = b.colour[2] = b.colour[3] = 255;
    if (texture_name) {
        // Moves texture_name itself past the prefix, so the load here and the copy kept in the
        // origin both get the bare name. Only three colour bytes are written, so alpha stays 255.
        parse_colour_prefix(texture_name, b.colour, &texture_name);
        b.texture = load_texture(texture_name);
    }
    b.x = x;
    b.z = z;
    b.height_above_terrain = height_above_terrain;
    b.y = height_above_terrain + (race.ground ? terrain_height(race.ground, x, z) : 0.0f);
    b.size = size;
    b.aspect = aspect;
    const int32_t index = append_billboard(b);
    // The name is kept as made, so that a texture that did not load is
    // still saved under its name.
    if (index >= 0) origins()[index].texture_name = copy_name(texture_name);
    return index;
}

int read_billboards(const char* folder)
{
    // Set before the file is opened, so that the mark also stands at the end of the list when
    // there is no file.
    billboard_marks.file_end = billboard_list.count;
    char path[1100];
    snprintf(path, sizeof path, "@%.1000s/billboards", folder);
    vfs_file* stream = vfs_open(path, "rb");
    if (!stream) return 0;
    static const char text[] = "Loading billboards";
    terrain_loading_step(text);
    static char name[1024];
    float x, h, z, size, aspect;
    int got;
    while ((got = vfs_scanf(stream, "[ %f %f %f ] %f %f %1023s ", &x, &h, &z, &size, &aspect, name)) == 6 &&
           !terrain_loading_stopped()) {
        terrain_loading_progress(text);
        if (!std::isfinite(x) || !std::isfinite(h) || !std::isfinite(z) || !std::isfinite(size) ||
            !std::isfinite(aspect)) {
            report_file_problem_once(path + 1, "%s: a billboard whose place or size is no number; ignored", path + 1);
            continue;
        }
        // A name that leads outside the game folders costs the entry its texture but not its place
        // in the list, so the entries after it keep their indexes.
        create_billboard(x, h, z, size, aspect, billboard_word_is_contained(name, path + 1) ? name : nullptr);
    }
    if (got > 0 || skip_white_space(stream) >= 0)
        report_file_problem_once(path + 1,
                                 "%s: a billboard that can't be read; it and the rest of the file are ignored", path + 1);
    terrain_loading_done(text);
    vfs_close(stream);
    billboard_marks.file_end = billboard_list.count;
    return 1;
}

int write_billboards()
{
    char path[track_folder_bytes + 16];
    snprintf(path, sizeof path, "@%s/billboards", track_folder);
    vfs_save save;
    if (!vfs_save_begin(&save, path)) {
        console_print("Can't open 'billboards'\n");
        return 0;
    }
    vfs_file* stream = save.stream;
    for (int32_t i = billboard_marks.script_base < 0 ? 0 : billboard_marks.script_base; i < billboard_list.count; i++) {
        const billboard* b = billboard_at(i);
        const billboard_origin* origin = billboard_origin_at(i);
        if (origin && origin->scripted) continue;
        const char* name = billboard_texture_name(i);
        if (!name) continue;
        // The height above the terrain is written instead of y, because create_billboard works y
        // out again from the ground as it is when the file is read.
        vfs_printf(stream, "[%f %f %f] %f %f ", b->x, b->height_above_terrain, b->z, b->size, b->aspect);
        // White needs no prefix, as it is what create_billboard starts from. Any other colour
        // takes the form that parse_colour_prefix reads back: 255, 128, 0 becomes "#ff8000#".
        // Alpha is not saved.
        if (b->colour[0] == 255 && b->colour[1] == 255 && b->colour[2] == 255)
            vfs_printf(stream, "%s\n", name);
        else
            vfs_printf(stream, "#%02x%02x%02x#%s\n", b->colour[0], b->colour[1], b->colour[2], name);
    }
    if (!vfs_save_commit(&save)) {
        console_print("Can't write 'billboards'\n");
        return 0;
    }
    return 1;
}

void remove_billboard(int32_t index)
{
    if (index < 0 || index >= billboard_list.count) return;
    // The ranges overlap, hence memmove. Removing index 2 of 5 moves two records; removing the
    // last one moves none.
    memmove(billboard_at(index), billboard_at(index + 1), (size_t)(billboard_list.count - index - 1) * sizeof(billboard));
    billboard_list.count--;
    if (index < origin_list.count) {
        checked_free(origins()[index].texture_name);
        memmove(origins() + index, origins() + index + 1, (size_t)(origin_list.count - index - 1) * sizeof(billboard_origin));
        origin_list.count--;
    }
    if (depth_sort_scratch.count >= 2) depth_sort_scratch.count -= 2;
    if (index < billboard_marks.file_end) billboard_marks.file_end--;
}

void drop_scripted_billboards()
{
    // The next free place for a sprite that stays. With A, S, B and only S scripted, B moves from
    // 2 to 1 and kept ends at 2, the new count.
    int32_t kept = 0;
    for (int32_t i = 0; i < billboard_list.count; i++) {
        billboard_origin* origin = billboard_origin_at(i);
        if (origin && origin->scripted) {
            checked_free(origin->texture_name);
            if (i < billboard_marks.file_end) billboard_marks.file_end--;
            continue;
        }
        if (kept != i) {
            *billboard_at(kept) = *billboard_at(i);
            // The name's pointer moves along without being copied, so two entries can hold it
            // until the upper one is overwritten or emptied by the loop below, which must not free
            // it.
            if (kept < origin_list.count) origins()[kept] = origin ? *origin : billboard_origin{};
        }
        kept++;
    }
    // The origins moved down are no longer owned beyond the kept ones.
    for (int32_t i = kept; i < origin_list.count; i++) origins()[i] = {};
    if (origin_list.count > kept) origin_list.count = kept;
    billboard_list.count = kept;
    depth_sort_scratch.count = 2 * kept;
}

void free_billboards()
{
    array_free(&billboard_list);
    array_free(&depth_sort_scratch);
    // Has to come before array_free on the origins, since it walks their entries to free the
    // names.
    cut_origins(0);
    array_free(&origin_list);
    billboard_marks = {};
}

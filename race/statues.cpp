/*
 * Keeps a track's statues in two parallel lists and finds the ones a rider may touch.
 * create_statue puts a record into both lists at the same index, and publish_statues hands the
 * collision list to the bike code through `race`. build_statue_grid then files the statues that
 * have a shape by cell; it must run after statues are created or moved, since create_statue and
 * place_statue_on_terrain leave the grid as it was. In a tic, collide_rider_statues gets nearby
 * indexes from statue_candidates and tests those shapes. Removing statues shifts indexes, so
 * remove_statue and drop_scripted_statues publish and rebuild the grid themselves.
 */
#include "race/statues.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "bike/collision_shape.h"
#include "bike/ground_contacts.h"
#include "bike/object_contacts.h"
#include "bike/rider_slot.h"
#include "core/alloc.h"
#include "core/array.h"
#include "core/console.h"
#include "core/file_problems.h"
#include "core/vfs.h"
#include "core/vfs_scanf.h"
#include "race/start_gate_motion.h"
#include "race/track_folder_files.h"
#include "render/model.h"
#include "render/texture_registry.h"
#include "terrain/height_queries.h"
#include "terrain/terrain.h"
#include "terrain/terrain_inputs.h"

growable_array statue_list;
growable_array statue_art_list;
statue_marks_record statue_marks;
int32_t statue_model_detail = 50;
growable_array statue_grid[STATUE_GRID_SIDE * STATUE_GRID_SIDE];

static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

static void ensure_lists()
{
    // An element size of 0 marks a list that array_init has not set up yet; as globals the lists
    // start zeroed. Later calls leave the contents alone.
    if (statue_list.element_size == 0) array_init(&statue_list, sizeof(statue), 16);
    if (statue_art_list.element_size == 0) array_init(&statue_art_list, sizeof(statue_art), 16);
}

// The bike code reads the list through the shared race record.
static void publish_statues()
{
    // Taken afresh after the list changes, because growing it may move the items.
    race.statues = (statue*)statue_list.items;
    race.statue_count = statue_list.count;
}

static float ground_height(float x, float z)
{
    // Without terrain the base is 0, so the height offset alone becomes the statue's height.
    return race.ground ? terrain_height(race.ground, x, z) : 0.0f;
}

// Needs x and z in the record already, as the height and the orientation are worked out from them.
// It takes the two records rather than an index so that create_statue can place a statue before it
// is in the lists.
static void place(statue* s, const statue_art* art)
{
    s->position[1] = ground_height(s->position[0], s->position[2]) + art->height_offset;
    if (art->heading >= facing_heading)
        memcpy(s->orientation, identity, sizeof identity);
    else
        terrain_aligned_orientation(s->orientation, s->position[0], s->position[2], art->heading);
}

void place_statue_on_terrain(int32_t index)
{
    // This also lets a caller pass on the -1 that create_statue returns on failure: nothing
    // happens.
    if (index < 0 || index >= statue_list.count) return;
    place(statue_at(index), statue_art_at(index));
}

static int ends_with(const char* text, const char* end)
{
    size_t a = strlen(text), b = strlen(end);
    return a >= b && strcmp(text + a - b, end) == 0;
}

// The first of the texture's variants (then the model's) that loads: kind is
// "_norm" or "_spec". A texture name without a separator has none.
static texture_id texture_variant(const char* texture, const char* model_name, const char* kind)
{
    static const char* const kinds[3] = {".seq", ".png", ".ppm"};
    char suffix[64];
    int repeat = ends_with(texture, "-repeat.png") || ends_with(texture, "-repeat.ppm") ||
                 ends_with(texture, "-repeat.seq");
    // For "wall-repeat.png" and "_norm" the cut is at the last '-', and the suffixes tried are
    // "_norm-repeat.seq", "_norm-repeat.png" and "_norm-repeat.ppm". For "wall.png" the cut is at
    // the dot and the first suffix is "_norm.seq".
    const char* cut = strrchr(texture, repeat ? '-' : '.');
    if (!cut) return 0;
    for (const char* k : kinds) {
        snprintf(suffix, sizeof suffix, "%s%s%s", kind, repeat ? "-repeat" : "", k);
        if (texture_id t = load_texture_with_suffix(texture, cut, suffix)) return t;
    }
    // The fallback goes by the model's name and leaves out "-repeat", whatever the texture was
    // called.
    const char* dot = strrchr(model_name, '.');
    if (!dot) return 0;
    for (const char* k : kinds) {
        snprintf(suffix, sizeof suffix, "%s%s", kind, k);
        if (texture_id t = load_texture_with_suffix(model_name, dot, suffix)) return t;
    }
    return 0;
}

// The caller owns the copy. NULL comes back for no name and also when the allocation fails;
// create_statue goes on in both cases.
static char* copy_name(const char* name)
{
    if (!name) return nullptr;
    size_t n = strlen(name) + 1;
    char* copy = (char*)checked_malloc(n);
    if (copy) memcpy(copy, name, n);
    return copy;
}

static void free_names(statue_art* art)
{
    for (char*& name : art->names) {
        checked_free(name);
        name = nullptr;
    }
}

int32_t create_statue(float x, float height_offset, float z, float heading, const char* model_name,
                      const char* texture_name, const char* shape_name)
{
    ensure_lists();
    statue s = {};
    statue_art art = {};
    // Zero means not upright by distance, which is why it is set just for facing headings: 4 gives
    // 16 ft, 3.25 about 9.5 ft.
    s.upright = heading >= facing_heading ? std::exp2(heading) : 0.0f;
    art.height_offset = height_offset;
    art.heading = heading;
    if (model_name) art.shown = get_model(model_name);
    if (model_name && !art.shown)
        report_file_problem_once(model_name, "Warning: missing model %.900s; the statue is not drawn", model_name);
    // Textures are looked up just for a model that loaded; the shape below does not depend on it,
    // so a statue can be solid without being drawn.
    if (art.shown && texture_name) {
        art.diffuse = load_texture(texture_name);
        art.normal_map = texture_variant(texture_name, model_name, "_norm");
        art.specular = texture_variant(texture_name, model_name, "_spec");
    }
    if (shape_name) {
        s.shape = load_shape(shape_name);
        if (!s.shape) report_file_problem_once(shape_name, "Warning: missing shape file %.900s", shape_name);
    }
    s.position[0] = x;
    s.position[2] = z;
    place(&s, &art);
    art.names[0] = copy_name(model_name);
    art.names[1] = copy_name(texture_name);
    art.names[2] = copy_name(shape_name);
    // Until both appends succeed the names and the shape belong to this call, so each failure path
    // frees them here.
    if (!array_append(&statue_art_list, &art)) {
        free_names(&art);
        checked_free(s.shape);
        return -1;
    }
    if (!array_append(&statue_list, &s)) {
        // Takes back the art record just appended, so that the lists keep the same length and an
        // index still means one statue in both.
        statue_art_list.count--;
        free_names(&art);
        checked_free(s.shape);
        return -1;
    }
    publish_statues();
    return statue_list.count - 1;
}

// The grid leaves out an eighth of the terrain at either edge. With an extent of 3200 the cells
// start at 400 and are 300 wide, so 1000 gives (0.3125 - 0.125) x 4/3 x 8 = 2. Coordinates outside
// are clamped to the edge cells, so a statue and a rider out there still share a cell.
int32_t statue_grid_cell(float v)
{
    float extent = race.ground ? race.ground->extent : 0;
    if (!(extent > 0)) return 0;
    double cell = std::floor(((v / extent - 0.125) * 4 / 3) * 8.0);
    // Written as a negated test so that a NaN also ends in cell 0; the cast below then sees
    // nothing but values in range.
    if (!(cell > 0)) return 0;
    return cell > STATUE_GRID_SIDE - 1 ? STATUE_GRID_SIDE - 1 : (int32_t)cell;
}

void build_statue_grid()
{
    for (growable_array& cell : statue_grid) {
        if (cell.element_size == 0) array_init(&cell, sizeof(int32_t), 16);
        cell.count = 0;
    }
    // Going up through the indexes leaves each cell's list ascending, which merge_into relies on.
    for (int32_t i = 0; i < statue_list.count; i++) {
        const statue* s = statue_at(i);
        if (!s->shape) continue;
        float r = shape_radius(s->shape);
        // A statue goes into every cell its radius reaches. With an extent of 3200, x = 990 and a
        // radius of 20, the span 970 to 1010 covers columns 1 and 2.
        int32_t x0 = statue_grid_cell(s->position[0] - r), x1 = statue_grid_cell(s->position[0] + r);
        int32_t z0 = statue_grid_cell(s->position[2] - r), z1 = statue_grid_cell(s->position[2] + r);
        for (int32_t cz = z0; cz <= z1; cz++)
            for (int32_t cx = x0; cx <= x1; cx++) array_append(&statue_grid[cz * STATUE_GRID_SIDE + cx], &i);
    }
}

// Two scratch lists used in turn: the running result merged with one cell
// goes into the other.
static growable_array merge_scratch[2];

// Writes the union of two ascending lists, ascending and without duplicates: {1, 4} and {4, 7}
// give {1, 4, 7}. `out` must be neither input, because its count is cleared before they are read.
static void merge_into(growable_array* out, const growable_array* a, const growable_array* b)
{
    out->count = 0;
    const int32_t* pa = array_items<int32_t>(a);
    const int32_t* pb = array_items<int32_t>(b);
    int32_t i = 0, j = 0;
    while (i < a->count || j < b->count) {
        int32_t next;
        if (j >= b->count || (i < a->count && pa[i] < pb[j]))
            next = pa[i++];
        else if (i >= a->count || pb[j] < pa[i])
            next = pb[j++];
        else
            next = pa[i++], j++;
        array_append(out, &next);
    }
}

const growable_array* statue_candidates(float x, float z)
{
    static const growable_array empty = {};
    // Before the first build the cells have no storage, so there is nothing near.
    if (statue_grid[0].element_size == 0) return &empty;
    int32_t x0 = statue_grid_cell(x - 6), x1 = statue_grid_cell(x + 6);
    int32_t z0 = statue_grid_cell(z - 6), z1 = statue_grid_cell(z + 6);
    // Within a single cell the cell's own list is handed out without a copy; callers must not
    // change it, and a grid rebuild rewrites it.
    if (x0 == x1 && z0 == z1) return &statue_grid[z0 * STATUE_GRID_SIDE + x0];
    for (growable_array& scratch : merge_scratch) {
        if (scratch.element_size == 0) array_init(&scratch, sizeof(int32_t), 16);
        scratch.count = 0;
    }
    // `current` names the scratch list with the result so far, empty at first. Each merge writes
    // to the other list and flips it, so after the loop it names the complete result.
    int current = 0;
    for (int32_t cz = z0; cz <= z1; cz++) {
        for (int32_t cx = x0; cx <= x1; cx++) {
            merge_into(&merge_scratch[1 - current], &merge_scratch[current], &statue_grid[cz * STATUE_GRID_SIDE + cx]);
            current = 1 - current;
        }
    }
    return &merge_scratch[current];
}

void collide_rider_statues(rider_slot* slot)
{
    // The ground contacts are made here too, whether or not a statue is near.
    rider_ground_contacts(slot);
    const dReal* p = dBodyGetPosition(slot->bodies[BODY_FRAME]);
    const growable_array* list = statue_candidates((float)p[0], (float)p[2]);
    const int32_t* indexes = array_items<int32_t>(list);
    rider_bounds bounds;
    // Left unset when the list is empty; the loop that reads it does not run then.
    if (list->count > 0) rider_bounds_of(slot, &bounds);
    for (int32_t k = 0; k < list->count; k++) {
        int32_t i = indexes[k];
        // The grid holds plain indexes, so one left from before the list got shorter is passed
        // over.
        if (i < 0 || i >= statue_list.count) continue;
        statue* s = statue_at(i);
        // The bounds test comes first to spare the full contact test for statues the rider is
        // clear of.
        if (!s->shape || rider_bounds_apart_from_shape(&bounds, s->shape, s->position)) continue;
        const float* rotation = s->upright != 0 ? identity : s->orientation;
        if (rider_contacts_vs_shape(slot, s->shape, nullptr, s->position, rotation)) s->contact_tic = race.current_tic;
    }
}

// "null", and a name that would lead outside the game folders, name nothing.
static const char* null_word(const char* word, const char* path)
{
    return strcmp(word, "null") == 0 || !file_name_is_contained(word, path) ? nullptr : word;
}

int read_statues(const char* folder)
{
    char path[1100];
    snprintf(path, sizeof path, "@%.1000s/statues", folder);
    vfs_file* stream = vfs_open(path, "rb");
    // Set before the open check, so that a track without the file has no statues counted as the
    // file's beyond those already in the list.
    statue_marks.file_end = statue_list.count;
    if (!stream) return 0;
    static const char text[] = "Loading statues";
    terrain_loading_step(text);
    static char names[3][1024];
    float x, y, z, heading;
    int got;
    // A full record is seven values; the widths of 1023 leave room for the terminator in the name
    // buffers.
    while ((got = vfs_scanf(stream, "[ %f %f %f ] %f %1023s %1023s %1023s ", &x, &y, &z, &heading, names[0],
                            names[1], names[2])) == 7 &&
           !terrain_loading_stopped()) {
        terrain_loading_progress(text);
        // A statue that is nowhere would have no place in the statue grid.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(heading)) {
            // `path + 1` leaves out the leading "@".
            report_file_problem_once(path + 1, "%s: a statue whose place is no number (%g %g %g %g); ignored",
                                     path + 1, x, y, z, heading);
            continue;
        }
        // The second number in the file is passed as the offset above the terrain, not as an
        // absolute height.
        create_statue(x, y, z, heading, null_word(names[0], path + 1), null_word(names[1], path + 1),
                      null_word(names[2], path + 1));
    }
    if (got > 0 || skip_white_space(stream) >= 0)
        report_file_problem_once(path + 1, "%s: a statue that can't be read; it and the rest of the file are ignored",
                                 path + 1);
    terrain_loading_done(text);
    vfs_close(stream);
    statue_marks.file_end = statue_list.count;
    return 1;
}

// The pose buffers belong to the track script that set them.
static void free_statue_shape(statue* s)
{
    checked_free(s->shape);
    s->shape = nullptr;
}

void free_statue_pose(statue_art* art)
{
    checked_free(art->rest_centres);
    checked_free(art->bone_centres);
    checked_free(art->bone_rotations);
    art->rest_centres = art->bone_centres = art->bone_rotations = nullptr;
    art->bone_count = 0;
}

// Frees what the statue owns before the memmove overwrites its records. With five statues,
// removing index 1 moves three records down in both lists, so indexes above the removed one that a
// caller holds are then one too high.
void remove_statue(int32_t index)
{
    if (index < 0 || index >= statue_list.count) return;
    free_statue_shape(statue_at(index));
    free_statue_pose(statue_art_at(index));
    free_names(statue_art_at(index));
    const int32_t after = statue_list.count - index - 1;
    memmove(statue_at(index), statue_at(index + 1), (size_t)after * sizeof(statue));
    memmove(statue_art_at(index), statue_art_at(index + 1), (size_t)after * sizeof(statue_art));
    statue_list.count--;
    statue_art_list.count--;
    if (index < statue_marks.file_end) statue_marks.file_end--;
    publish_statues();
    // The cells hold indexes that have just shifted, so the grid can't be kept.
    build_statue_grid();
}

void drop_scripted_statues()
{
    // The place the next kept statue goes to. It is at most i, so a copy can't overwrite a record
    // not yet looked at: with 1 and 3 scripted out of five, 2 moves to 1 and 4 to 2.
    int32_t kept = 0;
    for (int32_t i = 0; i < statue_list.count; i++) {
        if (statue_art_at(i)->scripted) {
            free_statue_shape(statue_at(i));
            free_statue_pose(statue_art_at(i));
            free_names(statue_art_at(i));
            if (i < statue_marks.file_end) statue_marks.file_end--;
            continue;
        }
        // The plain copy passes on the owned pointers; the stale records left at the end fall
        // outside the new count and are not freed.
        if (kept != i) {
            *statue_at(kept) = *statue_at(i);
            *statue_art_at(kept) = *statue_art_at(i);
        }
        kept++;
    }
    statue_list.count = kept;
    statue_art_list.count = kept;
    publish_statues();
    build_statue_grid();
}

void free_statues()
{
    // What the records point to has to go first, as the pointers are lost with the lists.
    for (int32_t i = 0; i < statue_list.count; i++) {
        free_statue_shape(statue_at(i));
        free_statue_pose(statue_art_at(i));
        free_names(statue_art_at(i));
    }
    array_free(&statue_list);
    array_free(&statue_art_list);
    for (growable_array& cell : statue_grid) array_free(&cell);
    for (growable_array& scratch : merge_scratch) array_free(&scratch);
    statue_marks = {};
    publish_statues();
}

// The billboard list: camera-facing sprites. It holds the 2000 dirt
// particles' billboards, the flaggers', the track's "billboards" file's
// (from `billboard_marks.script_base` on), then those the track script and the
// editor add. The scene drawing draws them and writes their depth keys.
// Beside the list, index for index, each billboard's origin: the texture
// name it was made with and whether the track script made it, which the
// 36-byte record has no room for and which saving needs.
#pragma once
#include <cstdint>

#include "platform/growable_array.h"
#include "render/gl_init.h"

struct billboard {
    float x, y, z; // y: the sprite's bottom edge
    float size; // height, feet
    float height_above_terrain;
    float aspect; // width / height
    int32_t depth_key;
    texture_id texture; // 0: not drawn
    uint8_t colour[4]; // r, g, b, a; alpha 0: not drawn
};
static_assert(sizeof(billboard) == 36);

extern growable_array billboard_list;
// The scene drawing's sort buffers: two zeroed int32_t per billboard.
extern growable_array depth_sort_scratch;
// Where the "billboards" file's billboards are in the list.
struct billboard_marks_record {
    // The first: the billboard script base, which script indexes count
    // from (the track load sets it to the count before the file is read).
    int32_t script_base;
    // One past the last (the reader sets it; removals before it move it).
    int32_t file_end;
};
extern billboard_marks_record billboard_marks;

inline billboard* billboard_at(int32_t index)
{
    return (billboard*)billboard_list.items + index;
}

struct billboard_origin {
    // The texture name as made (colour prefix split off), an owned copy kept
    // also when the texture failed to load; NULL: made without a name.
    char* texture_name;
    // Set for a billboard the track script made: the script makes it again
    // at every load, so it is never saved.
    int32_t scripted;
};
// The origin of a billboard; NULL for an index outside the list.
billboard_origin* billboard_origin_at(int32_t index);
// The name saving writes for a billboard: the name it was made with, else
// its texture's registered name; NULL for none.
const char* billboard_texture_name(int32_t index);

// Empties the list, its origins and its sort buffers (their storage is set
// up on first use) and puts both marks at 0.
void clear_billboards();
// Appends a copy with its two sort entries and an origin without a name;
// the index of the new billboard, or -1 when the lists could not grow.
int32_t append_billboard(const billboard& b);

// Splits a "#rrggbb#" colour prefix off a texture word: 1 with the colour
// and the name after it, 0 (the whole word is the name) without one.
int parse_colour_prefix(const char* word, uint8_t rgb[3], const char** name);
// 1 when the texture word read from `source` (its colour prefix aside) is a
// game name that stays inside the game folders (file_name_is_contained).
int billboard_word_is_contained(const char* word, const char* source);
// A white (or prefix-coloured) billboard of the named texture (NULL: none)
// standing on the terrain at (x, z) raised by height_above_terrain, the name
// kept in its origin; its index, or -1 when the list could not grow.
int32_t create_billboard(float x, float height_above_terrain, float z, float size, float aspect,
                         const char* texture_name);

// Reads "@" + folder + "/billboards"; 0 when it does not open.
int read_billboards(const char* folder);
// Writes "@" + track_folder + "/billboards" from billboard_marks.script_base on,
// leaving out the script's billboards and those without a name; 0 when it
// cannot be created.
int write_billboards();
// Removes one billboard with its origin (later ones move down, the file's
// end with them) and its two sort entries.
void remove_billboard(int32_t index);
// Drops the billboards a track script made, with their origins and sort
// entries (the script makes them again when it is loaded), and keeps every
// other one in its order.
void drop_scripted_billboards();
// Frees the list, the origins and the sort buffers; both marks back to 0.
void free_billboards();

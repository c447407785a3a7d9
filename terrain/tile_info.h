// Tile kinds: how each kind of ground behaves and looks. A track lists its
// kinds in "tileinfo", one keyword per line, each kind closed by an "addtile"
// line; older tracks have "texturelist", one kind per line. The kinds are
// numbered in the order they are added and the tile map refers to them.
#pragma once
#include "terrain/terrain.h"

// One kind while it is collected from the file.
struct tile_info {
    char name[tile_name_bytes];
    int32_t friction_count;
    int32_t rolling_count;
    int32_t roost_count;
    int32_t treadmark_count;
    int32_t slip_function;
    float friction[tile_curve_points];
    float friction_speed[tile_curve_points];
    float rolling[tile_curve_points][2];
    float rolling_speed[tile_curve_points];
    char texture_name[tile_texture_name_bytes];
    erosion_params erosion;
    roost_type roost[tile_roost_types];
    treadmark_type treadmarks[tile_treadmark_types];
};

// Every default of a kind. The treadmark names the instance owns are the
// caller's to free first (release_working_treadmark_names).
void reset_tile_info(tile_info* info);
void release_working_treadmark_names(tile_info* info);

// The default erosion parameters, with the single limit (0, 1, 1).
erosion_params default_erosion_params();

// Reads "tileinfo" or "texturelist" text into the terrain's kind tables.
struct tile_kind_reader {
    terrain* target;
    tile_info working;
    char* texture_names[max_tile_kinds]; // one copy per kind, NULL for none, for the atlas
    int32_t count;                       // kinds added
    int32_t full;                        // 256 kinds added: nothing more is read
};

void tile_reader_begin(tile_kind_reader* reader, terrain* target);
// The file being read, named at the head of every warning; NULL for none.
extern const char* tile_info_file;
// One "tileinfo" line (at most 1023 characters).
void tile_reader_tileinfo_line(tile_kind_reader* reader, const char* line);
// One "texturelist" line.
void tile_reader_texturelist_line(tile_kind_reader* reader, const char* line);
// Drops a kind left without its "addtile" and stores the kind count.
void tile_reader_end(tile_kind_reader* reader);
// Frees the collected texture names.
void tile_reader_free_names(tile_kind_reader* reader);

// Splits a writable text in place into tokens separated by space, form feed,
// line feed, carriage return, tab or backspace; a double quote starts a part
// copied whole up to the next one, the quotes dropped. The tokens are left one
// after the other at the start of the text, each ended by a NUL. Returns their
// number.
int split_tokens(char* text);

// 1, with the cursor moved past the prefix, when the text there starts with it.
int skip_prefix(const char** cursor, const char* prefix);

// A new text (checked allocator; the caller frees it) of text without its
// ending, followed by the new ending; NULL when text does not end with ending.
char* replace_suffix(const char* text, const char* ending, const char* new_ending);

// Frees the treadmark names the kinds' tables own (types in use still holding
// a name rather than atlas corners).
void release_treadmark_names(terrain* t);

// Texture variants of the rider's appearance: for each of Riding Gear,
// Helmet, Bike Graphics and Wheel Graphics, the '@' texture names found in
// the file index under the choice's prefix and the labels the choice shows.
// Entry 0 is "default": no texture name, the model's own texture.
#pragma once
#include "platform/growable_array.h"

struct menu_choice;

struct variant_list {
    growable_array names;  // const char*, interned; entry 0 NULL
    growable_array labels; // const char*, interned; entry 0 "default"
};

enum { variant_riding_gear, variant_helmet, variant_bike_graphics, variant_wheel_graphics, variant_lists };
extern variant_list appearance_variants[variant_lists];

// The graphics prefix of every bike beside the bike's name. The list runs by
// class and year, not in bike table order, so a bike's prefix is found by
// its name.
extern const char* const bike_graphics_prefix[80];
extern const char* const bike_graphics_bike_names[80];
// The graphics prefix of the named bike; NULL for a name the list lacks.
const char* bike_graphics_prefix_of(const char* bike_name);

// Rebuilds the list from the file index names (NULL-ended): every ".png" or
// ".png.scram" file whose base name starts with the prefix, except normal and
// specular maps.
void build_variant_list(variant_list* list, const char* const* index_names, const char* prefix);
// Points the choice at the list's labels (the index stays inside it).
void attach_variant_list(menu_choice* choice, const variant_list* list);
// The texture name the choice selects in its list: NULL for "default" or an
// index outside the list.
const char* variant_texture_name(const variant_list* list, int index);
void free_variant_list(variant_list* list);

// At start-up, once the file index exists and the configuration has been
// read: builds the four lists (Bike Graphics for the chosen bike, its
// selection back to "default"), points the appearance choices at them and
// selects in each the texture the configuration named.
void build_appearance_variant_lists();
// Rebuilds the Bike Graphics list for the bike the Bike choice names and
// points its choice at it (the index stays inside the new list).
void rebuild_bike_graphics_list();
// At shutdown: frees the four lists; the choices are left without options.
void free_appearance_variant_lists();

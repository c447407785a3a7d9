// The track's light: the sun, ambient light, near and far planes (the record
// `lighting` that the terrain draws with), the sky box and its environment
// map, the fog and the lens flares, all read from the track's "lighting"
// file. The scene, model and terrain drawing read them every frame.
#pragma once
#include <cstdint>

#include "platform/growable_array.h"
#include "render/gl_init.h"
#include "terrain/terrain_inputs.h"

enum { FLARE_ELEMENTS = 8 };

struct lens_flare {
    float position[3]; // a point, or the direction toward it when `direction` is 1
    float screen[2]; // the projected position, written by the scene drawing
    float factors[FLARE_ELEMENTS][2]; // (a, b): the element's centre is (X b + Y a, Y b - X a)
    float colours[FLARE_ELEMENTS][3];
    float half_sizes[FLARE_ELEMENTS];
    texture_id textures[FLARE_ELEMENTS];
    int32_t element_count;
    int32_t direction;
    float visibility; // written by the scene drawing
};
static_assert(sizeof(lens_flare) == 256);

// What the track's light file adds to the `lighting` record: the sky, the
// fog and the lens flares.
struct track_sky_record {
    // Sky box faces (north, east, south, west, up) and the statues'
    // reflection map; 0 for none.
    texture_id sky_n, sky_e, sky_s, sky_w, sky_u, sky_env;
    // 0: no fog. The colour survives a read without a fog line.
    float fog_density;
    float fog_colour[3];
    // lens_flare records; made afresh by every read, freed by free_lighting.
    growable_array flare_list;
};
extern track_sky_record track_sky;

// The program-start state: the record's defaults, no skies, no fog, white
// fog colour, no flares.
void reset_lighting();
// Reads "@" + folder + "/lighting". Without the file everything keeps the
// defaults and the shader programs' fog is left alone.
void read_lighting(const char* folder);
// Frees the flare list (at track free).
void free_lighting();

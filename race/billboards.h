// The billboard list: camera-facing sprites, the first 2000 of which are the
// dirt particles' (the track load makes them). The scene drawing draws them
// and writes their depth keys.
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

inline billboard* billboard_at(int32_t index)
{
    return (billboard*)billboard_list.items + index;
}

// Empties the list (its storage is set up on first use).
void clear_billboards();
// Appends a copy; the index of the new billboard, or of the last one when
// the list could not grow.
int32_t append_billboard(const billboard& b);

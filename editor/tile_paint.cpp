// Tile painting along the brush segment, and the tile-map texture upload.
#include "editor/tile_paint.h"

#include <cmath>

#include "editor/brush_stroke.h"
#include "editor/editor_panel.h"
#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "terrain/ground_pyramid.h"
#include "terrain/terrain.h"
#include "terrain/tile_map.h"

namespace {

const int32_t tics_per_paint = 32;

int32_t clamp_index(double v, int32_t last)
{
    if (!(v >= 0.0))
        return 0;
    if (v > (double)last)
        return last;
    return (int32_t)v;
}

// The distance from q to the segment a-b, as the height brushes measure it.
float segment_distance(float qx, float qz, float ax, float az, float bx, float bz)
{
    const float wx = bx - ax, wz = bz - az, ww = wx * wx + wz * wz;
    const float along = (qx - ax) * wx + (qz - az) * wz;
    if (along >= ww)
        return std::hypot(qx - bx, qz - bz);
    if (along <= 0.0f)
        return std::hypot(qx - ax, qz - az);
    return std::fabs((qx - ax) * wz - (qz - az) * wx) / std::sqrt(ww);
}

// The tiles tx0..tx1, tz0..tz1 (inclusive) from the map into its texture.
void upload_tiles(const terrain* t, int32_t tx0, int32_t tz0, int32_t tx1, int32_t tz1)
{
    if (!t->tile_map_texture || tx1 < tx0 || tz1 < tz0)
        return;
    const int32_t side = tile_map_side(t);
    qzglBindTexture(GL_TEXTURE_2D, t->tile_map_texture);
    qzglPixelStorei(GL_UNPACK_ROW_LENGTH, side);
    qzglTexSubImage2D(GL_TEXTURE_2D, 0, tx0, tz0, tx1 - tx0 + 1, tz1 - tz0 + 1, GL_RED, GL_UNSIGNED_BYTE,
                      t->tile_map + (int64_t)tz0 * side + tx0);
    qzglPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    qzglBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace

void paint_tiles(float x0, float z0, float x1, float z1, float radius, int kind)
{
    terrain* t = editor.ground;
    if (!t || !t->tile_map)
        return;
    // The bounds may reach the last element, N - 1, so that the last tile
    // column and row (centres at N - 2) can be painted too.
    const int32_t last = t->n - 1;
    const double spacing = t->spacing;
    const int32_t c0 = clamp_index(std::floor((std::fmin(x0, x1) - radius) / spacing), last);
    const int32_t c1 = clamp_index(std::ceil((std::fmax(x0, x1) + radius) / spacing), last);
    const int32_t r0 = clamp_index(std::floor((std::fmin(z0, z1) - radius) / spacing), last);
    const int32_t r1 = clamp_index(std::ceil((std::fmax(z0, z1) + radius) / spacing), last);
    const int32_t side = tile_map_side(t);
    const uint8_t value = (uint8_t)(kind < 0 ? 0 : kind > 255 ? 255 : kind);
    // Tiles whose centre element (2 tx + 1, 2 tz + 1) lies in the rectangle,
    // short of its right and bottom bounds.
    for (int32_t tz = r0 / 2; 2 * tz + 1 < r1; tz++) {
        for (int32_t tx = c0 / 2; 2 * tx + 1 < c1; tx++) {
            const float cx = (float)(2 * tx + 1) * t->spacing, cz = (float)(2 * tz + 1) * t->spacing;
            if (!(segment_distance(cx, cz, x0, z0, x1, z1) <= radius))
                continue;
            if (t->edit_lock)
                continue;
            t->tile_map[tz * side + tx] = value;
            t->unsaved_changes = 7;
        }
    }
    terrain_mark_pyramid_dirty(t, c0, r0, c1, r1);
    auto tile_of = [side](int32_t element) { return element / 2 < side ? element / 2 : side - 1; };
    upload_tiles(t, tile_of(c0), tile_of(r0), tile_of(c1), tile_of(r1));
}

void tilemap_held()
{
    if (editor.held_tics % tics_per_paint == 0) {
        float px, pz;
        cursor_point(&px, &pz);
        float sx = px, sz = pz;
        if (editor.last_point[0] >= 0.0f) {
            sx = editor.last_point[0];
            sz = editor.last_point[1];
        }
        editor.last_point[0] = px;
        editor.last_point[1] = pz;
        paint_tiles(sx, sz, px, pz, brush_outer_radius(), (int)tile_slider.value);
    }
    editor.held_tics++;
}

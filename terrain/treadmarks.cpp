/*
 * Packs a track's treadmark images into three atlases and lays marks as decals behind moving
 * wheels. Loading turns the image names in the kind tables into texture corners. emit_treadmark
 * relies on that, since it copies a type's corners and the three atlas handles into the decal it
 * appends. clear_treadmarks later recognises the marks by the same colour atlas handle. The
 * terrain's count of marks made links the two: emitting raises it and checks it against the limit,
 * clearing sets it back to 0.
 */
#include "terrain/treadmarks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/alloc.h"
#include "core/console.h"
#include "platform/log.h"
#include "render/atlas.h"
#include "render/image_pyramid.h"
#include "render/image_readers.h"
#include "render/texture_upload.h"
#include "terrain/decals.h"
#include "terrain/ground_pyramid.h"
#include "terrain/terrain_inputs.h"
#include "terrain/tile_info.h"

namespace {

const uint8_t colour_fill[4] = {0, 0, 0, 0};
// The usual encoding of a normal pointing straight out of the surface. Alpha 0 marks the texels as
// uncovered.
const uint8_t normal_fill[4] = {128, 128, 255, 0};
const uint8_t specular_fill[4] = {0, 0, 0, 0};

// The image as RGBA pixels (checked allocator; level 0 first), or NULL.
uint8_t* load_treadmark_image(const char* name, int32_t* width, int32_t* height)
{
    uint8_t* pixels = nullptr;
    if (!load_image_rgba(name, &pixels, width, height)) return nullptr;
    return pixels;
}

// Places the rectangles and gives the atlas size: 1, or 0 when they cannot be placed.
int pack_treadmark_rectangles(treadmark_rect* rects, int32_t count, int32_t* atlas_width, int32_t* atlas_height)
{
    atlas_extent* sizes = (atlas_extent*)xmalloc(sizeof(atlas_extent) * count);
    atlas_point* positions = (atlas_point*)xmalloc(sizeof(atlas_point) * count);
    for (int32_t k = 0; k < count; k++) sizes[k] = atlas_extent{rects[k].width, rects[k].height};
    atlas_extent atlas = {1, 1};
    int packed = pack_atlas(sizes, positions, &atlas, count);
    // When packing fails, the rectangles and the caller's atlas size stay as they were.
    if (packed) {
        for (int32_t k = 0; k < count; k++) rects[k].x = positions[k].x, rects[k].y = positions[k].y;
        *atlas_width = atlas.width;
        *atlas_height = atlas.height;
    }
    checked_free(sizes);
    checked_free(positions);
    return packed;
}

// One atlas texture: the images copied onto the fill, alpha-weighted mips, a plain upload.
texture_id upload_treadmark_atlas(const treadmark_rect* rects, int32_t count, int32_t width, int32_t height,
                                  uint8_t* const* images, const uint8_t* fill)
{
    uint8_t* pixels = allocate_image_pyramid(width, height, 4);
    // The fill goes in first because the packed rectangles need not cover the whole atlas; the
    // images then overwrite their own parts.
    for (size_t p = 0; p < (size_t)width * height; p++) memcpy(pixels + 4 * p, fill, 4);
    atlas_extent* sizes = (atlas_extent*)xmalloc(sizeof(atlas_extent) * count);
    atlas_point* positions = (atlas_point*)xmalloc(sizeof(atlas_point) * count);
    for (int32_t k = 0; k < count; k++) {
        sizes[k] = atlas_extent{rects[k].width, rects[k].height};
        positions[k] = atlas_point{rects[k].x, rects[k].y};
    }
    blit_atlas(sizes, positions, atlas_extent{width, height}, count, pixels, images);
    build_rgba_mips(pixels, width, height);
    texture_id id = upload_texture_plain(pixels, width, height, 4);
    checked_free(sizes);
    checked_free(positions);
    checked_free(pixels);
    return id;
}

// The sign of the threshold picks the direction of the test. A threshold of 3 passes values from 3
// up, while -3 passes values below 3.
bool passes(float value, float threshold)
{
    return threshold >= 0.0f ? value >= threshold : value < -threshold;
}

// A column or row of the tile map: v * 0.5 / spacing truncated, 0 when
// negative, at most the last tile.
int32_t tile_coordinate(float v, float spacing, int32_t side)
{
    float u = v * 0.5f / spacing;
    // Written as a negated test so that NaN also ends at tile 0 and never reaches the integer
    // conversion. With spacing 1, v = 5 gives u = 2.5 and so tile 2.
    if (!(u > 0.0f)) return 0;
    if (u >= (float)(side - 1)) return side - 1;
    return (int32_t)u;
}

// The companion name of an image (".png" replaced by "_tnorm.png" and so on),
// or NULL without a '.'.
char* companion_name(const char* name, const char* ending)
{
    const char* dot = strrchr(name, '.');
    // The text from the last dot is itself the ending to replace, so it is sure to match:
    // "a.b.png" becomes "a.b_tnorm.png". The caller frees the result.
    return dot ? replace_suffix(name, dot, ending) : nullptr;
}

uint8_t* load_companion(const char* name, const char* ending, int32_t* w, int32_t* h)
{
    char* other = companion_name(name, ending);
    if (!other) return nullptr;
    uint8_t* image = load_treadmark_image(other, w, h);
    checked_free(other);
    return image;
}

void report(const char* name, const char* what, const uint8_t* image)
{
    if (render_options.verbose) log_printf("treadmark %s %s %s\n", name, what, image ? "found" : "not found");
}

// What one distinct image name brings: its three images at the rectangle's size.
struct treadmark_images {
    uint8_t* image[3];   // colour, normal, specular
    int32_t width[3], height[3];
    treadmark_rect rect;
};

} // namespace

int32_t power_of_two_at_least(int32_t side)
{
    // The bound at 2^30 keeps the shift from overflowing, so larger sides also give 2^30. A side
    // of 5 gives 8, and a side of 8 stays 8.
    int32_t p = 1;
    while (p < side && p < (1 << 30)) p <<= 1;
    return p;
}

// Takes over the image passed in: unless the size already fits, the old pixels are freed and the
// pointer is replaced. Each new pixel centre is mapped back into the source and the four pixels
// around it are blended, first along x and then along y.
void resize_rgba_bilinear(uint8_t** image, int32_t width, int32_t height, int32_t new_width, int32_t new_height)
{
    if (*image && width == new_width && height == new_height) return;
    const size_t bytes = (size_t)new_width * (size_t)new_height * 4;
    uint8_t* out = (uint8_t*)xmalloc((uint32_t)bytes);
    if (!*image) {
        memset(out, 0, bytes);
        *image = out;
        return;
    }
    const uint8_t* src = *image;
    const double ratio_x = (double)(float)width / (double)(float)new_width;
    const double ratio_y = (double)(float)height / (double)(float)new_height;
    auto clamp_index = [](double v, int32_t last) { return v < 0 ? 0 : v > last ? last : (int32_t)v; };
    for (int32_t i = 0; i < new_height; i++) {
        // The half-pixel shifts line up pixel centres rather than corners. Going from 2 to 4 rows,
        // row 0 maps to -0.25, whose two neighbours -1 and 0 both clamp to row 0, so the edge is
        // repeated. Row 1 maps to 0.25, three parts row 0 and one part row 1.
        const double sy = (i + 0.5) * ratio_y - 0.5;
        const double fy0 = std::floor(sy), fy = sy - fy0;
        const int32_t y0 = clamp_index(fy0, height - 1), y1 = clamp_index(fy0 + 1, height - 1);
        for (int32_t j = 0; j < new_width; j++) {
            const double sx = (j + 0.5) * ratio_x - 0.5;
            const double fx0 = std::floor(sx), fx = sx - fx0;
            const int32_t x0 = clamp_index(fx0, width - 1), x1 = clamp_index(fx0 + 1, width - 1);
            const uint8_t* p00 = src + ((size_t)y0 * width + x0) * 4;
            const uint8_t* p10 = src + ((size_t)y0 * width + x1) * 4;
            const uint8_t* p01 = src + ((size_t)y1 * width + x0) * 4;
            const uint8_t* p11 = src + ((size_t)y1 * width + x1) * 4;
            uint8_t* q = out + ((size_t)i * new_width + j) * 4;
            for (int c = 0; c < 4; c++) {
                // The added 0.5 makes the truncation on the next line round to the nearest value.
                double v = (p00[c] * (1 - fx) + p10[c] * fx) * (1 - fy) + (p01[c] * (1 - fx) + p11[c] * fx) * fy + 0.5;
                q[c] = (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : (int)v);
            }
        }
    }
    checked_free(*image);
    *image = out;
}

void treadmark_corners(const treadmark_rect& r, int32_t atlas_width, int32_t atlas_height, float* corners)
{
    const float X = (float)r.x, Y = (float)r.y, w = (float)r.width, h = (float)r.height;
    // A turned image takes h texels across and w down. A 64 x 16 image at (0, 0) covers 16 x 64 in
    // the atlas, and its corners start at (16, 0) and go on to (16, 64), (0, 64) and (0, 0).
    // Squares are not turned.
    if (h < w) {
        const float c[8] = {X + h, Y, X + h, Y + w, X, Y + w, X, Y};
        memcpy(corners, c, sizeof c);
    } else {
        const float c[8] = {X, Y, X + w, Y, X + w, Y + h, X, Y + h};
        memcpy(corners, c, sizeof c);
    }
    for (int k = 0; k < 8; k += 2) {
        corners[k] /= (float)atlas_width;
        corners[k + 1] /= (float)atlas_height;
    }
}

void load_treadmark_textures(terrain* t)
{
    // The distinct names of the types in use, sorted.
    const char** names = (const char**)xmalloc(sizeof(char*) * max_tile_kinds * tile_treadmark_types);
    int32_t count = 0;
    for (int32_t k = 0; k < t->tile_kind_count; k++) {
        for (const treadmark_type& mark : t->tiles.treadmarks[k]) {
            // The first type not in use ends a kind's list.
            if (!mark.in_use) break;
            if (mark.texture_name) names[count++] = mark.texture_name;
        }
    }
    // Only pointers are sorted. The texts still belong to the kind tables, so they must stay alive
    // until every lookup by name is done.
    auto before = [](const char* a, const char* b) { return strcmp(a, b) < 0; };
    std::sort(names, names + count, before);
    count = (int32_t)(std::unique(names, names + count, [](const char* a, const char* b) { return !strcmp(a, b); }) -
                      names);
    if (count > treadmark_image_limit) {
        char text[128];
        snprintf(text, sizeof text, "Warning: %d treadmark images, only the first %d are used\n", count,
                 treadmark_image_limit);
        console_print(text);
        // The cut follows the sorted order. Types naming an image past it find no slot later and
        // get zero corners.
        count = treadmark_image_limit;
    }

    // Each name's images and rectangle; the names whose rectangle is empty are dropped.
    treadmark_images* kept = (treadmark_images*)xmalloc(sizeof(treadmark_images) * (count ? count : 1));
    const char** kept_names = (const char**)xmalloc(sizeof(char*) * (count ? count : 1));
    int32_t kept_count = 0;
    for (int32_t n = 0; n < count; n++) {
        treadmark_images im = {};
        im.image[0] = load_treadmark_image(names[n], &im.width[0], &im.height[0]);
        im.image[1] = load_companion(names[n], "_tnorm.png", &im.width[1], &im.height[1]);
        im.image[2] = load_companion(names[n], "_tspec.png", &im.width[2], &im.height[2]);
        report(names[n], "colors", im.image[0]);
        report(names[n], "normals", im.image[1]);
        report(names[n], "specs", im.image[2]);
        int32_t w = 0, h = 0;
        for (int c = 0; c < 3; c++) {
            if (!im.image[c]) continue;
            w = std::max(w, im.width[c]);
            h = std::max(h, im.height[c]);
        }
        // Happens when none of the three images loaded. One image is enough to keep the name, even
        // if the colour image is the missing one.
        if (w <= 0 || h <= 0) {
            for (uint8_t* image : im.image) checked_free(image);
            continue;
        }
        // The packer aligns blocks to their own sides, which must be powers of two.
        im.rect = treadmark_rect{power_of_two_at_least(w), power_of_two_at_least(h), 0, 0};
        kept_names[kept_count] = names[n];
        kept[kept_count++] = im;
    }

    // Which kept image each type uses, found before the names are freed.
    int16_t* slot = (int16_t*)xmalloc(sizeof(int16_t) * max_tile_kinds * tile_treadmark_types);
    for (int32_t k = 0; k < t->tile_kind_count; k++) {
        for (int32_t j = 0; j < tile_treadmark_types; j++) {
            const treadmark_type& mark = t->tiles.treadmarks[k][j];
            int16_t& s = slot[k * tile_treadmark_types + j];
            s = -1;
            if (!mark.in_use || !mark.texture_name) continue;
            // The binary search works because dropping names kept the rest in sorted order; it
            // must use the same comparison as the sort.
            const char** found = std::lower_bound(kept_names, kept_names + kept_count, mark.texture_name, before);
            if (found != kept_names + kept_count && !strcmp(*found, mark.texture_name))
                s = (int16_t)(found - kept_names);
        }
    }
    // Has to come after the slots are found, since both name arrays point into these texts, and
    // before corners are written, since a type holds either a name or corners.
    release_treadmark_names(t);
    checked_free(names);
    checked_free(kept_names);

    int32_t atlas_width = 1, atlas_height = 1;
    int packed = 0;
    if (kept_count > 0) {
        treadmark_rect* rects = (treadmark_rect*)xmalloc(sizeof(treadmark_rect) * kept_count);
        uint8_t** planes = (uint8_t**)xmalloc(sizeof(uint8_t*) * kept_count);
        for (int32_t n = 0; n < kept_count; n++) {
            treadmark_images& im = kept[n];
            // All three images of a name are brought to one size, so a single packing and a single
            // set of corners serves all three atlases.
            for (int c = 0; c < 3; c++)
                resize_rgba_bilinear(&im.image[c], im.width[c], im.height[c], im.rect.width, im.rect.height);
            rects[n] = im.rect;
        }
        packed = pack_treadmark_rectangles(rects, kept_count, &atlas_width, &atlas_height);
        if (packed) {
            if (atlas_width < 1) atlas_width = 1;
            if (atlas_height < 1) atlas_height = 1;
            const uint8_t* fills[3] = {colour_fill, normal_fill, specular_fill};
            for (int c = 0; c < 3; c++) {
                for (int32_t n = 0; n < kept_count; n++) planes[n] = kept[n].image[c];
                t->treadmark_atlas[c] = upload_treadmark_atlas(rects, kept_count, atlas_width, atlas_height, planes,
                                                               fills[c]);
            }
            // Carries the packed positions back for the corner computation below; until now they
            // were 0.
            for (int32_t n = 0; n < kept_count; n++) kept[n].rect = rects[n];
        }
        for (int32_t n = 0; n < kept_count; n++)
            for (uint8_t* image : kept[n].image) checked_free(image);
        checked_free(rects);
        checked_free(planes);
    }

    for (int32_t k = 0; k < t->tile_kind_count; k++) {
        for (int32_t j = 0; j < tile_treadmark_types; j++) {
            treadmark_type& mark = t->tiles.treadmarks[k][j];
            if (!mark.in_use) break;
            int16_t s = slot[k * tile_treadmark_types + j];
            // If packing failed, no type gets a place, whatever its slot.
            if (packed && s >= 0)
                treadmark_corners(kept[s].rect, atlas_width, atlas_height, mark.corners);
            else
                memset(mark.corners, 0, sizeof mark.corners);
        }
    }
    checked_free(slot);
    checked_free(kept);
}

// Checks the types of the ground under the last point in table order and lays the first one that
// fits. The last point trails the wheel: it moves on by one spacing per mark, or catches up with
// the wheel when nothing fits over a long enough distance.
int emit_treadmark(terrain* t, float* last, const float* wheel, float slip, float speed, int32_t selector)
{
    if (t->treadmarks_made > render_options.treadmark_limit || !t->tile_map) return 0;
    const int32_t side = 1 << t->level;
    const int32_t column = tile_coordinate(last[0], t->spacing, side);
    const int32_t row = tile_coordinate(last[2], t->spacing, side);
    const int32_t kind = t->tile_map[row * side + column];

    const float ex = wheel[0] - last[0], ez = wheel[2] - last[2];
    const float d = (float)std::sqrt((double)(ex * ex + ez * ez));
    float largest = 0.0f;
    // The map can hold a kind number beyond the table, for example 255 when there are no kinds.
    // The distance test also guards the division by d.
    if (kind < t->tile_kind_count && d > 0.0f) {
        const float dx = ex / d, dz = ez / d;
        for (const treadmark_type& type : t->tiles.treadmarks[kind]) {
            if (!type.in_use) break;
            // A mark needs a length to lie along; a type without a positive
            // spacing never makes one.
            if (!(type.spacing > 0.0f)) continue;
            // Counts types that then fail on slip, speed or wheel, so the last point waits until
            // the wheel has passed the longest spacing on offer.
            largest = std::max(largest, type.spacing);
            if (!(d >= type.spacing) || !passes(slip, type.slip_threshold) || !passes(speed, type.speed_threshold) ||
                (type.front != -1 && type.front != selector))
                continue;
            decal mark;
            mark.colour = t->treadmark_atlas[0];
            mark.normal = t->treadmark_atlas[1];
            mark.specular = t->treadmark_atlas[2];
            // Puts the centre in the middle of the spacing, pulled back by the offset. Spacing 2
            // and offset 0.5 place it 0.5 feet ahead of the last point.
            const float along = (float)((double)type.spacing / 2.0 - (double)type.offset);
            mark.x = last[0] + along * dx;
            mark.z = last[2] + along * dz;
            mark.angle = std::atan2(-dx, -dz);
            // dx and dz form a unit vector, so these are the sine and cosine of the angle above
            // without computing them again.
            mark.sin_angle = -dx;
            mark.cos_angle = -dz;
            mark.size = type.size;
            mark.aspect = type.aspect;
            memcpy(mark.corners, type.corners, sizeof mark.corners);
            decal_insert(t, mark, decal_count(t));
            // Moves on by one spacing, not to the wheel, so the remaining distance counts for the
            // next call. With spacing 2 and 5 feet travelled, 3 feet are left over.
            last[0] += type.spacing * dx;
            last[2] += type.spacing * dz;
            last[1] = 0.0f;
            t->treadmarks_made++;
            return 1;
        }
    }
    // No type fitted over the longest spacing, so the stretch is given up; otherwise a later mark
    // would start far behind the wheel. At shorter distances the last point stays and the distance
    // can build up. On ground without types any movement brings it to the wheel.
    if (d > largest) {
        last[0] = wheel[0];
        last[2] = wheel[2];
        last[1] = 0.0f;
    }
    return 0;
}

void clear_treadmarks(terrain* t)
{
    t->treadmarks_made = 0;
    const texture_id atlas = t->treadmark_atlas[0];
    if (!atlas) return; // no atlas, no marks
    int32_t kept = 0;
    // Compacts in place. The write position never passes the read position, so no decal is
    // overwritten before it has been looked at.
    for (int32_t i = 0; i < decal_count(t); i++)
        if (decal_at(t, i)->colour != atlas) *decal_at(t, kept++) = *decal_at(t, i);
    if (kept == decal_count(t)) return;
    t->decals.decals.count = kept;
    // Compacting changed the decals' positions in the list, so the buckets must be rebuilt before
    // they are used again.
    rebuild_decal_buckets(t);
    terrain_mark_pyramid_dirty(t, 0, 0, t->n - 1, t->n - 1);
}

/*
 * Plays image sequences by overwriting the levels of a single GL texture, and lets callers paint
 * that texture by hand. The per-frame update walks the shared animation list, turns the tic into a
 * sequence step and then an image index, and uploads only when the index differs from the one
 * recorded as shown. Painting goes through a separate frame in memory: begin must come first
 * because it allocates and clears it, pastes touch memory only, and end builds the smaller levels
 * and uploads them.
 */
#include "render/texture_animation.h"

#include "core/alloc.h"
#include "core/array.h"
#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/texture_registry.h"

#include <cmath>
#include <cstring>

namespace {

// The image records, which hold pointers, come before the 32-bit sequence, so each part is aligned
// without padding between them.
size_t record_bytes(int32_t sequence_length, int32_t image_count)
{
    return sizeof(animated_texture) + sizeof(image_pyramid) * static_cast<size_t>(image_count) +
           sizeof(int32_t) * static_cast<size_t>(sequence_length);
}

// Every level of a pyramid into the bound texture, over what it holds.
void upload_sub_levels(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels)
{
    const GLenum format = channels == 4 ? GL_RGBA : GL_RGB;
    int32_t w = width, h = height;
    // Stops after the 1 x 1 level, so even a 1 x 1 image uploads one level. The texture must
    // already have storage of exactly these sizes, since sub-image uploads cannot create it.
    for (GLint level = 0;; level++) {
        qzglTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, format, GL_UNSIGNED_BYTE, pixels);
        if (w <= 1 && h <= 1)
            break;
        pixels += static_cast<size_t>(w) * h * channels;
        w = next_level_side(w);
        h = next_level_side(h);
    }
}

// A fraction of a side as a pixel position; exact halves round down.
int32_t pixel_position(float fraction, int32_t size)
{
    // Scripts pass any number: keep far-off values far off without overflow.
    double p = ceil(static_cast<double>(fraction) * size - 0.5);
    // NaN fails any comparison, so the negated test sends it to the low bound; casting it, or a
    // value out of range, to an integer would be undefined.
    if (!(p > -1e9))
        return -1000000000;
    return p < 1e9 ? static_cast<int32_t>(p) : 1000000000;
}

// min(trunc(fraction x size), size - furthest position).
int32_t copy_size(float fraction, int32_t size, int32_t furthest)
{
    // Worked in double because a furthest position of -1000000000 or beyond-range sizes must not
    // overflow. With size 64, furthest 48 and fraction 0.5, wanted is 32 but the result is 16.
    double limit = static_cast<double>(size) - furthest;
    double wanted = std::trunc(static_cast<double>(fraction) * size);
    double s = wanted < limit ? wanted : limit; // NaN fractions take the limit
    if (!(s > -1e9))
        return -1000000000;
    return s < 1e9 ? static_cast<int32_t>(s) : 1000000000;
}

// Clips one axis's source and destination positions and the copy size.
bool clip_position(int32_t* position, int32_t* other, int32_t* size, int32_t limit)
{
    // Cutting off the part before 0 moves the other position equally, so pixels stay paired:
    // position -3, other 5, size 10 become 0, 8 and 7.
    if (*position < 0) {
        *size += *position;
        if (*size < 0)
            return false;
        *other -= *position;
        *position = 0;
    }
    return *position < limit;
}

} // namespace

animated_texture* allocate_animated_texture(int32_t sequence_length, int32_t image_count, int32_t period,
                                            int32_t loop)
{
    const size_t bytes = record_bytes(sequence_length, image_count);
    // The size is narrowed to 32 bits, so callers must bound the counts, as load_animation does.
    animated_texture* a = static_cast<animated_texture*>(xmalloc(static_cast<uint32_t>(bytes)));
    memset(a, 0, bytes);
    a->sequence_length = sequence_length;
    a->image_count = image_count;
    a->period = period;
    a->loop = loop;
    a->images = reinterpret_cast<image_pyramid*>(a + 1);
    a->sequence = reinterpret_cast<int32_t*>(a->images + image_count);
    return a;
}

void free_animated_texture(animated_texture* animation)
{
    // Pixels may be null: a record whose loading stopped halfway still has zeroed entries and is
    // freed through here too.
    for (int32_t i = 0; i < animation->image_count; i++)
        if (animation->images[i].pixels)
            checked_free(animation->images[i].pixels);
    if (animation->custom_frame)
        checked_free(animation->custom_frame);
    checked_free(animation);
}

int32_t animation_image_at(const animated_texture* animation, int32_t tic)
{
    // Widened so that the subtraction cannot overflow; a tic before the start counts as step 0.
    // With start 100, period 5 and length 4, tic 133 gives step 6, which loops to 2 or otherwise
    // holds at 3.
    int64_t elapsed = static_cast<int64_t>(tic) - animation->start_tic;
    int64_t step = (elapsed > 0 ? elapsed : 0) / animation->period;
    if (animation->loop)
        step %= animation->sequence_length;
    else if (step > animation->sequence_length - 1)
        step = animation->sequence_length - 1;
    return animation->sequence[step];
}

void update_animated_textures(int32_t tic)
{
    if (tic < 0)
        return;
    animated_texture** list = array_items<animated_texture*>(&animation_list);
    for (int32_t i = 0; i < animation_list.count; i++) {
        animated_texture* a = list[i];
        if (a->paused)
            continue;
        int32_t image = animation_image_at(a, tic);
        if (image == a->current_image)
            continue;
        const image_pyramid& p = a->images[image];
        qzglBindTexture(GL_TEXTURE_2D, a->texture);
        upload_sub_levels(p.pixels, p.width, p.height, p.channels);
        a->current_image = image;
    }
}

animated_texture* find_animation(texture_id texture)
{
    animated_texture** list = array_items<animated_texture*>(&animation_list);
    for (int32_t i = 0; i < animation_list.count; i++)
        if (list[i]->texture == texture)
            return list[i];
    return nullptr;
}

void start_animated_texture(texture_id texture, int32_t tic)
{
    if (animated_texture* a = find_animation(texture)) {
        // Restarts a running animation as well; the picture itself changes at the next update.
        a->start_tic = tic;
        a->paused = 0;
    }
}

void pause_animated_texture(texture_id texture)
{
    if (animated_texture* a = find_animation(texture))
        a->paused = 1;
}

int32_t texture_begin_custom_frame(texture_id texture)
{
    animated_texture* a = find_animation(texture);
    if (!a)
        return 0;
    const image_pyramid& first = a->images[0];
    if (!a->custom_frame)
        a->custom_frame = allocate_image_pyramid(first.width, first.height, first.channels);
    // Clears the full-size level only, as the smaller ones are rebuilt when the frame ends.
    memset(a->custom_frame, 0, static_cast<size_t>(first.width) * first.height * first.channels);
    return 1;
}

void composite_pixel(const uint8_t* source, uint8_t* frame)
{
    const int sa = source[3], da = frame[3];
    if (sa == 0) {
        if (da == 0)
            memcpy(frame, source, 4);
        return;
    }
    if (sa == 255 || da == 0) {
        memcpy(frame, source, 4);
        return;
    }
    if (da == 255) {
        for (int c = 0; c < 3; c++)
            frame[c] = static_cast<uint8_t>((source[c] * sa + frame[c] * (255 - sa)) / 255);
        return;
    }
    // Both alphas are partial here, so n is above 0. For 128 over 128 it is 48896, the source
    // weighs 32640 of that, about two thirds, and the resulting alpha is 191.
    const int n = da * (255 - sa) + sa * 255;
    for (int c = 0; c < 3; c++)
        frame[c] = static_cast<uint8_t>((source[c] * sa * 255 + frame[c] * da * (255 - sa)) / n);
    frame[3] = static_cast<uint8_t>(sa + da * (255 - sa) / 255);
}

int32_t texture_paste_custom_frame(texture_id texture, int32_t image, float source_x, float source_y,
                                   float destination_x, float destination_y, float width, float height)
{
    animated_texture* a = find_animation(texture);
    if (!a)
        return 0;
    const int32_t W = a->images[0].width, H = a->images[0].height, channels = a->images[0].channels;
    int32_t sx = pixel_position(source_x, W), dx = pixel_position(destination_x, W);
    int32_t sy = pixel_position(source_y, H), dy = pixel_position(destination_y, H);
    int32_t w = copy_size(width, W, sx > dx ? sx : dx);
    int32_t h = copy_size(height, H, sy > dy ? sy : dy);
    // Each clip can move the opposite position, so the source is clipped first and the destination
    // then works on the shifted values.
    if (!clip_position(&sx, &dx, &w, W) || !clip_position(&sy, &dy, &h, H) || !clip_position(&dx, &sx, &w, W) ||
        !clip_position(&dy, &sy, &h, H))
        return 0;
    if (w <= 0 || h <= 0)
        return 0;
    if (image < 0 || image >= a->image_count || !a->custom_frame)
        return 0;
    // Both rectangles stay inside the images whatever the fractions were.
    if (w > W - sx)
        w = W - sx;
    if (w > W - dx)
        w = W - dx;
    if (h > H - sy)
        h = H - sy;
    if (h > H - dy)
        h = H - dy;

    const uint8_t* source = a->images[image].pixels;
    // One row length serves both sides because loading rejects images whose size or channels
    // differ from image 0.
    const size_t row = static_cast<size_t>(W) * channels;
    for (int32_t j = 0; j < h; j++) {
        const uint8_t* s = source + (sy + j) * row + static_cast<size_t>(sx) * channels;
        uint8_t* d = a->custom_frame + (dy + j) * row + static_cast<size_t>(dx) * channels;
        if (channels == 3) {
            memcpy(d, s, static_cast<size_t>(w) * 3);
            continue;
        }
        for (int32_t i = 0; i < w; i++)
            composite_pixel(s + 4 * static_cast<size_t>(i), d + 4 * static_cast<size_t>(i));
    }
    return 1;
}

int32_t texture_end_custom_frame(texture_id texture)
{
    animated_texture* a = find_animation(texture);
    if (!a || !a->custom_frame)
        return 0;
    const image_pyramid& first = a->images[0];
    // current_image is left as it was, so the painted frame stays until the animation reaches a
    // different image.
    build_mips(a->custom_frame, first.width, first.height, first.channels);
    qzglBindTexture(GL_TEXTURE_2D, a->texture);
    upload_sub_levels(a->custom_frame, first.width, first.height, first.channels);
    return 1;
}

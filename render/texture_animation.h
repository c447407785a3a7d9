// Animated textures: a sequence of images shown one after another by a
// texture, stepped by the game tic once per drawn frame, started and paused
// by the scene, and painted by track scripts through custom frames.
#pragma once
#include "render/gl_init.h"
#include "render/image_pyramid.h"

#include <cstdint>

// One allocation: these fields, then the image records, then the sequence.
struct animated_texture {
    texture_id texture;       // the texture that shows the animation
    int32_t sequence_length;  // at least 1
    int32_t image_count;      // at least 1
    int32_t current_image;    // the image whose pixels the texture holds
    int32_t period;           // tics per sequence step, at least 1
    int32_t loop;
    int32_t start_tic;
    int32_t paused;
    image_pyramid* images;
    uint8_t* custom_frame;    // a pyramid of image 0's size, NULL until first begun
    int32_t* sequence;        // image indexes, each below image_count
};

// A record with room for the images and the sequence, start tic 0, not
// paused, no custom frame, images and sequence zeroed.
animated_texture* allocate_animated_texture(int32_t sequence_length, int32_t image_count, int32_t period,
                                            int32_t loop);
// Frees the pixels of every image, the custom frame and the record.
void free_animated_texture(animated_texture* animation);

// The image index an animation shows at `tic`.
int32_t animation_image_at(const animated_texture* animation, int32_t tic);

// Once per drawn frame with the current tic (nothing for a negative tic):
// every animation that is not paused shows its image for the tic, uploading
// it when it changed (the texture is left bound).
void update_animated_textures(int32_t tic);
// The first animation shown by the texture starts at `tic` / pauses.
void start_animated_texture(texture_id texture, int32_t tic);
void pause_animated_texture(texture_id texture);
// The first animation shown by the texture, or NULL.
animated_texture* find_animation(texture_id texture);

// Custom frames: begin clears the frame (making it on first use); paste
// copies or composites a rectangle of one of the images into it (positions
// and sizes as fractions of image 0's width and height); end builds the
// frame's levels and uploads them. Each returns 1, or 0 when there is no such
// animation or the call does not apply.
int32_t texture_begin_custom_frame(texture_id texture);
int32_t texture_paste_custom_frame(texture_id texture, int32_t image, float source_x, float source_y,
                                   float destination_x, float destination_y, float width, float height);
int32_t texture_end_custom_frame(texture_id texture);

// The compositing rule of 4-channel pastes: the source pixel over the frame
// pixel, in place.
void composite_pixel(const uint8_t* source, uint8_t* frame);

/*
 * Decides from the finished picture which flares are visible, then adds their glow on top. The
 * first pass projects each source and reads back its pixel and depth; the second draws the
 * elements. Keeping the passes apart means no flare's glow can be mistaken for another's source.
 * The scene must already be drawn, with colour and depth still readable, and the results pass
 * between the passes in each flare's screen and visibility.
 */
#include "frontend/lens_flares.h"

#include <algorithm>

#include "frontend/widgets.h"
#include "race/lighting.h"
#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/shader_programs.h"
#include "render/vertex_batch.h"
#include "terrain/terrain_inputs.h"

namespace {

lens_flare* flare_at(int32_t index)
{
    return (lens_flare*)track_sky.flare_list.items + index;
}

// Whether the frame shows the flare's source at its screen point: a bright,
// colourless pixel at least as far as the threshold.
bool source_shows(const lens_flare* flare, float eye_z, float hx, float hy, int32_t width, int32_t height)
{
    const int32_t px = (int32_t)(std::clamp((flare->screen[0] + hx) / (2 * hx), 0.0f, 1.0f) * (float)width);
    const int32_t py = (int32_t)(std::clamp((flare->screen[1] + hy) / (2 * hy), 0.0f, 1.0f) * (float)height);
    // A source right at the far edge maps to width or height, one past the last pixel, and is
    // turned away here.
    if (px < 0 || px >= width || py < 0 || py >= height)
        return false;
    uint8_t rgba[4] = {};
    qzglReadPixels(px, py, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Colour is tested first, so the depth is read back only for nearly white pixels.
    if (rgba[0] <= 223 || rgba[1] <= 223 || rgba[2] <= 223)
        return false;
    float depth = 0;
    qzglReadPixels(px, py, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    const double seen = linear_depth(depth, lighting.near_plane, lighting.far_plane);
    // Both sides are linear depths, 0 at the near plane and 1 at the far plane. A source with a
    // position gets 0.25 units of slack so that its own surface does not hide it: at eye_z -1000
    // the threshold is about 0.2.
    const double threshold = flare->direction ? 0.4 : std::clamp((-0.25 - eye_z) * 0.00020001, 0.0, 1.0);
    return !(threshold > seen);
}

void draw_elements(const lens_flare* flare)
{
    const float v = flare->visibility;
    const float sx = flare->screen[0], sy = flare->screen[1];
    float* colour = immediate_batch.current_color;
    float* st = immediate_batch.current_texcoord;
    st[2] = 0.0f;
    st[3] = 1.0f;
    for (int32_t e = 0; e < flare->element_count && e < FLARE_ELEMENTS; e++) {
        const float a = flare->factors[e][0], b = flare->factors[e][1], s = flare->half_sizes[e];
        // b moves the element along the line through the screen centre and the source, a moves it
        // at right angles. b = 1 with a = 0 lies on the source, b = -1 mirrors it across the
        // centre.
        const float x = sx * b + sy * a, y = sy * b - sx * a;
        qzglBindTexture(GL_TEXTURE_2D, flare->textures[e]);
        // Blending weights by alpha, which stays 1, so visibility dims the colour itself.
        colour[0] = flare->colours[e][0] * v;
        colour[1] = flare->colours[e][1] * v;
        colour[2] = flare->colours[e][2] * v;
        colour[3] = 1.0f;
        qzglBegin(GL_QUADS);
        st[0] = 0, st[1] = 1;
        qzglVertex3f(x - s, y + s, -1);
        st[0] = 0, st[1] = 0;
        qzglVertex3f(x - s, y - s, -1);
        st[0] = 1, st[1] = 0;
        qzglVertex3f(x + s, y - s, -1);
        st[0] = 1, st[1] = 1;
        qzglVertex3f(x + s, y + s, -1);
        qzglEnd();
    }
}

} // namespace

int project_flare(lens_flare* flare, const float position[3], const float orientation[9], float hx, float hy,
                  float* eye_z)
{
    float v[3];
    // A directional flare ignores the camera position, so it stays equally far away wherever the
    // camera goes.
    for (int k = 0; k < 3; k++) v[k] = flare->direction ? flare->position[k] : flare->position[k] - position[k];
    float eye[3];
    // The columns of orientation are the camera's axes; the view runs along -z, hence the sign of
    // forward.
    for (int c = 0; c < 3; c++) eye[c] = v[0] * orientation[c] + v[1] * orientation[3 + c] + v[2] * orientation[6 + c];
    const float forward = -eye[2];
    *eye_z = eye[2];
    // Comparing against hx * forward avoids dividing before forward is known to be positive.
    // Behind the camera the range turns inside out and nothing passes.
    if (!(-hx * forward <= eye[0] && eye[0] <= hx * forward && -hy * forward <= eye[1] && eye[1] <= hy * forward))
        return 0;
    // On the camera itself the source has no direction to be seen in.
    if (forward <= 0)
        return 0;
    flare->screen[0] = eye[0] / forward;
    flare->screen[1] = eye[1] / forward;
    return 1;
}

double linear_depth(double depth, double n, double f)
{
    // Undoes the perspective depth: 0 gives 0 and 1 gives 1, but with n = 1 and f = 3 a stored 0.5
    // gives only 0.25.
    return (n * f / (f - depth * (f - n)) - n) / (f - n);
}

float flare_edge_fade(float sx, float sy, float hx, float hy)
{
    const float k = std::min(hx, hy) / 32;
    auto fade = [k](float s, float h) {
        if (s < k - h)
            return std::clamp((h + s) / k, 0.0f, 1.0f);
        if (s > h - k)
            return std::clamp((h - s) / k, 0.0f, 1.0f);
        return 1.0f;
    };
    // The fade band is k wide: with hx = hy = 1 it is 1/32, and a source at 63/64 gets 0.5. Taking
    // the smaller value keeps corners from fading twice.
    return std::min(fade(sx, hx), fade(sy, hy));
}

void draw_lens_flares(const float position[3], const float orientation[9], int32_t width, int32_t height)
{
    const float hx = overlay_half_width, hy = overlay_half_height;
    for (int32_t i = 0; i < track_sky.flare_list.count; i++) {
        lens_flare* flare = flare_at(i);
        // Cleared first, so a flare skipped below is not drawn with last frame's value.
        flare->visibility = 0;
        float eye_z;
        if (!project_flare(flare, position, orientation, hx, hy, &eye_z))
            continue;
        if (!source_shows(flare, eye_z, hx, hy, width, height))
            continue;
        flare->visibility = flare_edge_fade(flare->screen[0], flare->screen[1], hx, hy);
    }
    qzglEnable(GL_BLEND);
    qzglBlendFunc(GL_SRC_ALPHA, GL_ONE);
    for (int32_t i = 0; i < track_sky.flare_list.count; i++)
        if (flare_at(i)->visibility != 0)
            draw_elements(flare_at(i));
}

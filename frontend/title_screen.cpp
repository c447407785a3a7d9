/*
 * Sets up the perspective that the overlays share and paints the title screen in it.
 * set_perspective stores the view's half-extents in overlay_half_width and overlay_half_height,
 * and the title, message and build text are all sized from them, so it has to run before
 * draw_title_screen. The title screen is layered back to front: black, then the picture or the
 * fallback name, then the message lines, then the build text.
 */
#include "frontend/title_screen.h"

#include <cmath>
#include <cstring>

#include "frontend/widgets.h"
#include "render/command_queue.h"
#include "render/font_text.h"
#include "render/gl_direct.h"
#include "render/hud_textures.h"
#include "render/shader_programs.h"
#include "render/vertex_batch.h"
#include "terrain/terrain_inputs.h"

const char* const build_string = "2026-12-15-0001 snapshot";

void set_perspective(int32_t width, int32_t height, float fov)
{
    if (width <= 0 || height <= 0)
        return;
    qzglViewport(0, 0, width, height);
    qzglMatrixMode(GL_PROJECTION);
    qzglLoadIdentity();
    // Tangent of half the angle, with degrees turned to radians in the same step. For fov 90 it is
    // 1, half the width of a 4:3 frame at distance 1.
    const float t = std::tan(fov * 3.14159265358979f / 360.0f);
    float hx, hy;
    // A view wider than 4:3 keeps the height and gains at the sides; a narrower one keeps the
    // width and gains height. With t = 1, 1600 x 900 gives hy 0.75 and hx 1.333, and 600 x 600
    // gives 1 and 1.
    if ((float)width / (float)height > 4.0f / 3.0f) {
        hy = 0.75f * t;
        hx = (float)width * hy / (float)height;
    } else {
        hx = t;
        hy = (float)height * t / (float)width;
    }
    overlay_half_width = hx;
    overlay_half_height = hy;
    // The track's near and far planes (the lighting's defaults without a track).
    const double n = lighting.near_plane, f = lighting.far_plane;
    // hx and hy are measured at distance 1; the factor n carries them to the near plane, where the
    // frustum's edges are given.
    qzglFrustum(-hx * n, hx * n, -hy * n, hy * n, n, f);
    qzglMatrixMode(GL_MODELVIEW);
    qzglLoadIdentity();
}

void draw_textured_rect(texture_id texture, float x0, float y0, float x1, float y1)
{
    qzglUseProgram(slot_unlit);
    qzglDisable(GL_BLEND);
    qzglBindTexture(GL_TEXTURE_2D, texture);
    float* colour = immediate_batch.current_color;
    colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
    float* st = immediate_batch.current_texcoord;
    st[2] = 0.0f;
    st[3] = 1.0f;
    qzglBegin(GL_QUADS);
    // The coordinate goes into the batch's current state, so each pair must be set before the
    // vertex it belongs to.
    st[0] = 0.0f, st[1] = 0.0f;
    qzglVertex2f(x0, y0);
    st[0] = 0.0f, st[1] = 1.0f;
    qzglVertex2f(x0, y1);
    st[0] = 1.0f, st[1] = 1.0f;
    qzglVertex2f(x1, y1);
    st[0] = 1.0f, st[1] = 0.0f;
    qzglVertex2f(x1, y0);
    qzglEnd();
    qzglBindTexture(GL_TEXTURE_2D, 0);
}

// Without the picture: the name, large and centred, so the screen still says
// what is running.
static void draw_title_fallback(float hx, float hy)
{
    const char* name = "Velmoor";
    const float size = hy * 0.4f;
    qzglPushMatrix();
    qzglTranslatef(0.0f, size * 0.5f, 0.0f);
    qzglScalef(size, size, 1.0f);
    const float half = text_width(name) * 0.5f;
    (void)hx;
    draw_text_centred_shadowed(0.95f, 0.8f, 0.3f, 1.0f, -half, half, name);
    qzglPopMatrix();
}

// The message from the top line down: its own lines, each broken before the
// word (or path part) that would run past the right edge.
static void draw_message_lines(const char* message, float lines_per_screen)
{
    begin_text_layout(lines_per_screen);
    qzglTranslatef(0.5f, 0.0f, 0.0f);
    // Width in text units, less half a unit of margin on either side. At 25 lines and a 4:3 view
    // it is 25 * 4 / 3 - 1 = 32.3.
    const float room = lines_per_screen * overlay_half_width / overlay_half_height - 1.0f;
    char line[256];
    const char* at = message;
    while (*at) {
        size_t length = strcspn(at, "\n");
        if (length > sizeof line - 1) length = sizeof line - 1;
        // The longest start of the line that fits, cut after a space or '/'.
        size_t cut = length;
        for (;;) {
            memcpy(line, at, cut);
            line[cut] = 0;
            if (text_width(line) <= room) break;
            // Starting one short of the cut skips a separator already at its end. "abc def/ghi" is
            // tried whole, then as "abc def/", then as "abc "; a piece without separators loses
            // one character at a time.
            size_t k = cut - 1;
            while (k > 0 && line[k - 1] != ' ' && line[k - 1] != '/') k--;
            cut = k > 0 ? k : cut - 1;
            if (cut <= 1) break;
        }
        memcpy(line, at, cut);
        line[cut] = 0;
        draw_text_shadowed(1.0f, 1.0f, 1.0f, 1.0f, line);
        qzglTranslatef(0.0f, -1.0f, 0.0f);
        at += cut;
        // Skips a single newline, so an empty line in the message still takes up a row.
        if (*at == '\n') at++;
    }
    end_layout();
}

void draw_title_screen(const char* message)
{
    const float hx = overlay_half_width, hy = overlay_half_height;
    begin_overlay_plane();
    draw_filled_rect(0.0f, 0.0f, 0.0f, 1.0f, -hx, hy, hx, -hy);
    if (title_texture) {
        // The quad stays 2:1 and covers the view, the excess falling outside it. For hx 1.333 and
        // hy 0.75 it reaches 1.5 to each side, so 0.167 is cut off left and right.
        if (hx > 2.0f * hy)
            draw_textured_rect(title_texture, -hx, hx * 0.5f, hx, -hx * 0.5f);
        else
            draw_textured_rect(title_texture, -2.0f * hy, hy, 2.0f * hy, -hy);
    } else {
        draw_title_fallback(hx, hy);
    }
    qzglPopMatrix();
    if (message && message[0])
        draw_message_lines(message, 25.0f);
    qzglPushMatrix();
    // The half-extents hold at z = -1, so the corner is only met at that depth.
    qzglTranslatef(hx, -hy, -1.0f);
    qzglScalef(hy / 16.0f, hy / 16.0f, 1.0f);
    draw_text_right_shadowed(0.75f, 0.75f, 0.75f, 1.0f, 0.0f, build_string);
    qzglPopMatrix();
}

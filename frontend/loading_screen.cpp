/*
 * Draws single frames from inside long work that does not return to the frame loop. Messages go
 * through draw_loading_screen, which shows the title screen and times the gap since the last such
 * frame, while busy_tick counts its calls and draws the indicator at a limited rate. Both discard
 * waiting input first and draw through draw_overlay_frame, which does nothing without a window.
 * They share loading_status, where a time of 0 means "not yet", and read the time through
 * loading_screen_clock.
 */
#include "frontend/loading_screen.h"

#include "frontend/control_table.h"
#include "frontend/menu_items.h"
#include "frontend/title_screen.h"
#include "frontend/widgets.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input_events.h"
#include "platform/log.h"
#include "platform/main_handles.h"
#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/gl_init.h"
#include "render/shader_programs.h"
#include "render/vertex_batch.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

double platform_seconds()
{
    int32_t s, us;
    get_time(&s, &us);
    return (double)s + (double)us * 1e-6;
}

} // namespace

double (*loading_screen_clock)() = platform_seconds;

namespace {

// Includes the terminating zero, so a stored message has at most 79 characters.
const int message_bytes = 80;
// Everything the loading screen remembers between its frames; a program run
// starts it from zero.
struct loading_status_record {
    char current_message[message_bytes];
    // The message that was on screen while the longest gap passed, not the one that ended it.
    char longest_gap_message[message_bytes];
    double longest_gap;
    double last_frame_time;
    int progress_dots;
    double last_progress_time;
    unsigned busy_count;
    double last_busy_time;
    // Clock time of the first indicator drawn; 0 until then, and again after reset_loading_screen.
    double busy_fade_start;
};
loading_status_record loading_status;
const double busy_interval = 0.0625;
const double progress_interval = 0.125;

void drop_pending_input()
{
    if (!main_display)
        return;
    uint32_t code;
    int32_t pressed;
    // The loop body is empty because taking an event from the queue is enough to discard it.
    while (poll_input_event(main_display, &code, &pressed)) {
    }
}

void copy_message(char* out, const char* text)
{
    snprintf(out, message_bytes, "%s", text);
}

void set_colour(float r, float g, float b, float a)
{
    float* colour = immediate_batch.current_color;
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colour[3] = a;
}

void draw_square(float x, float half, float r, float g, float b, float a)
{
    draw_filled_rect(r, g, b, a, x - half, half, x + half, -half);
}

// One whole frame of the window drawn by `draw` in the menus' perspective;
// 0 when there is no window or nothing to draw on.
template <class Draw> int draw_overlay_frame(Draw draw)
{
    if (!main_display)
        return 0;
    frame_rect* frame = begin_frame(main_display);
    if (!frame)
        return 0;
    // Taken from the frame each time, so a window resized during loading is drawn with its new
    // proportions.
    set_perspective(frame->width, frame->height, (float)fov_slider.value);
    draw();
    qzglFlush();
    end_frame(main_display);
    return 1;
}

} // namespace

void draw_loading_screen(const char* message)
{
    drop_pending_input();
    // Keys held when loading began must not stay pressed for the riders.
    release_held_controls();
    // A frame that could not be drawn leaves times and message alone, so the next gap runs from
    // the last frame that was really shown.
    if (!draw_overlay_frame([message] { draw_title_screen(message); }))
        return;
    const double now = loading_screen_clock();
    // The first frame has no frame before it to measure from.
    if (loading_status.last_frame_time > 0.0 && now - loading_status.last_frame_time > loading_status.longest_gap) {
        // current_message still holds the previous text here. It must be copied before the new
        // message replaces it below, or the gap would be blamed on the wrong step.
        loading_status.longest_gap = now - loading_status.last_frame_time;
        copy_message(loading_status.longest_gap_message, loading_status.current_message);
    }
    loading_status.last_frame_time = loading_screen_clock();
    copy_message(loading_status.current_message, message);
}

void show_loading_message(const char* message)
{
    draw_loading_screen(message);
    if (message[0])
        log_printf("%s\n", message);
}

void begin_loading_step(const char* message)
{
    show_loading_message(message);
    loading_status.progress_dots = 0;
}

void show_loading_progress(const char* message)
{
    const double now = loading_screen_clock();
    // A call that comes too soon returns before the dots advance, so their pace follows the clock
    // and not the number of calls.
    if (loading_status.last_progress_time != 0.0 && now - loading_status.last_progress_time <= progress_interval)
        return;
    static const char* const dots[4] = {"", ".", "..", "..."};
    char text[message_bytes + 4];
    // The cut at 64 characters leaves room for the dots: 64 + 3 and the terminator make 68 bytes,
    // which also fit the 80 of current_message.
    snprintf(text, sizeof text, "%.64s%s", message, dots[loading_status.progress_dots]);
    draw_loading_screen(text);
    loading_status.progress_dots = (loading_status.progress_dots + 1) % 4;
    loading_status.last_progress_time = now;
}

void show_loading_done(const char* message)
{
    char text[message_bytes + 8];
    // At most 64 + 7 characters and the terminator, 72 bytes, so "...done" is never cut off.
    snprintf(text, sizeof text, "%.64s...done", message);
    draw_loading_screen(text);
}

void draw_busy_indicator(unsigned count)
{
    begin_overlay_plane();
    const float hx = overlay_half_width, hy = overlay_half_height;

    draw_filled_rect(0.25f, 0.25f, 0.25f, 1.0f, -hx, hy, hx, -hy);

    // A soft lighter disc: light in the middle, the background's grey at the
    // rim, which lies outside the view.
    qzglDisable(GL_BLEND);
    // With a white texture the vertex colours alone decide the shade.
    qzglBindTexture(GL_TEXTURE_2D, white_texture);
    float* st = immediate_batch.current_texcoord;
    st[0] = st[1] = st[2] = 0.0f;
    st[3] = 1.0f;
    qzglBegin(GL_TRIANGLE_FAN);
    set_colour(0.5f, 0.5f, 0.5f, 1.0f);
    qzglVertex2f(0.0f, 0.0f);
    set_colour(0.25f, 0.25f, 0.25f, 1.0f);
    // Seventeen rim points in steps of 22.5 degrees; the last repeats the first to close the fan.
    for (int i = 0; i <= 16; i++) {
        const float a = (float)i * 3.14159265358979f / 8.0f;
        qzglVertex2f(2.0f * hy * std::sin(a), 2.0f * hy * std::cos(a));
    }
    qzglEnd();

    // One cycle of the travelling band every 2 s.
    const double t = loading_screen_clock();
    const double half_cycles = t / 2.0;
    // Runs from 0 to 63: at t = 3 there are 1.5 cycles, the fraction is 0.5 and the phase 32.
    const int phase = (int)((half_cycles - std::floor(half_cycles)) * 64.0);
    // The squares fade in, so a walk that is over quickly shows no flicker.
    float fade = 0.0f;
    // The first drawing only stores the start time. The squares stay invisible for 0.25 s and are
    // full at 0.5 s; at 0.375 s the fade is 0.5.
    if (loading_status.busy_fade_start == 0.0)
        loading_status.busy_fade_start = t;
    else
        fade = (float)std::fmin(std::fmax((t - loading_status.busy_fade_start - 0.25) * 4.0, 0.0), 1.0);

    for (int j = 0; j < 32; j++) {
        // Bit 0 sits at x = hy on the right, bit 16 in the middle and bit 31 at -15/16 hy.
        const float x = hy - hy * (float)j / 16.0f;
        // Tests bit 5 of the sum. At phase 16 squares 16 to 31, the left half, are in the band; at
        // 32 all are; at 48 only 0 to 15, so the band moves from left to right.
        const bool in_band = ((phase + j) >> 5) & 1;
        const float shadow = in_band ? 0.0234375f * hy : 0.017578125f * hy;
        const float square = in_band ? 0.017578125f * hy : 0.01318359375f * hy;
        draw_square(x, shadow, 0.0f, 0.0f, 0.0f, 0.1f * fade);
        const float shade = (count >> j) & 1u ? 0.875f : 0.75f;
        draw_square(x, square, shade, shade, shade, fade);
    }
    qzglBindTexture(GL_TEXTURE_2D, 0);
    qzglPopMatrix();
}

void busy_tick()
{
    // Counted before the rate limit, so the squares show the number of calls and not of frames.
    ++loading_status.busy_count;
    drop_pending_input();
    const double now = loading_screen_clock();
    if (now - loading_status.last_busy_time < busy_interval)
        return;
    if (!main_display)
        return;
    // Set before drawing, so a frame that fails also waits out the interval before the next try.
    loading_status.last_busy_time = now;
    draw_overlay_frame([] { draw_busy_indicator(loading_status.busy_count); });
}

unsigned busy_tick_count()
{
    return loading_status.busy_count;
}

const char* loading_message()
{
    return loading_status.current_message;
}

double longest_loading_gap(const char** message)
{
    if (message)
        *message = loading_status.longest_gap_message;
    return loading_status.longest_gap;
}

void reset_loading_screen()
{
    loading_status = loading_status_record{};
    loading_screen_clock = platform_seconds;
}

void reset_loading_gap()
{
    // last_frame_time is kept, so the next gap still runs from the last frame drawn, even if that
    // was before this call.
    loading_status.longest_gap = 0.0;
    loading_status.longest_gap_message[0] = 0;
}

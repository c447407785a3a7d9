#include "frontend/loading_screen.h"

#include "frontend/menu_items.h"
#include "frontend/title_screen.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input_events.h"
#include "platform/log.h"
#include "platform/main_handles.h"
#include "render/gl_direct.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

const int message_bytes = 80;
char current_message[message_bytes];
char longest_gap_message[message_bytes];
double longest_gap;
double last_frame_time;
int progress_dots;
double last_progress_time;

int busy_calls = 0;
double last_busy_time = -1.0;
const double busy_interval = 0.0625;
const double progress_interval = 0.125;

double seconds_now()
{
    int32_t s, us;
    get_time(&s, &us);
    return (double)s + (double)us * 1e-6;
}

void drop_pending_input()
{
    if (!main_display)
        return;
    uint32_t code;
    int32_t pressed;
    while (poll_input_event(main_display, &code, &pressed)) {
    }
}

void copy_message(char* out, const char* text)
{
    snprintf(out, message_bytes, "%s", text);
}

// The busy indicator steps through eight shades, one per call, so a stuck
// walk shows as a screen that stops changing.
void draw_busy_frame()
{
    frame_rect* frame = begin_frame(main_display);
    if (!frame)
        return;
    float step = (float)(busy_calls % 8) / 7.0f;
    qzglClearColor(0.05f, 0.05f + 0.1f * step, 0.1f + 0.15f * step, 1.0f);
    qzglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    qzglFlush();
    end_frame(main_display);
}

} // namespace

void draw_loading_screen(const char* message)
{
    drop_pending_input();
    if (!main_display)
        return;
    frame_rect* frame = begin_frame(main_display);
    if (!frame)
        return;
    set_perspective(frame->width, frame->height, (float)fov_slider.value);
    qzglClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    qzglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_title_screen(message);
    qzglFlush();
    end_frame(main_display);
    const double now = seconds_now();
    if (last_frame_time > 0.0 && now - last_frame_time > longest_gap) {
        longest_gap = now - last_frame_time;
        copy_message(longest_gap_message, current_message);
    }
    last_frame_time = seconds_now();
    copy_message(current_message, message);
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
    progress_dots = 0;
}

void show_loading_progress(const char* message)
{
    const double now = seconds_now();
    if (last_progress_time != 0.0 && now - last_progress_time <= progress_interval)
        return;
    static const char* const dots[4] = {"", ".", "..", "..."};
    char text[message_bytes + 4];
    snprintf(text, sizeof text, "%.64s%s", message, dots[progress_dots]);
    draw_loading_screen(text);
    progress_dots = (progress_dots + 1) % 4;
    last_progress_time = now;
}

void show_loading_done(const char* message)
{
    char text[message_bytes + 8];
    snprintf(text, sizeof text, "%.64s...done", message);
    draw_loading_screen(text);
}

void busy_tick()
{
    ++busy_calls;
    drop_pending_input();
    if (!main_display)
        return;
    const double now = seconds_now();
    if (last_busy_time >= 0.0 && now - last_busy_time < busy_interval)
        return;
    last_busy_time = now;
    draw_busy_frame();
}

int busy_tick_count()
{
    return busy_calls;
}

double longest_loading_gap(const char** message)
{
    if (message)
        *message = longest_gap_message;
    return longest_gap;
}

void reset_loading_gap()
{
    longest_gap = 0.0;
    longest_gap_message[0] = 0;
}

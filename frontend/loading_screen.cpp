#include "frontend/loading_screen.h"

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/input_events.h"
#include "platform/log.h"
#include "platform/main_handles.h"
#include "render/gl_direct.h"

#include <cstdint>

static int busy_calls = 0;
static int64_t last_redraw_ms = -1;
const int64_t redraw_interval_ms = 1000 / 16;

// The busy indicator steps through eight shades, one per call, so a stuck
// load shows as a screen that stops changing.
static void draw_loading_screen()
{
    if (!main_display)
        return;
    if (!begin_frame(main_display))
        return;
    float step = (float)(busy_calls % 8) / 7.0f;
    qzglClearColor(0.05f, 0.05f + 0.1f * step, 0.1f + 0.15f * step, 1.0f);
    qzglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    qzglFlush();
    end_frame(main_display);
    last_redraw_ms = platform_timer_ms();
}

void busy_tick()
{
    ++busy_calls;
    if (!main_display)
        return;
    uint32_t code;
    int32_t pressed;
    while (poll_input_event(main_display, &code, &pressed)) {
    }
    if (last_redraw_ms < 0 || platform_timer_ms() - last_redraw_ms >= redraw_interval_ms)
        draw_loading_screen();
}

void begin_loading_step(const char* text)
{
    draw_loading_screen();
    if (text[0])
        log_printf("%s\n", text);
}

int busy_tick_count()
{
    return busy_calls;
}

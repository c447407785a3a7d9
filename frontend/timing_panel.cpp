// The timing panel at the lower left and the bar of riders about to lap.
#include <cstdio>

#include "bike/race_shared.h"
#include "bike/rider_accessors.h"
#include "frontend/hud_rules.h"
#include "frontend/rider_instruments.h"
#include "frontend/widgets.h"
#include "race/race_state.h"
#include "race/rider_timing.h"
#include "race/standings.h"
#include "race/timing_gates.h"
#include "render/command_queue.h"
#include "render/font_text.h"
#include "render/gl_init.h"
#include "render/hud_textures.h"

namespace {

const float panel_scale = 0.6227179f;

void lapping_bar(const rider_slot* rider, int32_t row)
{
    // The leader has nobody ahead to be lapped by, and neither has a rider without a row or one
    // alone in the standings.
    if (row <= 0 || standings_count < 2)
        return;
    static lapping_row ahead[RIDER_SLOTS];
    int32_t count = 0;
    // Rows before the rider's own are the riders ahead. One whose slot is empty is still listed,
    // with an empty number.
    for (int32_t j = 0; j < row && j < RIDER_SLOTS; j++) {
        const rider_slot* other = race.riders[standings[j].slot];
        ahead[count++] = {other ? rider_get_number(other) : "", standings[j].gates_passed, standings[j].tic};
    }
    char text[1024];
    format_lapping_riders(text, sizeof text, ahead, count, standings[row].gates_passed, standings[row].tic,
                          (const int32_t*)rider->gate_tics.items, rider->gate_tics.count, track_course.laps.first_length,
                          track_course.laps.normal_length, race.tic_length);
    if (!text[0])
        return;
    // One unit is a fifteenth of the half height, so the overlay is 30 units tall, and dividing
    // the full width by s makes the bar span the screen.
    const float hx = overlay_half_width, hy = overlay_half_height, s = hy / 15.0f;
    // Drops the panel's transform to place the bar from the screen corner; the caller's matrix pop
    // restores the state.
    qzglLoadIdentity();
    qzglTranslatef(-hx, -hy, -1.0f);
    qzglScalef(s, s, 1.0f);
    draw_filled_rect(0.0f, 0.5f, 1.0f, 0.5f, 0.0f, 1.0f, 2.0f * hx / s, 0.0f);
    draw_text_centred(1, 1, 1, 1, 0.0f, 2.0f * hx / s, text);
}

} // namespace

void draw_timing_panel(int32_t slot)
{
    rider_slot* rider = instrumented_rider(slot);
    if (!rider)
        return;
    // Stays -1 when the slot has no row in the standings; the place then shows as a dash, the gap
    // as zero, and the lapping bar is left out.
    int32_t row = -1;
    for (int32_t r = 0; r < standings_count; r++)
        if (standings[r].slot == slot) {
            row = r;
            break;
        }
    const double dt = race.tic_length;
    const float hx = overlay_half_width, hy = overlay_half_height;
    char text[128], time[64];

    qzglEnable(GL_BLEND);
    qzglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    qzglPushMatrix();
    qzglLoadIdentity();
    qzglTranslatef(-hx, -hy, -1.0f);
    qzglScalef(hy * panel_scale, hy * panel_scale, 1.0f);
    set_draw_colour(1, 1, 1, 1);
    draw_texture_part(pitboard_texture, 0.0f, 0.8125f, 1.0f, 0.125f, 0.0f, 0.1875f, 1.0f, 0.875f);

    qzglTranslatef(0.37109375f, 0.6796875f, 0.0f);
    qzglScalef(0.0703125f, 0.0703125f, 1.0f);
    draw_text(0, 0, 0, 1, rider_get_number(rider));
    qzglTranslatef(0.0f, -2.0f, 0.0f);
    qzglScalef(1.25f, 1.25f, 1.0f);
    const int32_t place = row + 1;
    // The time trial format has no conversion, so the lap argument is ignored. Otherwise two
    // completed laps print as "L3", the lap being ridden.
    if (row < 0)
        snprintf(text, sizeof text, race_status.time_trial ? "P-" : "L%d P-", rider_laps_completed(rider) + 1);
    else if (race_status.time_trial)
        snprintf(text, sizeof text, "P%d", place);
    else
        snprintf(text, sizeof text, "L%d P%d", rider_laps_completed(rider) + 1, place);
    draw_text(0, 0, 0, 1, text);
    qzglTranslatef(0.0f, -1.0f, 0.0f);
    // The leader is measured against the second row and the others against the row just ahead. The
    // result is in tics: 150 tics of 0.01 s print as "+1.5".
    const int32_t gap = row >= 0 && standings_count >= 2
                            ? standings_gap(standings, standings_count, row, row == 0 ? 1 : row - 1)
                            : 0;
    snprintf(text, sizeof text, "%+.1f ", gap * dt);
    draw_text(0, 0, 0, 1, text);
    qzglTranslatef(-2.0f, -1.0f, 0.0f);

    double last = 0.0, best = 0.0;
    // Time trial laps are kept in tics and need multiplying by the tic length, while
    // rider_lap_time is used as it comes. Zero stands for no time, and its line is not drawn.
    if (race_status.time_trial) {
        last = race_status.last_own_lap > 0 ? race_status.last_own_lap * dt : 0.0;
        best = race_status.best_time_trial_lap > 0 ? race_status.best_time_trial_lap * dt : 0.0;
    } else {
        // In a race the last lap appears from the second completed lap on.
        if (rider_laps_completed(rider) >= 2)
            last = rider_lap_time(rider, -1);
        const int32_t lap = rider_best_lap(rider);
        best = lap > 0 ? rider_lap_time(rider, lap) : 0.0;
    }
    if (last > 0.0) {
        format_time_tenths(time, sizeof time, last);
        snprintf(text, sizeof text, "Last - %s ", time);
        draw_text(0, 0, 0, 1, text);
    }
    // Moves down even when no last lap was drawn, so the best lap keeps its own line.
    qzglTranslatef(0.0f, -1.0f, 0.0f);
    if (best > 0.0) {
        format_time_tenths(time, sizeof time, best);
        snprintf(text, sizeof text, "Best - %s", time);
        draw_text(0, 0, 0, 1, text);
    }
    // Drawn last because it replaces the matrix the panel's text depends on.
    if (row >= 0)
        lapping_bar(rider, row);
    qzglPopMatrix();
    qzglDisable(GL_BLEND);
}

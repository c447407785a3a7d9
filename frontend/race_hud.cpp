// The race HUD: results table, status lines and the console messages on screen.
#include "frontend/race_hud.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "bike/race_shared.h"
#include "bike/rider_accessors.h"
#include "core/console.h"
#include "frontend/billboard_sort.h"
#include "frontend/hud_rules.h"
#include "frontend/main_loop.h"
#include "frontend/menu_items.h"
#include "frontend/net_hooks.h"
#include "frontend/rider_input.h"
#include "frontend/settings.h"
#include "frontend/widgets.h"
#include "race/race_state.h"
#include "race/rider_timing.h"
#include "race/standings.h"
#include "race/timing_gates.h"
#include "render/command_queue.h"
#include "render/font_text.h"
#include "render/gl_init.h"
#include "render/model_draw.h"
#include "terrain/erode_queue.h"
#include "terrain/terrain_inputs.h"

int32_t render_stats_shown;

namespace {

// Ground polygons, decals, model polygons, model vertices, billboards,
// texture changes, shader changes.
int32_t render_maxima[7];

void next_line()
{
    // Rows are drawn between y 0 and 1 of the moved origin, so the next row lands one line lower.
    // The step follows the current scale: it is half a line inside the half-size headings and
    // penalty lines.
    qzglTranslatef(0.0f, -1.0f, 0.0f);
}

// The HUD's texts stand over the sky and the ground, which may be as light
// as the text: each line gets a dark plate behind it, from `x0` to past its
// end, so that the grey text keeps at least 4.5:1 contrast over a white sky.
const float backing_alpha = 0.8f;

void draw_backing(float x0, float x1)
{
    draw_filled_rect(0.0f, 0.0f, 0.0f, backing_alpha, x0, 1.0f, x1, 0.0f);
}

void status_line(const char* text)
{
    // The plate goes down first so that the text is drawn over it. Its width follows the measured
    // text, from 0.2 left of the line's start to 0.3 past its end.
    draw_backing(-0.2f, text_width(text) + 0.3f);
    draw_text_shadowed_grey(text);
    next_line();
}

// A rider's slot record, or NULL.
rider_slot* rider_of(int32_t slot)
{
    // A number outside the array yields null just as an empty slot does, so callers test one
    // pointer and may pass any slot number.
    return slot >= 0 && slot < RIDER_SLOTS ? race.riders[slot] : nullptr;
}

// Results table; 1 when it was drawn.
int draw_results_table(int32_t viewed)
{
    const standings_entry* table;
    const int32_t count = hud_shown_table(&table);
    if (count <= 0)
        return 0;
    rider_slot* first = rider_of(table[0].slot);
    // The first row decides for the whole table: until its rider has finished nothing is drawn,
    // and the 0 tells draw_race_hud to leave the status lines at the left edge.
    if (!first || !rider_is_finished(first))
        return 0;
    const int official = race_status.race_finished;
    const double dt = race.tic_length;
    char text[1024];

    // The code below moves and rescales the origin by an amount that depends on the row count. The
    // saved matrix brings it back, so a return added further down has to pop it too.
    qzglPushMatrix();
    qzglTranslatef(0.25f, -0.25f, 0.0f);
    // One plate covers the title (y 1 to 0) and the half-size headings (0 to -0.5). The origin
    // then stands at -1.5, so the first row's plate starts at -0.5, right where this one ends.
    draw_filled_rect(0.0f, 0.0f, 0.0f, backing_alpha, 0.0f, 1.0f, 19.0f, -0.5f);
    draw_text_centred(1, 1, 1, 1, 0.0f, 19.0f, official ? "Final Results" : "Unofficial Results");
    qzglScalef(0.5f, 0.5f, 1.0f);
    next_line();
    // These bounds are in half-size units, twice those of the rows: 38 here is the table's right
    // edge at 19.
    const struct {
        const char* text;
        float x0, x1;
    } heads[] = {{"Pos.", 0, 4}, {"No.", 4, 8}, {"Lap", 8, 12.5f}, {"Gap", 12.5f, 23}, {"Best Time", 23, 33},
                 {"BLap", 33, 38}};
    for (const auto& h : heads) draw_text_centred(1, 1, 1, 1, h.x0, h.x1, h.text);
    qzglScalef(2.0f, 2.0f, 1.0f);
    next_line();

    int32_t listed = 0;
    // r is the standing and listed counts the rows drawn. Unofficial results skip riders still
    // racing, so Pos. may run 1, 2, 4 while the light bands still alternate row by row.
    for (int32_t r = 0; r < count; r++) {
        rider_slot* rider = rider_of(table[r].slot);
        if (!official && (!rider || !rider_is_finished(rider)))
            continue;
        draw_backing(0.0f, 19.0f);
        // A faint light band on every second row: brighter, it would lift
        // the grey rows' backdrop above what their text reads on.
        if (listed % 2 == 1)
            draw_filled_rect(1.0f, 1.0f, 1.0f, 0.06f, 0.0f, 1.0f, 19.0f, 0.0f);
        listed++;
        const float c = table[r].slot == viewed ? 1.0f : 0.75f;
        snprintf(text, sizeof text, "%d", r + 1);
        draw_text_right_shadowed(c, c, c, 1, 1.5f, text);
        snprintf(text, sizeof text, "%3s", rider ? rider_get_number(rider) : "");
        draw_text_right_shadowed(c, c, c, 1, 4.0f, text);
        snprintf(text, sizeof text, "L%d",
                 laps_of_position(table[r].gates_passed, track_course.laps.first_length,
                                  track_course.laps.normal_length));
        draw_text_right_shadowed(c, c, c, 1, 6.25f, text);
        snprintf(text, sizeof text, "%7.3f", results_gap_tics(table, count, r) * dt);
        draw_text_right_shadowed(c, c, c, 1, 11.0f, text);
        // A best lap of 0 means none, and a row without a rider gets the same value; the time is
        // then formatted from 0.0 and the lap shows as (0).
        const int32_t best = rider ? rider_best_lap(rider) : 0;
        format_time_millis(text, sizeof text, best > 0 ? rider_lap_time(rider, best) : 0.0);
        draw_text_right_shadowed(c, c, c, 1, 16.5f, text);
        snprintf(text, sizeof text, "(%d)", best);
        draw_text_right_shadowed(c, c, c, 1, 19.0f, text);
        next_line();
    }

    if (official) {
        char time[64];
        format_time_millis(time, sizeof time, (table[0].tic - race.gate_drop_tic) * dt);
        snprintf(text, sizeof text, "Total Race Time: %s", time);
        draw_backing(0.0f, text_width(text) + 0.3f);
        draw_text_shadowed_grey(text);
        next_line();
        next_line();
        qzglScalef(0.5f, 0.5f, 1.0f);
        for (int32_t r = 0; r < count; r++) {
            const rider_slot* rider = rider_of(table[r].slot);
            if (!rider || rider_gates_passed(rider) < 1)
                continue;
            // A table tic later than the rider's last gate passage holds added time: 12800 in the
            // table against 12640 at the gate leaves 160 tics for the penalty line. Equal tics
            // give no line.
            const int32_t last = rider_gate_time(rider, rider_gates_passed(rider) - 1);
            if (last < 0 || table[r].tic <= last)
                continue;
            const int32_t row_laps = laps_of_position(table[r].gates_passed, track_course.laps.first_length,
                                                      track_course.laps.normal_length);
            if (format_penalty_line(text, sizeof text, rider_get_number(rider), rider_laps_completed(rider), row_laps,
                                    table[r].tic - last, dt)) {
                draw_backing(0.0f, text_width(text) + 0.3f);
                draw_text_shadowed(1, 0.45f, 0.45f, 1, text);
                next_line();
            }
        }
        qzglScalef(2.0f, 2.0f, 1.0f);
        qzglTranslatef(0.0f, -0.5f, 0.0f);
    }
    qzglPopMatrix();
    return 1;
}

void draw_status_lines(int32_t viewed)
{
    char text[256];
    if (draw_fps) {
        // The longest frame since the previous HUD sets the figure, so a single slow frame shows:
        // 0.025 s gives 40.
        snprintf(text, sizeof text, "FPS - %d", max_frame_time > 0.0 ? (int)(1.0 / max_frame_time) : 0);
        status_line(text);
    }
    // The extremes cover the frames since the previous HUD.
    max_frame_time = 0.0;
    min_frame_time = 1.0;
    if (draw_time) {
        const int32_t tics = race.current_tic - race.gate_drop_tic;
        char time[64];
        format_time_tenths(time, sizeof time, tics > 0 ? tics * race.tic_length : 0.0);
        snprintf(text, sizeof text, "Time - %s ", time);
        status_line(text);
    }
    const int32_t own = race_status.local_slot;
    // The ping is that of the local player's slot, even while another rider is viewed. The slot is
    // range-checked before it reaches the network hook.
    if (draw_ping && race_status.online && own >= 0 && own < RIDER_SLOTS) {
        const double ms = race.tic_length * 1000.0;
        snprintf(text, sizeof text, "Ping - %dms (%dms offset)", (int)(net_hooks.rider_ping_tics(own) * ms),
                 (int)((net_hooks.estimated_server_tic() - race.current_tic) * ms));
        status_line(text);
    }
    const rider_slot* rider = rider_of(viewed);
    dBodyID bike = rider ? rider_get_bike_body(rider) : nullptr;
    if (draw_speed && bike) {
        const dReal* v = dBodyGetLinearVel(bike);
        const double speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        snprintf(text, sizeof text, "Speed - %.2f", speed * 0.6818182);
        status_line(text);
    }
    if (render_stats_shown) {
        // The order is that of render_maxima, and the lines below pick from both arrays by one
        // index. A count inserted here has to be inserted there, and the indexes moved.
        const int32_t now[7] = {track_terrain.ground_polygons, track_terrain.decals_drawn, model_triangle_count,
                                model_vertex_count, billboards_drawn, gl_info.texture_changes,
                                gl_info.program_switches};
        // The maxima are raised before the lines are written, so a line's max is never below the
        // count beside it. Frames drawn with the statistics off don't count.
        for (int k = 0; k < 7; k++)
            if (now[k] > render_maxima[k])
                render_maxima[k] = now[k];
        const struct {
            const char* label;
            int index;
        } lines[] = {{"Ground polygons", 0}, {"Model polygons", 2}, {"Billboards", 4}, {"Decals", 1},
                     {"Texture Changes", 5}, {"Shader Changes", 6}};
        for (const auto& l : lines) {
            snprintf(text, sizeof text, "%s - %d max=%d", l.label, now[l.index], render_maxima[l.index]);
            status_line(text);
        }
        snprintf(text, sizeof text, "Erode buffered - %d", erosion_queue.count);
        status_line(text);
    }
    if (sticky_dab_choice.index == option_yes && rider_input.sticky_dab_state)
        status_line("Dabbing!");
}

void draw_console_messages()
{
    // The count may exceed what the ring holds, so it is capped before looking back. Counting down
    // to 1 draws the oldest message first and the newest at the bottom.
    int32_t n = console.hud_count;
    if (n > console_ring_lines)
        n = console_ring_lines;
    for (int32_t k = n; k >= 1; k--) status_line(console_line_back(k));
}

} // namespace

void show_render_statistics()
{
    render_stats_shown = 1;
    memset(render_maxima, 0, sizeof render_maxima);
}

// The table restores the matrix, so the shift to its right is made here: it ends at 0.25 + 19 =
// 19.25, and the status plates begin at 19.5 - 0.2 = 19.3. Status lines come before the messages
// because each line drawn pushes the following ones down.
void draw_race_hud(int32_t slot)
{
    begin_text_layout(50.0f);
    if (draw_results_table(slot))
        qzglTranslatef(19.5f, 0.0f, 0.0f);
    draw_status_lines(slot);
    draw_console_messages();
    end_layout();
}

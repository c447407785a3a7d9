// The scrolling running-order board, its lap box and the rider name caption.
#include "frontend/running_order.h"

#include <cstdio>

#include "bike/race_shared.h"
#include "bike/rider_accessors.h"
#include "frontend/main_loop.h"
#include "frontend/hud_rules.h"
#include "frontend/widgets.h"
#include "race/race_grid.h"
#include "race/race_state.h"
#include "race/rider_timing.h"
#include "race/standings.h"
#include "race/timing_gates.h"
#include "render/command_queue.h"
#include "render/font_text.h"

namespace {

const float entry_width = board_entry_width;

// The gap of entry `row` behind the leader in tics, 0 when not known.
int32_t board_gap_tics(const standings_entry& row, const standings_entry& leader)
{
    int32_t own, lead;
    // With equal gate counts the two tics belong to the same gate and compare directly.
    if (row.gates_passed == leader.gates_passed) {
        own = row.tic;
        lead = leader.tic;
    } else {
        // Otherwise both are timed at the last gate that both have passed: with 7 gates against
        // the leader's 9, gate index 6 is looked up for each. An empty rider slot gives -1, which
        // counts as not known.
        const int32_t gates = row.gates_passed < leader.gates_passed ? row.gates_passed : leader.gates_passed;
        const rider_slot* a = race.riders[row.slot];
        const rider_slot* b = race.riders[leader.slot];
        own = a ? rider_gate_time(a, gates - 1) : -1;
        lead = b ? rider_gate_time(b, gates - 1) : -1;
    }
    return own > 0 && lead > 0 && lead < own ? own - lead : 0;
}

// Draws from the current origin and moves it right and then down as it goes, so the caller must
// wrap each entry in a matrix push and pop. The place takes 3 units, the number 3, a black strip
// 0.5 and the name 15; the gap goes one row below the name.
void draw_entry(const standings_entry& row, int32_t place, const standings_entry& leader, int gap_shown)
{
    char text[128];
    draw_filled_rect(0, 0, 0, 1, 0.0f, 2.0f, entry_width, -1.0f);
    snprintf(text, sizeof text, "%d", place);
    draw_text_centred(1, 1, 1, 1, 0.0f, 3.0f, text);
    qzglTranslatef(3.0f, 0.0f, 0.0f);
    const rider_slot* rider = race.riders[row.slot];
    draw_filled_rect(1, 1, 1, 1, 0.0f, 1.0f, 3.0f, 0.0f);
    snprintf(text, sizeof text, "%3s", rider ? rider_get_number(rider) : "");
    draw_text_centred(0, 0, 0, 1, 0.0f, 3.0f, text);
    qzglTranslatef(3.5f, 0.0f, 0.0f); // the number box and a black strip
    draw_filled_rect(1, 1, 1, 1, 0.0f, 1.0f, 15.0f, 0.0f);
    draw_text(0, 0, 0, 1, rider_names[row.slot]);
    qzglTranslatef(0.0f, -1.0f, 0.0f);
    if (gap_shown) {
        const int32_t gap = board_gap_tics(row, leader);
        if (gap > 0) {
            snprintf(text, sizeof text, "%7.3f", gap * race.tic_length);
            draw_text(1, 1, 1, 1, text);
        }
    }
}

void draw_lap_box(const standings_entry* leader, float width)
{
    begin_text_layout(40.0f);
    // The box is 5 units wide, so this puts it flush with the right edge.
    qzglTranslatef(width - 5.0f, -1.25f, 0.0f);
    const int32_t leader_laps =
        leader ? laps_of_position(leader->gates_passed, track_course.laps.first_length, track_course.laps.normal_length)
               : 0;
    const lap_box_kind kind = lap_box_for(leader_laps, race_status.finishing_lap);
    if (kind == lap_box_chequered) {
        draw_filled_rect(1, 1, 1, 1, 0.0f, 1.0f, 5.0f, 0.0f);
        // Four black quarters on the white box, alternately in the upper and lower half, make the
        // chequered pattern.
        draw_filled_rect(0, 0, 0, 1, 0.0f, 1.0f, 1.25f, 0.5f);
        draw_filled_rect(0, 0, 0, 1, 1.25f, 0.5f, 2.5f, 0.0f);
        draw_filled_rect(0, 0, 0, 1, 2.5f, 1.0f, 3.75f, 0.5f);
        draw_filled_rect(0, 0, 0, 1, 3.75f, 0.5f, 5.0f, 0.0f);
    } else {
        // Full red and blue turn the green box white for the last lap.
        const float red_blue = kind == lap_box_last_lap ? 1.0f : 0.0f;
        draw_filled_rect(red_blue, 1, red_blue, 1, 0.0f, 1.0f, 5.0f, 0.0f);
        char text[32];
        // The lap being ridden is one more than the laps done, so a leader with 0 laps, or no
        // leader, shows "Lap 1".
        snprintf(text, sizeof text, "Lap %d", leader_laps + 1);
        draw_text_centred(0, 0, 0, 1, 0.0f, 5.0f, text);
    }
    end_layout();
}

} // namespace

void draw_running_order()
{
    const standings_entry* table;
    const int32_t count = hud_shown_table(&table);
    // In warm-up the riders simulated here have no place on the server's grid.
    static standings_entry rows[RIDER_SLOTS];
    // Kept rows are packed from index 0, so places are counted without the dropped riders and
    // rows[0] is the leader for both the gaps and the lap box.
    int32_t k = 0;
    const int drop_local = race_status.online && race_in_warm_up();
    for (int32_t r = 0; r < count && r < RIDER_SLOTS; r++) {
        const int32_t slot = table[r].slot;
        // The slot later indexes the riders and their names, so a row with a slot out of range is
        // dropped here.
        if (slot < 0 || slot >= RIDER_SLOTS)
            continue;
        if (drop_local && race.slot_kinds[slot] == SLOT_SIMULATED)
            continue;
        rows[k++] = table[r];
    }

    // The layout is 40 units high, so the width follows the view's shape: about 71.1 units at
    // 16:9.
    const float width = 40.0f * overlay_half_width / overlay_half_height;
    begin_text_layout(40.0f);
    int32_t e = board_first_entry(running_time, k);
    // Entry index k stands for the blank one: with three riders the order is 0, 1, 2, blank, 0.
    // With no riders e stays 0 and the board is a plain black band.
    for (float x = board_start_x(running_time); x < width; x += entry_width) {
        qzglPushMatrix();
        qzglTranslatef(x, -0.25f, 0.0f);
        if (e < k)
            draw_entry(rows[e], e + 1, rows[0], e > 0 && k >= 2);
        else
            draw_filled_rect(0, 0, 0, 1, 0.0f, 2.0f, entry_width, -1.0f);
        qzglPopMatrix();
        e = e < k ? e + 1 : 0;
    }
    end_layout();
    draw_lap_box(k > 0 ? &rows[0] : nullptr, width);
}

void draw_rider_caption(int32_t slot)
{
    // The range check must come first, as the other tests index arrays by slot.
    if (slot < 0 || slot >= RIDER_SLOTS || !race.riders[slot] || race.slot_kinds[slot] != SLOT_FROM_HISTORY ||
        !rider_names[slot][0])
        return;
    begin_text_layout(30.0f);
    qzglTranslatef(0.0f, -28.0f, 0.0f);
    draw_text_centred_shadowed(1, 1, 1, 1, 0.0f, 30.0f * overlay_half_width / overlay_half_height, rider_names[slot]);
    end_layout();
}

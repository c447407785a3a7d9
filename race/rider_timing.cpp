/*
 * Keeps each rider's crossing tics in a list indexed by crossing number, with -1 for a crossing
 * that was not made, and derives laps, finishing, slowness and penalties from it. Recording a tic
 * leaves gates_passed alone, whereas truncating sets it along with the list. Finishing, the
 * too-slow rule and the penalty measure a rider against others through the standings table; the
 * first two also need that table sorted, leader first.
 */
#include "race/rider_timing.h"

#include "bike/rider_slot.h"
#include "core/array.h"
#include "platform/log.h"
#include "race/race_state.h"
#include "race/standings.h"
#include "race/timing_gates.h"

int32_t rider_gates_passed(const rider_slot* slot)
{
    return slot->gates_passed;
}

int32_t rider_gate_time(const rider_slot* slot, int32_t c)
{
    // The bound is the list's length, not gates_passed, so a crossing that is counted but was
    // never recorded also reads as -1.
    if (c < 0 || c >= slot->gate_tics.count) return -1;
    return ((const int32_t*)slot->gate_tics.items)[c];
}

void rider_record_gate_time(rider_slot* slot, int32_t c, int32_t tic)
{
    if (c < 0) return;
    if (c >= MAX_GATE_CROSSINGS) {
        log_printf("Gate crossing %d of rider %d is beyond any race; ignored\n", c, slot->slot);
        return;
    }
    const int32_t unmade = -1;
    // Storing crossing 5 in a list of 3 appends -1 for 3, 4 and 5 and then overwrites 5. When an
    // append fails the tic is dropped.
    while (slot->gate_tics.count <= c)
        if (!array_append(&slot->gate_tics, &unmade)) return;
    ((int32_t*)slot->gate_tics.items)[c] = tic;
}

void rider_truncate_timing(rider_slot* slot, int32_t c)
{
    if (c < 0) c = 0;
    // Only a real cut reopens the rider; truncating to the current count keeps the finished mark.
    if (c < slot->gates_passed) slot->finished = 0;
    if (slot->gate_tics.count > c) slot->gate_tics.count = c;
    slot->gates_passed = c;
    slot->touched_ground = 0;
}

int32_t rider_laps_completed(const rider_slot* slot)
{
    if (!track_has_timing() || slot->gates_passed < track_course.laps.first_length) return 0;
    // With a first lap of 10 crossings and normal laps of 12, 33 crossings give 1 + 23 / 12 = 2
    // laps and the 34th completes the third.
    return 1 + (slot->gates_passed - track_course.laps.first_length) / track_course.laps.normal_length;
}

int32_t rider_lap_tics(const rider_slot* slot, int32_t n)
{
    if (!track_has_timing()) return 0;
    int32_t completed = rider_laps_completed(slot);
    if (completed == 0) return 0;
    if (n < 0) n = completed;
    if (n == 0 || n > completed) return 0;
    // Lap 1 has no lap end before it, so it runs from the gate drop.
    int32_t start = n == 1 ? race.gate_drop_tic : rider_gate_time(slot, lap_end_crossing(n - 1));
    int32_t end = rider_gate_time(slot, lap_end_crossing(n));
    if (start < 0 || end < 0) return 0;
    return end - start;
}

float rider_lap_time(const rider_slot* slot, int32_t n)
{
    return (float)tics_to_seconds(rider_lap_tics(slot, n));
}

int32_t rider_best_lap(const rider_slot* slot)
{
    int32_t completed = rider_laps_completed(slot);
    if (completed <= 1) return 0;
    // Lap 2 is returned without a look at its time, so rider_lap_tics may still give 0 for it.
    if (completed == 2) return 2;
    int32_t best = 0, best_tics = 0;
    for (int32_t n = 2; n <= completed; n++) {
        int32_t tics = rider_lap_tics(slot, n);
        if (tics != 0 && (best == 0 || tics < best_tics)) {
            best = n;
            best_tics = tics;
        }
    }
    return best;
}

int rider_is_finished(rider_slot* slot)
{
    if (!track_has_timing()) return 0;
    if (slot->finished) return 1;
    const standings_entry* leader = standings_leader();
    if (!leader || !race.riders[leader->slot]) return 0;
    const rider_slot* first = race.riders[leader->slot];
    int32_t finishing = race_status.finishing_lap;
    int32_t leader_tic;
    if (finishing >= 1) {
        int32_t end = lap_end_crossing(finishing);
        // Crossing number end is made once the count reaches end + 1, so an equal count is still
        // one short.
        if (leader->gates_passed <= end) return 0;
        leader_tic = rider_gate_time(first, end);
    } else {
        if (leader->gates_passed <= 0) return 0;
        leader_tic = rider_gate_time(first, 0);
    }
    if (leader_tic < 0) return 0;
    int32_t completed = rider_laps_completed(slot);
    // A rider finishes at its first lap end at or after the leader's finishing tic, however many
    // laps down it is. If the leader finished at tic 5000, a lapped rider whose last lap ended at
    // 4200 rides on and finishes when it ends a lap at 5600. An unmade crossing reads -1 and so
    // never passes the test below.
    int32_t own = rider_gate_time(slot, completed > 0 ? lap_end_crossing(completed) : 0);
    if (own < leader_tic) return 0;
    slot->finished = 1;
    return 1;
}

// The newest recorded crossing among `from` down to `to`, else -1.
static int32_t newest_recorded(const rider_slot* slot, int32_t from, int32_t to)
{
    for (int32_t c = from; c >= to; c--)
        if (rider_gate_time(slot, c) >= 0) return rider_gate_time(slot, c);
    return -1;
}

static int32_t first_recorded(const rider_slot* slot, int32_t from, int32_t to)
{
    for (int32_t c = from; c <= to; c++)
        if (rider_gate_time(slot, c) >= 0) return rider_gate_time(slot, c);
    return -1;
}

int rider_too_slow(const rider_slot* slot)
{
    if (!track_has_timing()) return 0;
    int32_t gates = slot->gates_passed;
    if (gates <= 0) return 1;
    double dt = race.tic_length;
    // Checks up to the last four splits, the newest being the one still open: for i equal to gates
    // there is no recorded end, so b becomes the current tic and the rider can turn too slow while
    // still on its way to the gate.
    for (int32_t i = gates - 3 > 1 ? gates - 3 : 1; i <= gates; i++) {
        int32_t a = newest_recorded(slot, i - 1, i - 3 > 0 ? i - 3 : 0);
        if (a < 0) a = race.gate_drop_tic;
        int32_t b = first_recorded(slot, i, gates - 1);
        if (b < 0) b = race.current_tic;
        for (int32_t r = 0; r < standings_count; r++) {
            const rider_slot* other = race.riders[standings[r].slot];
            if (!other) continue;
            int32_t before = rider_gate_time(other, i - 1), at = rider_gate_time(other, i);
            if (before < 0 || at < 0) continue;
            if (standings[r].gates_passed <= i) break;
            // The first row with both crossings timed settles this split. With tics of 0.01 s, a
            // scale of 1.5 and a bias of 2, a split ridden in 400 tics allows 1.5 x 4 + 2 = 8
            // seconds.
            if (a * dt + (off_course_scale * dt * (at - before) + off_course_bias) > b * dt) break;
            return 1;
        }
    }
    return 0;
}

// Tics a rider took from crossing `from` (-1: from tic 0) to crossing `to`,
// having made every crossing in between; -1 when it did not.
static int32_t stretch_tics(const rider_slot* slot, int32_t from, int32_t to)
{
    int32_t start = from < 0 ? 0 : rider_gate_time(slot, from);
    if (start < 0) return -1;
    for (int32_t c = from + 1; c < to; c++)
        if (rider_gate_time(slot, c) < 0) return -1;
    int32_t end = rider_gate_time(slot, to);
    if (end < 0 || end - start < 0) return -1;
    return end - start;
}

// What the field took for the stretch from crossing `from` to `to`, in tics.
static int32_t expected_stretch_tics(int32_t from, int32_t to)
{
    int64_t sum = 0;
    int32_t rows = 0;
    int32_t length = to - from;
    for (int32_t r = 0; r < standings_count; r++) {
        int32_t slot_index = standings[r].slot;
        const rider_slot* other = race.riders[slot_index];
        if (!other) continue;
        if (race_in_warm_up() && race.slot_kinds[slot_index] == SLOT_SIMULATED) continue;
        if (from < track_course.laps.first_length) {
            int32_t tics = stretch_tics(other, from, to);
            if (tics >= 0) {
                sum += tics;
                rows++;
            }
            continue;
        }
        int64_t lap_sum = 0;
        int32_t counted = 0;
        const lap_table& laps = track_course.laps;
        // Moves the stretch back to its first occurrence after lap 1 and then steps lap by lap.
        // With lap lengths 10 and 12, crossing 37 maps to 10 + 27 % 12 = 13, followed by 25 and
        // 37.
        for (int32_t start = laps.first_length + (from - laps.first_length) % laps.normal_length;
             start + length < standings[r].gates_passed; start += laps.normal_length) {
            int32_t tics = stretch_tics(other, start, start + length);
            if (tics >= 0) {
                lap_sum += tics;
                counted++;
            }
        }
        if (counted > 0) {
            // Each rider adds one average, so a rider with many laps weighs no more than one with
            // a single lap.
            sum += lap_sum / counted;
            rows++;
        }
    }
    return rows > 0 ? (int32_t)(sum / rows) : seconds_to_tics(60.0);
}

int32_t cut_course_penalty(const rider_slot* slot)
{
    if (!track_has_timing()) return 0;
    int32_t penalty = 0, last = 0, skipped = 0;
    for (int32_t j = 0; j < slot->gates_passed; j++) {
        int32_t tic = rider_gate_time(slot, j);
        if (tic < 0) {
            skipped++;
            continue;
        }
        if (skipped > 0) {
            // If crossing 4 was made at tic 1000, 5 and 6 were missed and 7 came at 1300, the
            // stretch is 4 to 7. An expected 500 tics plus 128 makes 628, and the 300 taken leave
            // a penalty of 328. Misses after the last made crossing cost nothing, as no later tic
            // closes the stretch.
            int32_t expected = expected_stretch_tics(j - skipped - 1, j) + 128;
            if (tic - last < expected) penalty += expected - (tic - last);
        }
        last = tic;
        skipped = 0;
    }
    return penalty;
}

/*
 * Ranks the riders, settles which lap ends a timed race and closes the race once no rider keeps it
 * open. Each update refills and sorts the running table first, because the lap rules and the
 * finish test read the leader from its first row. On closing, a separate table is filled,
 * penalised and sorted again, so the running standings stay free of penalties. The lap rules write
 * to race_status, where the finish test in the same update picks up the finishing lap.
 */
#include "race/standings.h"

#include "race/points_series.h"
#include "race/rider_history.h"
#include "race/race_state.h"
#include "race/results_file.h"
#include "race/rider_timing.h"
#include "race/timing_gates.h"

standings_entry standings[RIDER_SLOTS];
standings_entry final_results[RIDER_SLOTS];
int32_t standings_count;

// Row a belongs behind row b.
static int behind(const standings_entry& a, const standings_entry& b)
{
    if (a.gates_passed != b.gates_passed) return a.gates_passed < b.gates_passed;
    if (a.tic != b.tic) return a.tic > b.tic;
    // Slots are distinct, so no two rows tie and the heap sort, which is not stable, still gives a
    // single possible order.
    return a.slot > b.slot;
}

// Expects both subtrees below root to be heaps already; the row sinks until neither child belongs
// further behind than it does.
static void sift_down(standings_entry* rows, int32_t root, int32_t count)
{
    for (;;) {
        int32_t child = 2 * root + 1;
        if (child >= count) return;
        if (child + 1 < count && behind(rows[child + 1], rows[child])) child++;
        if (!behind(rows[child], rows[root])) return;
        standings_entry swap = rows[root];
        rows[root] = rows[child];
        rows[child] = swap;
        root = child;
    }
}

void sort_standings(standings_entry* rows, int32_t count)
{
    // The hindmost row at the top of the heap; each extraction moves it to
    // the end.
    for (int32_t i = count / 2 - 1; i >= 0; i--) sift_down(rows, i, count);
    for (int32_t end = count - 1; end > 0; end--) {
        standings_entry swap = rows[0];
        rows[0] = rows[end];
        rows[end] = swap;
        sift_down(rows, 0, end);
    }
}

const standings_entry* standings_leader()
{
    return standings_count > 0 ? &standings[0] : nullptr;
}

static int32_t fill_rows(standings_entry* rows)
{
    int32_t count = 0;
    for (int32_t s = 0; s < RIDER_SLOTS; s++) {
        const rider_slot* slot = race.riders[s];
        if (!slot) continue;
        int32_t gates = slot->gates_passed;
        // The last crossing made has number gates - 1. Its tic is -1 when it was counted without
        // being recorded.
        int32_t tic = gates > 0 ? rider_gate_time(slot, gates - 1) : 0;
        rows[count++] = {s, gates, gates > 0 ? tic : 0};
    }
    return count;
}

static const rider_slot* leader_rider()
{
    return standings_count > 0 ? race.riders[standings[0].slot] : nullptr;
}

static void fix_half_way_lap()
{
    const rider_slot* leader = leader_rider();
    // The lap is fixed once; later updates leave it as it is.
    if (race_status.half_way_lap != LAP_NOT_FIXED || !leader) return;
    if (race.current_tic < race.gate_drop_tic + race_status.race_length / 2) return;
    const lap_table& laps = track_course.laps;
    // This is the lap the leader is riding. With lap lengths 10 and 12, 25 crossings mean two laps
    // done, and 15 / 12 + 2 gives lap 3.
    race_status.half_way_lap =
        rider_laps_completed(leader) > 0 ? (leader->gates_passed - laps.first_length) / laps.normal_length + 2 : 1;
}

static void fix_finishing_lap()
{
    const rider_slot* leader = leader_rider();
    int32_t time_up = race.gate_drop_tic + race_status.race_length;
    if (!leader || race.current_tic < time_up) return;
    // The search begins a lap before the leader's last completed one, no later than the finishing
    // lap known so far, and walks forward from there.
    int32_t lap = rider_laps_completed(leader) - 1;
    if (lap > race_status.finishing_lap) lap = race_status.finishing_lap;
    if (lap < 1) lap = 1;
    for (;; lap++) {
        int32_t end = lap_end_crossing(lap);
        int32_t first = -1;
        for (int32_t r = 0; r < standings_count; r++) {
            const rider_slot* slot = race.riders[standings[r].slot];
            int32_t tic = slot ? rider_gate_time(slot, end) : -1;
            if (tic >= 0 && (first < 0 || tic < first)) first = tic;
        }
        if (first < 0) return;
        // The first lap that anyone ends at or after time_up is the one in which time ran out, and
        // race_status.laps are added to it. With 2 such laps, time up at 10000 and lap 5 first
        // ended at 9800, the finishing lap is raised to at least 8; lap 6 first ended at 10400
        // then limits it to 8.
        if (first >= time_up) {
            if (race_status.laps + lap < race_status.finishing_lap) race_status.finishing_lap = race_status.laps + lap;
            return;
        }
        if (race_status.laps + lap + 1 > race_status.finishing_lap)
            race_status.finishing_lap = race_status.laps + lap + 1;
    }
}

// A rider not yet finished keeps the race open.
static int keeps_race_running(int32_t slot_index)
{
    int32_t kind = race.slot_kinds[slot_index];
    if (!race_status.online) {
        if (kind == SLOT_FROM_HISTORY) return history_rider_counts(slot_index);
        return 1;
    }
    if (kind == SLOT_SIMULATED && race_in_warm_up()) return 0;
    if (slot_index == race_status.local_slot) return 1;
    // Online, riders other than the local one hold the race open only while remote_rider_recent
    // accepts them.
    return remote_rider_recent(slot_index);
}

// A rider's penalty is paid in whole laps of its best lap's length while it
// outweighs one, never below the first lap and only with a timed best lap.
static void apply_penalty(standings_entry* row, const rider_slot* slot)
{
    int32_t penalty = cut_course_penalty(slot);
    if (rider_laps_completed(slot) > 1) {
        int32_t best = rider_lap_tics(slot, rider_best_lap(slot));
        const lap_table& laps = track_course.laps;
        // With a best lap of 3000 tics, a penalty of 7000 and laps of 12 crossings, 46 crossings
        // drop to 34 and then 22, and the remaining 1000 tics go on the time. A best lap of 0
        // would take laps away without reducing the penalty, hence the first test.
        while (best > 0 && best < penalty && row->gates_passed - laps.normal_length >= laps.first_length) {
            row->gates_passed -= laps.normal_length;
            penalty -= best;
        }
    }
    row->tic += penalty;
}

int update_standings()
{
    standings_count = fill_rows(standings);
    sort_standings(standings, standings_count);
    if (track_has_timing() && race_status.race_length > 0) {
        fix_half_way_lap();
        fix_finishing_lap();
    }
    for (int32_t r = 0; r < standings_count; r++) {
        rider_slot* slot = race.riders[standings[r].slot];
        // The first rider still out ends the update, returning the flag as it stands. Riders that
        // do not count are passed over even if unfinished, and with no riders at all the race
        // closes at once.
        if (!rider_is_finished(slot) && keeps_race_running(standings[r].slot)) return race_status.race_finished;
    }
    int32_t count = fill_rows(final_results);
    for (int32_t r = 0; r < count; r++) apply_penalty(&final_results[r], race.riders[final_results[r].slot]);
    sort_standings(final_results, count);
    // Results are saved only if the winner after penalties has really finished, not merely been
    // passed over by the loop above.
    if (count > 0 && race.riders[final_results[0].slot]->finished) save_results(final_results, count);
    race_status.race_finished = 1;
    store_series_race();
    return 1;
}

int refresh_standings()
{
    // Closing saves the results and stores the series race, so a finished race must not go through
    // update_standings again.
    if (race_status.race_finished) return 1;
    return update_standings();
}

int32_t standings_gap(const standings_entry* table, int32_t count, int32_t a, int32_t b)
{
    if (count <= 1) return 0;
    if (table[a].gates_passed == table[b].gates_passed) return table[b].tic - table[a].tic;
    // Riders on different counts are compared at the last crossing both have reached: with 20 and
    // 18 crossings that is number 17. A tic of 0 or less there means no gap can be given.
    int32_t gates = table[a].gates_passed < table[b].gates_passed ? table[a].gates_passed : table[b].gates_passed;
    const rider_slot* ra = race.riders[table[a].slot];
    const rider_slot* rb = race.riders[table[b].slot];
    int32_t ta = ra ? rider_gate_time(ra, gates - 1) : -1, tb = rb ? rider_gate_time(rb, gates - 1) : -1;
    if (ta <= 0 || tb <= 0) return 0;
    return tb - ta;
}

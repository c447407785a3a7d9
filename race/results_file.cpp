/*
 * Writes a finished race as text: a header, a table with a row for each finished rider, then a
 * block of gate times per rider, broken into lines at lap ends. Saving begins a save, passes its
 * stream to the writer and commits it last. Rows keep the caller's order, and both passes skip the
 * same riders.
 */
#include "race/results_file.h"

#include <cstdio>
#include <ctime>

#include "bike/bike_info.h"
#include "core/vfs_save.h"
#include "core/vfs.h"
#include "platform/log.h"
#include "race/race_state.h"
#include "race/rider_timing.h"
#include "race/standings.h"
#include "race/timing_gates.h"
#include "terrain/terrain_inputs.h"

static void print_time(vfs_file* file, int32_t milliseconds)
{
    // 83456 ms gives 1:23.456, with the minutes padded to three places.
    vfs_printf(file, "%3d:%02d.%03d", milliseconds / 60000, milliseconds / 1000 % 60, milliseconds % 1000);
}

static int32_t laps_of_gates(int32_t gates)
{
    // The first lap has its own length. With 10 gates in the first lap and 8 in later ones, 26
    // gates give 1 + 16 / 8 = 3 laps; fewer than 10 give 0.
    if (!track_has_timing() || gates < track_course.laps.first_length) return 0;
    return 1 + (gates - track_course.laps.first_length) / track_course.laps.normal_length;
}

void write_results(vfs_file* file, const standings_entry* rows, int32_t count, const char* track, int64_t date)
{
    double dt = race.tic_length;
    vfs_printf(file, "Time=%.2f|Laps=%d|Track=%s|Date=%ld\r\n", race_status.race_length * dt, race_status.laps, track,
               (long)date);
    vfs_printf(file, "%4s | %12s | %4s | %10s | %4s | %10s\r\n", "No.", "Bike", "Laps", "Total Time", "BLap",
               "Best Time");
    for (int32_t r = 0; r < count; r++) {
        const rider_slot* slot = race.riders[rows[r].slot];
        if (!slot || !slot->finished) continue;
        vfs_printf(file, "%4s | %12s | %4d | ", slot->number, rider_get_bike_info(slot)->name,
                   laps_of_gates(rows[r].gates_passed));
        // Race time counts from the gate drop, not from tic 0, and is cut to whole milliseconds.
        print_time(file, (int32_t)((rows[r].tic - race.gate_drop_tic) * dt * 1000));
        int32_t best = rider_best_lap(slot);
        vfs_printf(file, " | %4d | ", best);
        print_time(file, (int32_t)(rider_lap_time(slot, best) * 1000));
        vfs_printf(file, "\r\n");
    }
    for (int32_t r = 0; r < count; r++) {
        const rider_slot* slot = race.riders[rows[r].slot];
        if (!slot || !slot->finished) continue;
        vfs_printf(file, "\r\n%d\r\n", slot->gates_passed);
        for (int32_t c = 0; c < slot->gates_passed; c++) {
            const lap_table& laps = track_course.laps;
            // With lap lengths of 10 and 8, lines start at gates 0, 10 and 18; the entries between
            // get a separating space.
            int line_start = c == 0 || (c >= laps.first_length && (c - laps.first_length) % laps.normal_length == 0);
            if (!line_start) vfs_putc(file, ' ');
            int32_t tic = rider_gate_time(slot, c);
            if (tic < 0)
                vfs_printf(file, "%8d", -1);
            else
                vfs_printf(file, "%8.3f", (tic - race.gate_drop_tic) * dt);
            // The last gate passed ends its line even in the middle of a lap.
            int line_end = c + 1 == slot->gates_passed || crossing_completes_lap(c);
            if (line_end) vfs_printf(file, "\r\n");
        }
    }
}

int save_results(const standings_entry* rows, int32_t count)
{
    vfs_save save;
    if (!vfs_save_begin(&save, "@results.txt")) {
        log_printf("Can't write results to @results.txt\n");
        return 0;
    }
    write_results(save.stream, rows, count, track_folder, (int64_t)time(nullptr));
    int ok = vfs_save_commit(&save);
    if (!ok) log_printf("Can't write results to @results.txt\n");
    return ok;
}

// The HUD's rules without drawing: tables, times, board cycle, dials and map dots.
#include "frontend/hud_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "race/race_state.h"
#include "race/standings.h"

// Only the table pointer depends on the finish; both tables are read with standings_count rows.
int32_t hud_shown_table(const standings_entry** rows)
{
    *rows = race_status.race_finished ? final_results : standings;
    return standings_count;
}

int32_t laps_of_position(int32_t gates, int32_t first_length, int32_t normal_length)
{
    // The guard also keeps the division below from a zero lap length. With a first lap of 12 gates
    // and a normal lap of 10, position 11 gives 0, 12 to 21 give 1 and 22 gives 2.
    if (normal_length <= 0 || gates < first_length)
        return 0;
    return (gates - first_length) / normal_length + 1;
}

// Whole milliseconds or tenths, rounded down, never negative.
static void split_time(double seconds, int32_t per_second, int32_t* minutes, int32_t* whole, int32_t* part)
{
    // Written as a negated test so that NaN becomes 0 along with negative times.
    if (!(seconds > 0.0))
        seconds = 0.0;
    // The small addition keeps a product that rounds to just under a whole unit from losing that
    // unit. For 75.25 s in milliseconds, units is 75250: part 250, total 75, so 15 seconds and 1
    // minute.
    const long long units = (long long)(seconds * per_second + 1e-6);
    *part = (int32_t)(units % per_second);
    const long long total = units / per_second;
    *whole = (int32_t)(total % 60);
    *minutes = (int32_t)std::min<long long>(total / 60, 999999);
}

void format_time_millis(char* out, size_t size, double seconds)
{
    int32_t m, s, ms;
    split_time(seconds, 1000, &m, &s, &ms);
    snprintf(out, size, "%d:%02d.%03d", m, s, ms);
}

void format_time_tenths(char* out, size_t size, double seconds)
{
    int32_t m, s, tenths;
    split_time(seconds, 10, &m, &s, &tenths);
    snprintf(out, size, "%d:%02d.%d", m, s, tenths);
}

int32_t results_gap_tics(const standings_entry* table, int32_t count, int32_t row)
{
    // With fewer than two rows the leader would have no row 1 to be compared with.
    if (count < 2)
        return 0;
    const int32_t g = standings_gap(table, count, row, row == 0 ? 1 : row - 1);
    return g <= 0 ? -g : 0;
}

int format_penalty_line(char* out, size_t size, const char* number, int32_t laps_completed, int32_t laps_of_row,
                        int32_t penalty_tics, double tic_length)
{
    // Without a penalty the buffer is still set to an empty string, provided it has room for the
    // terminator.
    if (penalty_tics <= 0) {
        if (size)
            out[0] = 0;
        return 0;
    }
    int n = snprintf(out, size, "%3s penalized ", number);
    const int32_t lost = laps_completed - laps_of_row;
    // snprintf returns the length it wanted, so n may pass the end of the buffer; appending then
    // would write outside it and wrap size - n. Once the text is cut, the later pieces are
    // skipped, yet the result is still 1.
    if (lost > 0 && n >= 0 && (size_t)n < size)
        n += snprintf(out + n, size - n, "%d %s ", lost, lost == 1 ? "lap" : "laps");
    if (n >= 0 && (size_t)n < size)
        snprintf(out + n, size - n, "%.2f seconds for cutting track", penalty_tics * tic_length);
    return 1;
}

int32_t board_first_entry(double clock_seconds, int32_t rows)
{
    const double s = 0.5 * clock_seconds;
    const double cycle = (double)rows + 1.0;
    // With 4 rows the cycle is 5: at 9 s, s is 4.5 and the first entry is 4, the blank one; at 10
    // s it is back at 0.
    double e = std::fmod(std::floor(s), cycle);
    // fmod keeps the sign of its first operand, so a negative clock is brought back into the
    // cycle.
    if (e < 0)
        e += cycle;
    return (int32_t)e;
}

float board_start_x(double clock_seconds)
{
    const double s = 0.5 * clock_seconds;
    // Slides from 0 towards minus one entry width, then jumps back just as board_first_entry moves
    // on by one, so the motion looks unbroken if both get the same clock. At 9 s it is -10.75.
    return (float)((std::floor(s) - s) * board_entry_width);
}

lap_box_kind lap_box_for(int32_t leader_laps, int32_t finishing_lap)
{
    // For a race of 5 laps, a leader on 3 gives green, on 4 the last lap, and on 5 or more
    // chequered.
    if (leader_laps >= finishing_lap)
        return lap_box_chequered;
    return leader_laps + 1 == finishing_lap ? lap_box_last_lap : lap_box_green;
}

float needle_degrees(float rpm)
{
    // 0 rpm points at -135 degrees, 8000 rpm straight up and 16000 rpm at +135; nothing is
    // clamped.
    return (rpm * 4.6875e-5f - 0.375f) * 360.0f;
}

void gear_cell(int32_t gear, int32_t* column, int32_t* row)
{
    // Kept inside the grid for any gear value, negative ones included.
    *column = ((gear % 3) + 3) % 3;
    *row = (((gear / 3) % 3) + 3) % 3;
}

void map_dot_position(float x, float z, float extent, float half, float* u, float* v)
{
    // The cap at 0.5 keeps lo from exceeding hi, which std::clamp does not allow.
    const float lo = std::min(half, 0.5f), hi = 1.0f - lo;
    const float su = extent > 0.0f ? x / extent : 0.5f, sv = extent > 0.0f ? z / extent : 0.5f;
    // NaN from a broken body lands in the middle rather than anywhere.
    *u = std::isfinite(su) ? std::clamp(su, lo, hi) : 0.5f;
    *v = std::isfinite(sv) ? std::clamp(sv, lo, hi) : 0.5f;
}

float map_outline_half_size(float map_scale)
{
    return (1.0f / 64.0f) / map_scale;
}

float map_dot_half_size(float map_scale)
{
    return (1.0f / 128.0f) / map_scale;
}

float start_caption_alpha(double seconds)
{
    // NaN fails the comparison and hides the caption. It is opaque up to 2 s and at half strength
    // at 2.5 s.
    if (!(seconds < 3.0))
        return 0.0f;
    return (float)std::clamp(3.0 - seconds, 0.0, 1.0);
}

void format_race_length(char* out, size_t size, int32_t race_length_tics, int32_t laps, double tic_length)
{
    if (race_length_tics <= 0) {
        snprintf(out, size, "%d laps", laps);
        return;
    }
    // Rounds to the nearest minute: 281.25 s is 4.69 minutes and shows as 5.
    const int32_t minutes = (int32_t)(race_length_tics * tic_length / 60.0 + 0.5);
    if (laps > 0)
        snprintf(out, size, "%d minutes + %d laps", minutes, laps);
    else
        snprintf(out, size, "%d minutes", minutes);
}

void format_lapping_riders(char* out, size_t size, const lapping_row* ahead, int32_t count, int32_t own_gates,
                           int32_t own_tic, const int32_t* own_crossings, int32_t crossing_count,
                           int32_t first_length, int32_t normal_length, double tic_length)
{
    if (!size)
        return;
    out[0] = 0;
    if (normal_length <= 0 || own_gates < first_length)
        return;
    size_t used = 0;
    for (int32_t j = 0; j < count; j++) {
        const int32_t q = ahead[j].gates;
        if (own_gates >= q)
            continue;
        // Takes off the fewest whole laps that bring q to the viewed rider's position or behind
        // it. With own_gates 25, q 32 and laps of 10, k is 0 and position 22 is compared, stored
        // at index 21; with q 36, k is 1 and the position is 16.
        const int32_t k = (q - own_gates - 1) / normal_length;
        const int32_t index = q - normal_length * (k + 1) - 1;
        const int32_t t = index >= 0 && index < crossing_count ? own_crossings[index] : -1;
        if (t < 0)
            continue;
        const int32_t u = ahead[j].tic;
        const double behind = (u - t) * tic_length;
        if (u < t || (own_tic - t) * tic_length > 15.0 || !(behind > 0.0 && behind <= 3.0))
            continue;
        char item[64];
        const int n = snprintf(item, sizeof item, " %.5s (%.1f) ", ahead[j].number ? ahead[j].number : "", behind);
        // An item that does not fit whole, terminator included, ends the list, so no entry is cut
        // in half.
        if (n <= 0 || used + (size_t)n >= size)
            break;
        memcpy(out + used, item, (size_t)n + 1);
        used += (size_t)n;
    }
}

float lean_angle(const float normal_in_bike[3])
{
    return std::atan2(normal_in_bike[0], normal_in_bike[1]);
}

int32_t arc_band_segments(float a, float b)
{
    // A quarter turn gives 15.5, cut to 15, plus 1: 16 segments. An empty band still gets one.
    return (int32_t)(std::fabs(b - a) * 31.0f / 3.14159265358979f) + 1;
}

int32_t running_standings_leader_gates()
{
    const standings_entry* leader = standings_leader();
    return leader ? leader->gates_passed : -1;
}

int race_is_finished()
{
    return race_status.race_finished;
}

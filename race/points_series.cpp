// Points series: reading ".series" files and their standings, ranking, storing races.
#include "race/points_series.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bike/race_shared.h"
#include "core/alloc.h"
#include "core/file_problems.h"
#include "platform/log.h"
#include "core/intern.h"
#include "core/vfs.h"
#include "core/vfs_save.h"
#include "race/race_state.h"
#include "race/standings.h"
#include "race/rider_timing.h"
#include "race/track_list.h"
#include "render/render_options.h"

// The two -1 values mean no series is entered: with them store_series_race returns before it
// touches the list and running_series_event_name gives NULL.
series_book_record series_book = {nullptr, 0, 0, -1, -1};

namespace {

// Checked on the length without a NUL. A longer series name, event name, track folder or skill
// word makes the file invalid; it is not cut.
const size_t longest_name = 1023;
// A rider number must print into a slot's number text and keep its grid
// code (1000 + number) in range.
const int32_t largest_rider_number = 9999999;
// Minutes whose race length in tics still fits 32 bits.
const int32_t longest_race_minutes = 279620;

// Whitespace-separated words over a text that need not end in a NUL.
struct word_reader {
    // The next unread character. It only moves forward, also when a read fails, so consecutive
    // reads share one word_reader and no item can be tried again as another type.
    const char* at;
    // One past the last character. It is tested before every look at *at, since nothing else stops
    // the scan in a text without a NUL.
    const char* end;
};

// The cast matters: isspace is undefined for a negative char, which a byte above 127 can be.
void skip_space(word_reader* r)
{
    while (r->at < r->end && isspace((unsigned char)*r->at)) r->at++;
}

// One bare word; 0 at the end of the text.
int next_word(word_reader* r, std::string* out)
{
    // A NUL ends a word and is not whitespace, so once the reader stands on one, every later call
    // returns 0 and the rest of the text stays unread.
    skip_space(r);
    const char* start = r->at;
    while (r->at < r->end && *r->at && !isspace((unsigned char)*r->at)) r->at++;
    out->assign(start, (size_t)(r->at - start));
    return !out->empty();
}

// A name: text between double quotes, or one word; at most 1023 characters.
int next_name(word_reader* r, std::string* out)
{
    // With "Dirt Cup" 5 in the text, quotes included, this gives Dirt Cup and leaves the reader at
    // the blank before the 5. A missing closing quote and an empty pair of quotes both fail.
    skip_space(r);
    if (r->at < r->end && *r->at == '"') {
        const char* start = ++r->at;
        while (r->at < r->end && *r->at && *r->at != '"') r->at++;
        if (r->at >= r->end || *r->at != '"')
            return 0;
        out->assign(start, (size_t)(r->at - start));
        // Past the closing quote, or the next read would take it as the start of a name.
        r->at++;
        return !out->empty() && out->size() <= longest_name;
    }
    // A quote further inside a bare word is an ordinary character of it.
    return next_word(r, out) && out->size() <= longest_name;
}

// A decimal integer word with an optional sign that fits 32 bits.
int next_integer(word_reader* r, int32_t* out)
{
    // The whole word must be a number: "12a" fails rather than giving 12. *out is written only on
    // success.
    std::string word;
    if (!next_word(r, &word))
        return 0;
    size_t i = word[0] == '-' || word[0] == '+' ? 1 : 0;
    // A sign alone is no number.
    if (i == word.size())
        return 0;
    long long value = 0;
    for (; i < word.size(); i++) {
        if (!isdigit((unsigned char)word[i]))
            return 0;
        value = value * 10 + (word[i] - '0');
        // The limit is one above INT_MAX so that the digits of -2147483648 pass before the sign is
        // applied. Testing after each digit also keeps a very long run of digits from overflowing
        // the 64-bit value.
        if (value > (long long)INT_MAX + 1)
            return 0;
    }
    if (word[0] == '-')
        value = -value;
    // Refuses 2147483648 without a minus, which the test inside the loop lets through.
    if (value < INT_MIN || value > INT_MAX)
        return 0;
    *out = (int32_t)value;
    return 1;
}

// The match is exact and case counts. Any other word gives 2, so the skill word's spelling never
// makes a file invalid.
int32_t skill_of_word(const std::string& word)
{
    if (word == "Novice")
        return 0;
    if (word == "Amateur")
        return 1;
    return 2;
}

// An exact comparison against each listed folder, the first match winning. The -1 for no match
// makes parse_event reject the whole series.
int32_t track_index_of(const std::string& folder)
{
    for (int32_t i = 0; i < track_list.count; i++)
        if (track_list.folders[i] && folder == track_list.folders[i])
            return i;
    return -1;
}

// The constant 0 lets a parser log the reason and fail in one return statement.
int invalid(const char* file_name, const char* what)
{
    log_printf("Points series %s is invalid: %s\n", file_name, what);
    return 0;
}

// The table is cleared to its full 160 entries first, so finishing places beyond the 40 given by
// the file earn 0.
int read_points_table(word_reader* r, int32_t* table)
{
    for (int32_t i = 0; i < series_table_entries; i++) table[i] = 0;
    for (int32_t i = 0; i < series_file_points; i++)
        if (!next_integer(r, &table[i]))
            return 0;
    return 1;
}

// The words come in this order: name, track folder, minutes, laps, 40 place points, 40 leg points.
// The places and ranks are left alone here; clear_results sets them once the rider count is in the
// record.
int parse_event(word_reader* r, series_event* event, const char* file_name)
{
    std::string name, folder;
    if (!next_name(r, &name))
        return invalid(file_name, "an event name is missing");
    if (!next_name(r, &folder))
        return invalid(file_name, "an event's track is missing");
    // The local string ends with this call, so the event keeps the interned pointer instead.
    event->name = intern_string(name.c_str());
    event->track = track_index_of(folder);
    if (event->track < 0) {
        log_printf("Points series %s is invalid: track %s is not installed\n", file_name, folder.c_str());
        return 0;
    }
    if (render_options.verbose)
        log_printf("  event %s (%s)\n", folder.c_str(), event->name);
    if (!next_integer(r, &event->minutes) || !next_integer(r, &event->laps))
        return invalid(file_name, "an event's minutes and laps are missing");
    if (event->minutes < 0 || event->minutes > longest_race_minutes || event->laps < 0)
        return invalid(file_name, "an event's minutes or laps are out of range");
    if (!read_points_table(r, event->place_points))
        return invalid(file_name, "an event's place points are incomplete");
    if (!read_points_table(r, event->leg_points))
        return invalid(file_name, "an event's leg points are incomplete");
    if (render_options.verbose)
        log_printf("  event %s (%s)\n", folder.c_str(), event->name);
    return 1;
}

// Needs rider_count, event_count and events already set. The places get rider_count because a
// zeroed place would read as a win.
void clear_results(points_series* series)
{
    series->events_run = 0;
    for (int32_t e = 0; e < series->event_count; e++)
        for (int32_t i = 0; i < series_table_entries; i++) {
            series->events[e].places[i] = series->rider_count;
            series->events[e].ranks[i] = 0;
        }
}

std::string with_suffix(const char* name, const char* suffix)
{
    return std::string(name) + suffix;
}

} // namespace

// ---- Reading ----

int parse_points_series(points_series* series, const char* text, size_t size, const char* file_name)
{
    *series = points_series{};
    // A null text becomes an empty range, which fails at the series name.
    word_reader r = {text, text + (text ? size : 0)};
    std::string name, skill;
    if (!next_name(&r, &name))
        return invalid(file_name, "the series name is missing");
    int32_t riders = 0;
    if (!next_integer(&r, &riders) || !next_word(&r, &skill) || skill.size() > longest_name)
        return invalid(file_name, "the rider count and skill are missing");
    if (riders < 0 || riders > series_max_robots)
        return invalid(file_name, "the rider count is out of range");
    if (render_options.verbose)
        log_printf("series %s (%s)\n", file_name, name.c_str());
    // The record is built here and copied to the caller only after the last check. The events
    // array is allocated after that check too, so the early returns have nothing to free and leave
    // the caller's record zeroed.
    points_series read = {};
    read.rider_count = riders;
    read.skill = skill_of_word(skill);
    for (int32_t i = 0; i < riders; i++) {
        if (!next_integer(&r, &read.rider_numbers[i]))
            return invalid(file_name, "a rider number is missing");
        if (read.rider_numbers[i] < 0 || read.rider_numbers[i] > largest_rider_number)
            return invalid(file_name, "a rider number is out of range");
    }
    int32_t events = 0;
    if (!next_integer(&r, &events) || events < 0)
        return invalid(file_name, "the event count is missing");
    // Every event takes at least 84 words, so a count the text cannot hold
    // fails before anything large is allocated.
    std::vector<series_event> parsed;
    for (int32_t e = 0; e < events; e++) {
        series_event event = {};
        if (!parse_event(&r, &event, file_name))
            return 0;
        parsed.push_back(event);
    }
    read.name = intern_string(name.c_str());
    read.standings_file = intern_string(with_suffix(file_name, "_standings").c_str());
    read.event_count = events;
    // A series of no events is valid and keeps a null events pointer.
    if (events > 0) {
        read.events = (series_event*)checked_malloc(sizeof(series_event) * (uint64_t)events);
        memcpy(read.events, parsed.data(), sizeof(series_event) * (size_t)events);
    }
    *series = read;
    // Has to follow the copy, as it works from the counts and the events array in *series.
    clear_results(series);
    return 1;
}

void parse_series_standings(points_series* series, const char* text, size_t size)
{
    // Events the text does not reach keep this state: no places and rank 0.
    clear_results(series);
    word_reader r = {text, text + (text ? size : 0)};
    const int32_t n = series->rider_count;
    // One number per robot and a last one for the player.
    std::vector<int32_t> group((size_t)n + 1);
    while (series->events_run < series->event_count) {
        // The group is read whole before the event is touched, so a group that breaks off halfway
        // leaves its event as not run.
        for (int32_t i = 0; i <= n; i++)
            if (!next_integer(&r, &group[(size_t)i])) {
                rank_series(series);
                return;
            }
        // A place outside the riders' range (the file may be old or
        // edited) counts as not placed, or first, never past the tables.
        series_event& event = series->events[series->events_run++];
        // With 5 robots the file's places run from 1 to 6: a 1 is stored as 0, a 9 is clamped to 6
        // and stored as 5, and a 0 becomes 1 and is stored as 0.
        for (int32_t i = 0; i <= n; i++) event.places[i] = std::clamp(group[(size_t)i], 1, n + 1) - 1;
    }
    rank_series(series);
}

// The counterpart of parse_series_standings: a rider not placed is written as rider_count + 1 and
// reads back as rider_count.
size_t format_series_standings(const points_series* series, char* out, size_t size)
{
    std::string text;
    for (int32_t e = 0; e < series->events_run && e < series->event_count; e++) {
        for (int32_t i = 0; i <= series->rider_count; i++)
            text += std::to_string(series->events[e].places[i] + 1) + " ";
        text += "\n";
    }
    // Strictly greater, to leave room for the NUL. When the buffer is too small nothing at all is
    // copied into it.
    if (out && size > text.size())
        memcpy(out, text.c_str(), text.size() + 1);
    return text.size();
}

int read_points_series(points_series* series, const char* name)
{
    char* text = file_to_string(name);
    if (!text) {
        *series = points_series{};
        log_printf("Can't read points series %s\n", name);
        return 0;
    }
    // Nothing in the record points into the text, which is why it can be freed before the result
    // is looked at.
    const int ok = parse_points_series(series, text, strlen(text), name);
    checked_free(text);
    if (!ok)
        return 0;
    // A missing or unreadable standings file: no event run yet.
    vfs_file* probe = vfs_open(series->standings_file, "rb");
    // This handle only tells whether the file exists. Without one, the cleared results from
    // parse_points_series stand and the read still succeeds.
    if (probe) {
        vfs_close(probe);
        char* standings = file_to_string(series->standings_file);
        if (standings) {
            parse_series_standings(series, standings, strlen(standings));
            checked_free(standings);
        }
    }
    return 1;
}

void free_points_series(points_series* series)
{
    // The record owns only its events array. The name strings are interned and shared, so they are
    // not freed with it.
    checked_free(series->events);
    *series = points_series{};
}

void free_series_list()
{
    // The events arrays go first, since the pointers to them are inside the list freed next.
    for (int32_t i = 0; i < series_book.series_count && series_book.series_list; i++)
        free_points_series(&series_book.series_list[i]);
    checked_free(series_book.series_list);
    series_book.series_list = nullptr;
    series_book.series_count = 0;
    series_book.selected_series = 0;
    // An entered index left over from the old list would otherwise name a record of the next one.
    series_book.entered_series = series_book.entered_series_events_run = -1;
}

// ---- Results ----

void rank_series(points_series* series)
{
    // The robots and the player, who has the last index.
    const int32_t riders = series->rider_count + 1;
    std::vector<int32_t> totals((size_t)riders, 0);
    for (int32_t e = 0; e < series->events_run && e < series->event_count; e++) {
        series_event& event = series->events[e];
        for (int32_t i = 0; i < riders; i++) {
            // Keeps the index inside the points table whatever the place holds. A rider not placed
            // has place rider_count, so with 10 robots he earns entry 10, the same as the last of
            // 11 riders.
            const int32_t place = std::clamp(event.places[i], 0, series_table_entries - 1);
            totals[(size_t)i] += event.place_points[place];
        }
        // Without leg points the event hands out no ranks, and its totals carry over to the next
        // one.
        if (event.leg_points[0] == 0)
            continue;
        std::vector<char> ranked((size_t)riders, 0);
        // Each pass gives the next rank to the best rider left. With totals 25, 25, 20 and places
        // 1, 0, 2, rider 1 gets rank 0 on the better place, rider 0 rank 1 and rider 2 rank 2. A
        // full tie keeps the lower index, as a later rider must be strictly better to replace it.
        for (int32_t rank = 0; rank < riders; rank++) {
            int32_t best = -1;
            for (int32_t i = 0; i < riders; i++) {
                if (ranked[(size_t)i])
                    continue;
                if (best < 0 || totals[(size_t)i] > totals[(size_t)best] ||
                    (totals[(size_t)i] == totals[(size_t)best] && event.places[i] < event.places[best]))
                    best = i;
            }
            // Indexed by rider and holding the rank, not the other way round.
            event.ranks[best] = rank;
            ranked[(size_t)best] = 1;
        }
        // The next leg starts even.
        std::fill(totals.begin(), totals.end(), 0);
    }
}

void series_places_from_order(const points_series* series, const int32_t* order_slots, int32_t count,
                              const int32_t* slot_kinds, const char* const* numbers, int player_placed,
                              int32_t* places)
{
    const int32_t n = series->rider_count;
    // n doubles as the mark of a rider still to be placed, which the tests below rely on. The last
    // of n + 1 placed riders also gets n.
    for (int32_t i = 0; i < series_table_entries; i++) places[i] = n;
    // Rises only when a series rider takes a place, so other riders leave no gaps. With robots 12
    // and 7 and the order player, stranger, 7, the player gets 0, robot 7 gets 1 and robot 12
    // stays at 2.
    int32_t p = 0;
    for (int32_t row = 0; row < count; row++) {
        const int32_t slot = order_slots[row];
        if (slot < 0 || slot >= RIDER_SLOTS)
            continue;
        if (slot_kinds[slot] == SLOT_SIMULATED) {
            // The player's own number never places a robot, even when it
            // is one of theirs.
            if (player_placed && places[n] == n)
                places[n] = p++;
            continue;
        }
        if (slot_kinds[slot] != SLOT_ROBOT || !numbers[slot])
            continue;
        for (int32_t i = 0; i < n; i++) {
            char text[16];
            // The numbers are compared as text, so a slot numbered "07" does not match robot 7.
            snprintf(text, sizeof text, "%d", series->rider_numbers[i]);
            if (places[i] == n && strcmp(text, numbers[slot]) == 0) {
                places[i] = p++;
                break;
            }
        }
    }
}

int save_series_standings(const points_series* series)
{
    if (!series->standings_file)
        return 0;
    // The first call only measures and the second fills the buffer, which has one byte more for
    // the NUL.
    const size_t size = format_series_standings(series, nullptr, 0);
    std::vector<char> text(size + 1);
    format_series_standings(series, text.data(), text.size());
    vfs_save save;
    if (!vfs_save_begin(&save, series->standings_file)) {
        report_file_problem("Can't write points series standings %s", shown_game_name(series->standings_file));
        return 0;
    }
    // Writes size bytes, leaving out the NUL. With no event run the size is 0 and the file ends up
    // empty.
    vfs_write(save.stream, text.data(), (int32_t)size);
    const int ok = vfs_save_commit(&save);
    if (!ok)
        report_file_problem("Can't write points series standings %s", shown_game_name(series->standings_file));
    return ok;
}

void store_series_race()
{
    const int32_t s = series_book.entered_series, e = series_book.entered_series_events_run;
    // Cleared before any check, so one entry into a series can store one race at most.
    series_book.entered_series = series_book.entered_series_events_run = -1;
    if (s < 0 || s >= series_book.series_count || !series_book.series_list)
        return;
    points_series* series = &series_book.series_list[s];
    // The number of events run has changed since the series was entered, for example by a reset,
    // so this race no longer belongs to event e.
    if (series->events_run != e || e < 0 || e >= series->event_count)
        return;
    const standings_entry* rows = race_status.race_finished ? final_results : standings;
    int32_t order[RIDER_SLOTS];
    const char* numbers[RIDER_SLOTS];
    int32_t count = 0;
    int player_finished = 0;
    for (int32_t r = 0; r < standings_count && r < RIDER_SLOTS; r++) {
        const int32_t slot = rows[r].slot;
        // Slots without a rider are dropped here, which keeps the order compact.
        if (slot < 0 || slot >= RIDER_SLOTS || !race.riders[slot])
            continue;
        order[count++] = slot;
        // Used when the race is stored before it has finished: the player then takes a place only
        // if he has finished himself and has no penalty for cutting the course.
        if (race.slot_kinds[slot] == SLOT_SIMULATED)
            player_finished = rider_is_finished(race.riders[slot]) && cut_course_penalty(race.riders[slot]) == 0;
    }
    for (int32_t k = 0; k < RIDER_SLOTS; k++) numbers[k] = race.riders[k] ? race.riders[k]->number : nullptr;
    series_places_from_order(series, order, count, race.slot_kinds, numbers,
                             race_status.race_finished || player_finished, series->events[e].places);
    // Comes before ranking and saving, since both stop at events_run and would leave this event
    // out.
    series->events_run++;
    rank_series(series);
    save_series_standings(series);
}

int reset_series_points(points_series* series)
{
    // The old places and ranks stay in the events but no longer count: ranking, saving and the
    // next grid look only below events_run.
    series->events_run = 0;
    return save_series_standings(series);
}

// ---- The next event ----

int series_next_grid(const points_series* series, int32_t grid[series_table_entries])
{
    // Slots that get no rider below keep this 0.
    for (int32_t k = 0; k < series_table_entries; k++) grid[k] = 0;
    if (series->events_run >= series->event_count)
        return 0;
    const int32_t n = series->rider_count;
    auto code_of = [&](int32_t i) { return i == n ? 1 : 1000 + series->rider_numbers[i]; };
    if (series->events_run == 0) {
        // The player has the highest index and so lines up after all the robots.
        for (int32_t i = 0; i <= n; i++) grid[i] = code_of(i);
        return 1;
    }
    static const int32_t few_riders[] = {6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34};
    static const int32_t many_riders[] = {10, 9, 11, 8, 12, 7, 13, 6, 14, 5, 15, 4, 16, 3, 17, 2, 18, 1, 19, 0,
                                          20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};
    // Up to 14 robots and the player fit the 15 entries of the first table. The second holds each
    // slot from 0 to 39 once, so riders from index 40 on can take their own index without meeting
    // a used slot.
    const int32_t* table = n <= 14 ? few_riders : many_riders;
    const int32_t table_size = n <= 14 ? 15 : 40;
    const series_event& previous = series->events[series->events_run - 1];
    std::vector<int32_t> riders((size_t)n + 1);
    for (int32_t i = 0; i <= n; i++) riders[(size_t)i] = i;
    // The clamp keeps a place outside the riders' range comparable with the others.
    auto place_of = [&](int32_t i) { return std::clamp(previous.places[i], 0, n); };
    // Worst first; equal places in index order, which puts the player after
    // the robots of its place.
    std::stable_sort(riders.begin(), riders.end(), [&](int32_t a, int32_t b) { return place_of(a) > place_of(b); });
    // With 2 robots the worst of the previous event gets slot 6, the next slot 8 and the winner
    // slot 10.
    for (int32_t k = 0; k <= n; k++) grid[k < table_size ? table[k] : k] = code_of(riders[(size_t)k]);
    return 1;
}

int32_t series_event_race_tics(const series_event* event, double tic_length)
{
    // Rounds down to whole tics: 10 minutes at a tic of 0.5 seconds are 1200 tics.
    return (int32_t)(event->minutes * 60.0 / tic_length);
}

// Gives a name only between entering an event and storing its race, as store_series_race clears
// both values.
const char* running_series_event_name()
{
    if (series_book.entered_series < 0 || series_book.entered_series >= series_book.series_count || !series_book.series_list)
        return nullptr;
    const points_series& series = series_book.series_list[series_book.entered_series];
    if (series_book.entered_series_events_run < 0 || series_book.entered_series_events_run >= series.event_count)
        return nullptr;
    return series.events[series_book.entered_series_events_run].name;
}

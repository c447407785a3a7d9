// The points series: championships against numbered robot riders over a
// list of events, each a race on an installed track with its own length and
// laps. A ".series" text file defines one; the places of the events run so
// far live beside it in a file of the same name with "_standings" appended,
// rewritten (whole, through a temporary file) after every stored race, so a
// series carries on across runs. Finishing places earn the event's place
// points; an event with leg points closes a leg, whose riders are ranked on
// the points gathered since the previous leg. The series menu screens list
// the records, show their standings and start the next event; which series
// the player picked and which one it entered live here too, since the race
// stores its result against them. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

const int32_t series_table_entries = 160;
// Place and leg points a file gives per event; the rest of each table is 0.
const int32_t series_file_points = 40;
// Most robots a series may name (every rider has a slot of its own).
const int32_t series_max_robots = 159;

struct series_event {
    const char* name;                        // shared string
    int32_t track;                           // index into the track list
    int32_t minutes, laps;                   // minutes 0: a lap race
    int32_t place_points[series_table_entries]; // by 0-based finishing place
    int32_t leg_points[series_table_entries];   // first 0: closes no leg
    int32_t places[series_table_entries];    // per series rider; rider_count = not placed
    int32_t ranks[series_table_entries];     // per series rider, in the leg this event closes
};

// Series riders are indexed 0..rider_count: i < rider_count is the robot
// numbered rider_numbers[i], rider_count is the local player.
struct points_series {
    const char* name;          // shared string
    const char* standings_file;
    int32_t event_count;
    int32_t events_run;
    series_event* events;
    int32_t skill;             // 0 novice, 1 amateur, 2 expert
    int32_t rider_count;       // at most 159
    int32_t rider_numbers[series_table_entries];
};

struct series_book_record {
    // The series read at start-up, in file-index order.
    points_series* series_list;
    int32_t series_count;
    // The series the standings screen shows, the one the player entered (-1
    // none) and how many of its events had been run when it was entered:
    // the event being raced. A stored race sets both entered values back to
    // -1.
    int32_t selected_series;
    int32_t entered_series;
    int32_t entered_series_events_run;
};
extern series_book_record series_book;

// ---- Reading ----

// Parses the text of a ".series" file into `series` (its events array
// allocated here). Any missing or malformed item, a track folder the track
// list does not hold, or more than 159 robots makes the whole text invalid:
// 0, with a log line naming `file_name`, and nothing allocated. On 1 no
// event has been run yet.
int parse_points_series(points_series* series, const char* text, size_t size, const char* file_name);
// Takes the places of the events run from the text of a standings file:
// groups of rider_count + 1 numbers (1-based places, the player last), one
// per event in event order, up to the first incomplete group or a word that
// is not a number. Places are clamped to the riders' range. Sets events_run
// and ranks the events.
void parse_series_standings(points_series* series, const char* text, size_t size);
// The standings file's text for the events run: one line per event, each
// place + 1 followed by a blank. Returns the bytes written (without the NUL)
// or, when `size` is too small, the bytes needed.
size_t format_series_standings(const points_series* series, char* out, size_t size);

// Reads the series file `name` (any name vfs_open takes) and its standings
// file (`name` + "_standings", none: no event run). 1 when the series file
// is valid; on 0 nothing is kept.
int read_points_series(points_series* series, const char* name);
// Frees what a read allocated; the record is zeroed.
void free_points_series(points_series* series);
// Frees every record of the list and the list (shutdown, or before reading
// the series again); nothing selected or entered.
void free_series_list();

// ---- Results ----

// Recomputes the leg ranks of every event run: totals per rider grow by the
// place points of each event; an event whose first leg point is not 0
// hands out ranks 0..rider_count by the highest total, then the better place
// in that event, then the lower index, and the next leg starts even.
void rank_series(points_series* series);
// The place of every series rider in an event, from a finishing order of
// `count` slots (slot_kinds and number texts by slot). The local player
// (SLOT_SIMULATED) is placed when `player_placed`; robots take places by
// number text, each row giving its place to the first robot with that number
// not yet placed. Other riders take no place. Unplaced riders get
// rider_count.
void series_places_from_order(const points_series* series, const int32_t* order_slots, int32_t count,
                              const int32_t* slot_kinds, const char* const* numbers, int player_placed,
                              int32_t* places);
// Stores the finishing order of the race just run for the event being
// raced (final results once the race has finished, else the running
// standings), ranks the series and rewrites its standings file. Nothing is
// stored unless the entered series still stands at the entered event; the
// entered values become -1 either way.
void store_series_race();
// Writes the series' standings file through a temporary file; 1 when the
// file now holds them (0, logged, when it cannot be written; 0 for a record
// without a file name).
int save_series_standings(const points_series* series);
// "Reset Points": no event of the series has been run any more, in the
// record and in its standings file (then empty), so the points stay gone
// in the next run of the program too. 1 when the file was rewritten.
int reset_series_points(points_series* series);

// ---- The next event ----

// The race grid of the next event (160 start codes): robot i takes 1000 +
// its number, the player 1. The first event lines the riders up in index
// order; later ones by the previous event's places, worst first, into the
// fixed grid slots; riders past the slot table take the slots after it.
// 0 when every event has been run.
int series_next_grid(const points_series* series, int32_t grid[series_table_entries]);
// The race length of an event in tics (0 for a lap race).
int32_t series_event_race_tics(const series_event* event, double tic_length);
// The name of the event being raced in the entered series, or NULL.
const char* running_series_event_name();

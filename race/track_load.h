// Resetting the race and loading its track: the one entry through which
// every race begins (new race, restart, points-series event, time trial,
// demo playback, race on a server). A reset ends the running race and frees
// the riders; it reads the track's files again only when the track changed,
// the race is on a server, or the track was marked for reloading; then it
// sets up the grid and starts the clock. Main thread only.
#pragma once
#include <cstdint>
#include <ctime>

#include "render/gl_init.h"

// The loaded track's state besides its folder, which is `track_folder`
// (terrain/terrain_inputs.h), a copy, empty when no track is loaded.
struct track_load_state_record {
    // The track list's title, or the folder name itself for a folder the
    // list does not hold; NULL when no track is loaded.
    const char* track_title;
    // Set by the server's erode command and the forcereload command: the
    // next reset reads the track again even when it is the same one.
    int32_t track_reload_pending;
    texture_id map_texture; // "map.png", 0 when the track has none
    // The skill whose robot line file the last reset asked for, -1 before
    // any: the learned lines go back to that file at the next reset and at
    // shutdown.
    int32_t lines_skill;
    int32_t script_is_nofrills;
};
extern track_load_state_record track_load_state;
// No track loaded (the folder emptied too), nothing pending, no line file
// asked for: how a program run starts, so that a run after another in one
// process writes no line file the first one read.
void reset_track_load_state();

// 1 when a reset onto the listed track `index` would read the track again,
// dropping the loaded terrain with whatever was done to it.
int reset_replaces_track(int32_t index);
// The erosion amount the command line gives offline races (0 when none).
extern int32_t offline_erosion;
// Where the objects of the track's own files begin and end in the billboard
// and statue lists: `billboard_marks` (race/billboards.h) and `statue_marks`
// (race/statues.h). A reset that keeps the track keeps every object of both
// lists (the files', and what the editor added or changed) except those the
// track script made: its next run makes them again, so they do not pile up
// race after race as frozen copies.

// The clock that seeds the random generator at every reset (calendar
// seconds); tests put their own in.
extern time_t (*reset_seed_clock)(time_t*);

// grid: 160 start codes, the network client's 161-entry grid for a race on
// a server, or NULL for a time trial. race_tics 0: a race over `laps` laps.
// skill 0..2 picks the robot line file. Afterwards either the race is set up
// on the loaded track, or (the terrain or the folder was refused) no track
// is loaded, no rider exists and loading_failed was told why in a line that
// names the file. A damaged "timing_gates" file only takes the timing away.
void reset_and_load_track(const int32_t* grid, int play_demo, int record, int32_t race_tics, int32_t laps,
                          int32_t skill);

// Frees everything a track load builds; no track is loaded afterwards.
void free_track();

// Frees the rider of `slot`, if any, and ends its engine sound (the voice
// goes back to the sound driver, the ring's pages to the system); the slot
// holds no rider afterwards.
void free_slot_rider(int32_t slot);
// Frees every slot's rider that way and empties the standings, as a reset
// and the shutdown do.
void free_riders();

// The offline gate drop for the generator value r (its top bit ignored): a
// time in [13 s, 15 s), in tics.
int32_t offline_gate_drop_tic(uint32_t r, double tic_length);

// Playing a demo back (the format is race/demo_file.h). The demo's track is
// loaded with its riders as history-driven slots; the reader keeps their
// histories filled a little ahead of the race clock (64 tics, 8 for the
// fixed records of old files) and replays the server's events at their
// moment: chat on the console, erosion into the terrain (once per place in
// the file, also after seeking back), script messages to the track script,
// the erode setting. Seeking forward runs the race; seeking back walks the
// chained block lengths. A demo file is outside input: a damaged header is
// refused and a damaged block ends the playback there, both logged with the
// file's name. Main thread only.
#pragma once
#include <cstdint>

struct grid_rider;

// --accurate-skip: forward seeks in files of versions 4 and 5 run the race
// too (they jump to the position otherwise).
extern int32_t accurate_skip;

// Opens the playback file (demo.playback_file; else in a time trial the
// track folder's "fastlap.qzdemo"; else the default demo) and reads its
// header; the race takes the header's gate drop, race length and laps.
// 1 on success; 0 with the file closed and a log line naming it.
int open_demo_playback();
// Reads the demo up to a little ahead of the current tic.
void read_demo_tic();
// Seeks by `seconds` (negative: back). Only while a demo plays, none is
// recorded and every rider is driven from history.
void seek_demo_playback(float seconds);
// The backward or position part of a seek: the file is made ready to be read
// from a little before tic t (its chain walked back, or the fixed record of
// t found); 0 when the position could not be reached.
int reposition_demo_playback(int32_t t);

// Closes the file being played; the riders' descriptions stay.
void close_demo_playback();
// No playback stream, no demo riders.
void forget_demo_playback();
// 1 while a demo file is open for playback.
int demo_playing();

// Opens the chosen demo for a track load; its track folder, or NULL when it
// does not open or names a track that is not installed (said on the
// console).
const char* open_chosen_demo();
// The demo riders: their count, rider i's identity (0 when there is none;
// the texts live until the next open; a texture name leading outside the
// game folders is refused and NULL, the default), and the slot replaying
// rider i.
int32_t demo_rider_count();
int demo_rider_identity(int32_t index, grid_rider* rider);
void map_demo_rider(int32_t index, int32_t slot);
// At start-up: no engine voice and no demo rider description in any slot.
void clear_rider_slot_descriptions();

// Recording the race to a demo file (the format is race/demo_file.h). A
// recording starts at the end of a track load and after each time-trial lap;
// the riders simulated here are sampled into their state histories every 4
// tics and written out in a state block every 16; events from the race
// server go in as blocks of their own as they arrive. The file is written
// under a temporary name and put in place when the recording finishes: the
// default demo's numbered backups are rotated then, so a recording that
// fails or is cut short leaves the previous demos as they were; one cut
// short is offered at the next start under a name of its own.
#pragma once
#include <cstdint>

// Numbered backups kept of the default demo (the `demo_backups` setting; the
// front end hands it over before each race).
extern int32_t demo_backup_count;

// Starts recording the race just set up: the track folder's
// "lastlap.qzdemo" in a time trial, else the default demo. Nothing is
// recorded when the file cannot be created (logged).
void start_demo_recording();
// After the tic counter advanced: samples the riders simulated here every 4
// tics (or when forced) and writes a state block every 16 tics (or when
// forced) when any recorded rider has frames pending.
void write_demo_tic(int forced);
// Appends one block of an event received from the race server; nothing when
// not recording.
void write_demo_record(int kind, const void* data, int32_t length);
// Rewrites line 1, closes the file and puts it in place: under the name
// `namedemo` gave, else as the file the recording started (rotating the
// default demo's backups first). Nothing when not recording.
void finish_demo_recording();
// 1 while a recording runs.
int demo_recording();

// The name a recording cut short (by a crash or a kill) is offered under:
// "@demos/unfinished.qzdemo".
extern const char* const cut_demo_file;
// At start-up, before the demo list is built: the default demo's temporary
// file that a recording cut short left behind is cut to its last whole
// block and renamed to cut_demo_file (replacing an older one), so that it
// plays; the last whole demo and its backups stay as they were. One that
// holds no whole block is removed. Nothing when there is none.
void keep_cut_demo_recording();
// The same for any recorder's file `temporary` ('@' name or path), kept as
// `kept`; 1 when it was.
int keep_cut_recording(const char* temporary, const char* kept);

// The console's `namedemo` with its argument: the first word names the
// recording when it finishes (".qzdemo" added unless it ends so). Prints
// "Demo name updated", "Name too long", "Not currently recording a demo"
// or, for a word holding '/', '\' or "..", "Demo names are plain file
// names".
void namedemo(const char* argument);

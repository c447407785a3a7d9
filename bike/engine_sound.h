// Engine sound: every rider's engine is synthesised here rather than played
// from recordings. Each firing starts one cycle of a combustion waveform,
// blended from a table of waveforms by rpm and load; the cycles follow at the
// firing rate, and the output runs through a comb of 16 delayed, weighted
// copies of itself that stand for the exhaust pipe. The synthesis runs at
// 44,100 samples per second into a 32,768-sample ring per rider (also the
// comb's delay line), streamed into a looping voice 0.1 s ahead of its play
// position. Main thread only.
#pragma once
#include <cstdint>

#include "bike/rider_slot.h"
#include "bike/sound_listener.h"
#include "core/vfs_stream.h"

struct voice;

enum {
    ENGINE_SAMPLE_RATE = 44100,
    ENGINE_RING_SAMPLES = 32768,
    ENGINE_PIPE_TAPS = 16,
    ENGINE_LIST_MAX = 100, // bias and scale lists
    ENGINE_READERS = 4,
    // Where a fresh stream starts writing, and the most written per frame.
    ENGINE_START_WRITE = 11025,
    ENGINE_MAX_SAMPLES_PER_FRAME = 8820,
};

// One cell of a sound table: a waveform holding `cycles` firing cycles.
struct sound_table_entry {
    const float* waveform; // shared through the waveform cache
    int32_t length; // samples
    int32_t cycles; // at least 1
    int32_t* remap; // cycle numbers, each already in 0..cycles-1; NULL for none
    int32_t remap_count;
    float rpm; // of the entry's row
    float torque; // load of the entry's column, 0..1
};

// Rows by increasing rpm, columns by increasing load. Kept for the run in a
// list, newest first, one per file name.
struct sound_table {
    sound_table* next;
    const char* name; // as written in the description
    sound_table_entry* entries; // rows x columns, row by row
    int32_t rows;
    int32_t columns;
};

struct engine_description {
    sound_table* table;
    float firings_per_revolution; // 0.5 four-stroke, 1.0 two-stroke
    float low_torque; // engine torque that maps to load 0
    float high_torque; // ... and to load 1
    float minimum_rpm; // firing rates never fall below this rpm
    int32_t tap_words[ENGINE_PIPE_TAPS]; // 0x8000 minus the tap's delay in samples
    float tap_gains[ENGINE_PIPE_TAPS];
    float bias[ENGINE_LIST_MAX]; // rpm offset per firing
    int32_t bias_count;
    float scale[ENGINE_LIST_MAX]; // rpm factor per firing
    int32_t scale_count;
};

struct waveform_reader {
    const float* waveform;
    int32_t length; // samples in the waveform: the reader never reads past them
    float weight;
    uint32_t phase; // sample index in 22.10 fixed point
    int32_t step;
};

struct engine_sound {
    voice* engine_voice; // NULL without sound
    engine_description description;
    float ring[ENGINE_RING_SAMPLES]; // output, also the pipe's delay line
    int32_t write_position; // next ring slot to write
    int32_t firing_phase; // 24-bit fraction of the current firing period
    uint32_t firing_count;
    float firing_rate; // firings per second
    float previous_rpm; // engine rpm at the end of the last synthesis
    waveform_reader readers[ENGINE_READERS];
};

// One per rider slot.
extern engine_sound engine_sounds[RIDER_SLOTS];

// Prepares a rider's engine sound at track load: builds the built-in data on
// first use, creates a silent looping voice when `main_sound` is open, and
// picks the description (the slot's class; the file next to `name`, or to
// the bike texture when `name` is NULL, then the class default file). The
// slot may be NULL (the built-in four-stroke). A voice the record still holds
// is the caller's to free with sound_free first.
void setup_engine_sound(engine_sound* sound, rider_slot* slot, const char* name);

// Ends a rider's engine sound at a reset: frees its voice, if any, and gives
// the ring's pages back to the system until setup_engine_sound clears it
// again. Warp races turn the grid one slot a race, so without this every
// slot's ring would stay resident in the end, 128 KB a slot.
void release_engine_sound(engine_sound* sound);

// Once per drawn frame while a sound driver is open, with the front end's
// volume factor (0..1): streams the engine of every rider the race holds
// that has a voice (hidden ones too, silently) and sets each voice's rate,
// volume and pan from the listener, then does the same for the script
// sounds.
void update_engine_sounds(float volume_factor);

// Sets taps first..last of the pipe comb: lengths from `length` down to
// `length - shortening` feet, sharing `gain`. Other taps keep their values.
void build_pipe_table(engine_description* description, float length, float shortening, float gain, int first,
                      int last);

// The class's default description file ("@default250f.braap", ...), or NULL.
vfs_file* default_engine_sound_file(const rider_slot* slot);

// One frame of one engine, given its rpm and its engine torque: synthesises
// as much as keeps the ring 0.1 s ahead of the voice's play position (at most
// 8,820 samples) and writes it to the voice. Returns the samples made.
int32_t stream_engine_sound(engine_sound* sound, float rpm, float torque);

// Synthesises `count` samples into the ring (no voice involved).
void synthesise_engine_sound(engine_sound* sound, float rpm, float torque, int32_t count);

// The console's "pipe" command, given the text after the command word:
// rebuilds the viewed rider's pipe taps from up to three numbers and two tap
// indexes (defaults 1.75, 0.3, -0.75, 0, 15)
// and prints "Pipe updated". 0, with nothing changed, without a rider in the
// viewed slot.
int pipe_console_command(const char* arguments);

// Frees the sound tables and the waveform cache (at shutdown, after every
// rider's sound is gone); the next set-up builds the built-in data again.
void free_engine_sound_data();

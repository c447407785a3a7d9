// The engine sound's waveform tables ("SOUNDTABLE" files) and the waveform
// files they name. Both are read once per name and kept for the run: tables
// in a list, newest first, waveforms in a cache shared by every table.
#pragma once
#include <cstdint>

#include "bike/engine_sound.h"

// Bounds on what a table file may ask for.
enum {
    SOUND_TABLE_MAX_SIDE = 1024, // rows, and columns
    SOUND_TABLE_MAX_ENTRIES = 65536,
    WAVEFORM_MAX_SAMPLES = 1 << 24,
};

// How the engine sound opens its files ("rb"); vfs_open unless a test puts
// a file layer of its own here.
extern vfs_file* (*engine_sound_open)(const char* name);

// The loaded table of that name (as written in a description), or NULL.
sound_table* find_sound_table(const char* name);

// Reads a "SOUNDTABLE" file into a new table at the front of the list. On
// failure writes console lines naming the entry and the file, frees what it
// built and returns NULL. Running out of memory is fatal.
sound_table* read_sound_table(const char* name);

// A table of rows x columns entries with every entry cleared, not yet in the
// list; NULL past the bounds.
sound_table* new_sound_table(const char* name, int32_t rows, int32_t columns);
// Puts a table at the front of the list.
void add_sound_table(sound_table* table);

// The waveform of that file, read as raw 16-bit little-endian signed samples
// (a trailing odd byte ignored) scaled to -1..1 on first use; NULL when it
// cannot be read or holds no samples.
const float* cached_waveform(const char* name, int32_t* length);
// Registers samples under a name (the built-in waveforms); the cache keeps
// the block, which must come from checked_malloc.
void cache_waveform(const char* name, float* samples, int32_t length);

// Frees every table and waveform.
void free_sound_tables();

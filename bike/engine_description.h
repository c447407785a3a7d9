// Engine descriptions: the built-in four-stroke, two-stroke and 50 cc ones
// with their waveforms, the ".braap" description files that replace them,
// and the search for a bike's file next to its texture.
#pragma once
#include "bike/engine_sound.h"

// Built once per run (again after free_engine_sound_data).
void build_builtin_engine_sounds();
// The built-in tables and waveforms are gone: build them again when next
// asked.
void forget_builtin_engine_sounds();

enum builtin_engine { FOUR_STROKE_ENGINE, TWO_STROKE_ENGINE, FIFTY_ENGINE };
const engine_description* builtin_engine_description(builtin_engine which);
// The one for a bike class: a class ending in "f" is four-stroke, "50" is
// the 50 cc engine, any other two-stroke; NULL is four-stroke.
const engine_description* class_engine_description(const char* bike_class);

// Reads a ".braap" file into the description, line by line, over what it
// already holds; the caller closes the stream.
void read_engine_description(vfs_file* file, engine_description* description);

// Looks for the description next to `name` (a texture or a description
// file name): its extension becomes ".braap", then each trailing "-part" in
// turn, then the class default. NULL name: the class default only. The open
// stream, or NULL.
vfs_file* find_engine_description(const char* name, const rider_slot* slot);

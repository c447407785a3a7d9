// What the layer knows about the GL it runs on, the default textures every
// drawing routine shares, and the start-up of the layer.
#pragma once
#include "render/gl_types.h"

#include <cstdint>

typedef uint32_t texture_id;

struct gl_info_record {
    const char* vendor;     // glGetString results as returned, "NULL" when GL gave none
    const char* renderer;
    const char* version;
    const char* extensions;
    int32_t major, minor;   // 0 when the version string cannot be read
    int32_t es;             // 1 for an OpenGL ES version string
    int32_t program_switches;
    int32_t texture_changes;
};

extern gl_info_record gl_info;

// How many times the layer has been started: a GL name kept from an earlier
// start belongs to a context that is gone.
extern int32_t gl_layer_starts;

// 1 x 1 textures: white (also a neutral specular map), black, and a flat
// normal map (128, 128, 255).
extern texture_id white_texture;
extern texture_id black_texture;
extern texture_id flat_normal_texture;

// Reads "OpenGL ES <major>.<minor>" (setting es) or "<major>.<minor>" from the
// start of a version string; numbers that cannot be read stay 0.
void parse_gl_version(const char* text, int32_t* major, int32_t* minor, int32_t* es);

// The shaders need GL 3.1 or ES 3.1: 1 when the version read is older.
int gl_version_too_old(const gl_info_record& info);

struct display;

// Forgets whatever the layer ran on before, then looks the entry points up
// through the display's GL context (current on this thread) and sets the
// layer up on it. Returns 0 (after logging each missing
// name) when the driver lacks an entry point, else 1.
int qzglInit(display* d);

// Raised each time the layer forgets a context; whoever keeps GL names
// across track loads compares it to tell names of a closed context.
extern int32_t gl_context_generation;

// Forgets the context the layer runs on (closing the display does this while
// the context is still current): deletes the registry's textures, the models,
// the fonts, the programs and the vertex batch's objects, drops the queued
// commands, clears the default and HUD texture names and the GL strings, and
// empties the dispatch table, so nothing asks a dead context and a later
// qzglInit starts clean. Deletions asked for afterwards do nothing.
void forget_gl_context();

// The part of qzglInit that runs on an already filled dispatch table: reads
// the GL strings and version, makes the vertex batch's objects and the
// default textures, and puts the identity at the bottom of every matrix
// stack.
void start_gl_layer();

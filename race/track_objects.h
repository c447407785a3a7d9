// The track objects' part of a track load: one call per file of the track
// folder that describes objects or looks, in the load's order, plus the
// lists they fill, each handed to its reader.
#pragma once
#include <cstdint>

// Creates the track's object lists anew, empty: billboards (with their depth
// scratch), statues, flaggers and the statue grid's cells.
void create_track_object_lists();
// "lighting": sun, colours, fog, sky and flares (not part of the digest).
void load_track_lighting(const char* folder);
// "flaggers", with the step "Loading flaggers" on the loading screen.
void load_track_flaggers(const char* folder);
// "billboards".
void load_track_billboards(const char* folder);
// "statues" (hashed into the digest by the loader before this is called).
void load_track_statues(const char* folder);
// Frees the statue grid's cells, every statue's shape copy and pose buffers,
// and the flare, statue, billboard, depth scratch and flagger lists.
void free_track_objects();

// For a reset that keeps the track: drops the billboards (with their depth
// scratch entries) and the statues that the track script made, which its
// next run makes again; the files' objects and what the editor added or
// changed stay as they are.
void drop_scripted_track_objects();

// The statues in list order (the starting gates' first) and the file name of
// each one's collision shape, NULL for a statue without one.
int32_t track_statue_count();
const char* track_statue_shape_name(int32_t index);

// The track digest: RIPEMD-160 over the files that decide how a track rides
// (its height field and ground, its "nofrills.js", its timing gates, its
// statues and their collision shapes), so a race server can tell whether a
// client rides the same track. Looks, lighting and cameras are left out.
#pragma once
#include <cstdint>

#include "core/digest.h"

// The digest of the last track load; kept by a reset that keeps the track.
extern uint8_t track_digest[20];

// The ground files hashed before the terrain loads, in this order.
extern const char* const digest_ground_files[6];

// Hashes the whole content of the file as the file system delivers it; a
// file that does not open adds nothing.
void hash_file_content(ripemd160_context* context, const char* name);
// The same for "@" + folder + "/" + name.
void hash_track_file(ripemd160_context* context, const char* folder, const char* name);
// The same, keeping the bytes hashed: the xmalloc'ed bytes (NULL when the
// file did not open or could not be kept, *size 0), and the path the stream
// read and how that file is stored, for log lines.
uint8_t* hash_and_keep_track_file(ripemd160_context* context, const char* folder, const char* name, uint32_t* size,
                                  char* shown, int shown_size, int32_t* stored_kind);

// Hashes each distinct collision shape file of the track's statues, in list
// order (a shape file shared by several statues is hashed once).
void hash_statue_shapes(ripemd160_context* context);

// The texture registry: every texture that comes from a file is loaded
// through load_texture, once per name. Names may carry a leading '!' (no
// detail reduction) and the wrapping suffixes "-hrepeat.", "-vrepeat." and
// "-repeat."; "LINK" files alias another texture and ".seq" files ("ANIM1")
// are animated textures. Each track load raises the generation, and
// purge_textures frees what the new track did not ask for.
#pragma once
#include "platform/growable_array.h"
#include "render/gl_init.h"

#include <cstdint>

// One registered texture, in one allocation with its name stored last.
struct texture_entry {
    texture_id texture;
    int32_t generation;  // load_generation when loaded or last found again; 0: kept for the run
    int32_t bytes;       // what loading it added to texture_memory_bytes
    char* info_text;     // a PNG texture's text chunks and sidecar, owned; else NULL
    char name[1];        // as loaded: after alias substitution, without '!'
};

// A requested name and the name loaded in its place, both interned.
struct texture_alias {
    const char* requested;
    const char* target;
};

// The registry's lists: pointers to texture_entry in load order, aliases in
// creation order, pointers to animated_texture. Made by the first
// load_texture call; emptied by purge_textures(1).
extern growable_array texture_list;
extern growable_array alias_list;
extern growable_array animation_list;

// Raised by 1 at each track load; textures stamped with an older generation
// (other than 0) are freed by the next purge.
extern int32_t load_generation;

// The texture for a file name, loaded on first request; 0 on failure.
texture_id load_texture(const char* name);
// 1 when a texture name read from the file `source` may be loaded: past its
// leading '!', a game name inside the game folders (file_name_is_contained,
// which logs a refusal).
int texture_name_is_contained(const char* name, const char* source);
// An already registered texture (exact name first match, or ignoring case
// with "Warning: case mismatch on '<name>'"); 0 when none. A texture of an
// older generation is restamped and its bytes counted again. Never loads.
texture_id find_texture(const char* name);
// The entry's name or info text; NULL for an unregistered texture.
const char* get_texture_name(texture_id texture);
const char* get_texture_info_text(texture_id texture);

// Frees textures of a stale generation (every texture when `all` is set),
// then animations whose texture is gone; with `all` the lists themselves.
void purge_textures(int32_t all);

// Creates the three lists on first use.
void ensure_texture_lists();
// Appends an entry; `info_text` passes to the entry.
void register_texture(const char* name, texture_id texture, int32_t bytes, char* info_text);
// Appends an alias of interned names; returns its index in the alias list.
int32_t add_texture_alias(const char* requested, const char* target);

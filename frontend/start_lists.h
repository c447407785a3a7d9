// The demo list the Playback Race screen pages through: every file-index
// name under "demos/" ending in ".qzdemo", in index order, labelled with the
// part after the last '/' and before the last '.'.
#pragma once
#include <cstdint>

struct demo_list_entry {
    const char* label; // interned
    const char* name;  // '@' name, interned
};

extern demo_list_entry* demo_list;
extern int32_t demo_list_count;

// Builds the list from the index's names (NULL-ended); no demos, no list.
// With `log_entries` each "name -> label" goes to the log.
void build_demo_list(const char* const* index_names, int log_entries);
void free_demo_list();

// The label of a demo's file-index name.
void demo_label(const char* name, char* out, int out_size);

// How many of the names end with the suffix.
int32_t count_names_ending(const char* const* index_names, const char* suffix);

// The file index: every loose file under the search roots and every member
// of the ".saf" archives among them, built once at start-up and looked up by
// name without regard to ASCII case. Where one name is held several times the
// lowest source wins: the roots in order (home folder first), then the
// archives in the order of their names.
#pragma once
#include "platform/growable_array.h"

#include <cstdint>

struct file_index_entry {
    char* name;                // owned: a loose file's full path, or a member name
    const char* physical_path; // the file to open (a loose file's name, or its archive's)
    const char* lookup_name;   // what '@' names match: relative to the root, or the member name
    uint32_t offset;           // where the data starts in the physical file
    uint32_t size;             // bytes of data
    int32_t source;            // root number, or archive number counted on after the roots
};

// Lists the roots and reads the archives on the first call; later calls give
// the same list. The result is the distinct lookup names, sorted, ended with
// NULL; NULL when that list could not be allocated (and on every later call).
const char* const* file_index_build();

// The index of the first (lowest-source) entry named `name`, ignoring case;
// -1 when there is none or the index is empty.
int32_t file_index_lookup(const char* name);

// 1 when the name is in the index (ignoring case; no variants tried).
int vfs_exists_in_index(const char* name);

// Writes entry i as "<lookup name> -> <physical path>", cut to size - 1
// characters. 0 when the index is not built or there is no entry i.
int file_index_describe(int32_t i, char* buffer, int32_t size);

// Whether file_index_build has run, and the sorted entries.
int file_index_is_built();
int32_t file_index_count();
const file_index_entry* file_index_entry_at(int32_t i);

// Frees the entries and the name list; the index is empty and unbuilt after.
void file_index_free();

// Called once per folder listed and once per archive read, so that the
// loading screen stays alive during the build. The front end points it at
// its busy_tick; NULL calls nothing.
extern void (*file_index_busy_tick)();

// The ordering of the index: bytes compared after ASCII lower-casing.
int compare_ignoring_case(const char* a, const char* b);

// Frees the names of entries first..count-1 and drops them from the array.
void drop_index_entries(growable_array* entries, int32_t first);

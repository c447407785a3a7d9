// "@results.txt": the final results of a finished race as text with CR LF
// line ends, written once per race.
#pragma once
#include <cstdint>

struct standings_entry;
struct vfs_file;

// Writes the results of `count` rows to an open stream; `date` is the
// calendar time in seconds.
void write_results(vfs_file* file, const standings_entry* rows, int32_t count, const char* track, int64_t date);

// Replaces "@results.txt" with the results; 0 (logged) when it cannot be
// written.
int save_results(const standings_entry* rows, int32_t count);

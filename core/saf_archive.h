// ".saf" archives: a text header of lines "<size> <name>", each ending with a
// newline within 1,023 bytes, closed by a line "-"; the members' data follow
// back to back in the order of the lines.
#pragma once
#include "core/file_index.h"

#include <cstdio>

const int saf_line_bytes = 1023;

// Reads the header from the file's start and appends one file_index_entry per
// member (physical path `physical_path`, not copied, and `source`). A
// malformed header (a line without its newline, a size that is not a number
// or is negative, an empty name, no "-" line, members running past the end of
// the file) drops the archive: nothing of it stays in `entries`. The number
// of entries added, or -1 when the archive was dropped; then *why (when
// given) says what was wrong, in words for the player.
int32_t saf_read_members(FILE* file, const char* physical_path, int32_t source, growable_array* entries,
                         const char** why = nullptr);

// Opens the archive and reads it as above; -1 when it does not open.
int32_t saf_read_archive(const char* physical_path, int32_t source, growable_array* entries,
                         const char** why = nullptr);

// Case-insensitive look-ups of names in a folder. A folder's listing is read
// once and kept while the folder stays the same (the same folder, its change
// times unchanged), so that looking up names that are not there costs one
// stat of the folder instead of reading it again.
#pragma once
#include <cstddef>

// The name in `folder` ("" for the current folder) that equals
// name[0, length) ignoring ASCII case, copied into `found`; among several
// the least in byte order. 0 when there is none or the folder can't be read.
int find_in_folder_ignoring_case(const char* folder, const char* name, size_t length, char found[256]);

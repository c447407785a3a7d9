// String interning: one shared copy of each distinct text for the whole run,
// so names can be kept as pointers without ownership and compared by pointer.
#pragma once

// The shared copy of `text` (the same pointer for equal texts, case-sensitive).
// Never NULL; the caller must not change or free it.
const char* intern_string(const char* text);

// Frees every interned copy and the table (once, at shutdown).
void free_interned_strings();

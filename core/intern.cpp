/*
 * Keeps one heap copy of each text in a growable table, made on the first call and searched from
 * the start by content, so a look-up slows as texts are added.
 */
#include "core/intern.h"

#include "core/alloc.h"
#include "core/array.h"

#include <cstring>

static growable_array interned = { nullptr, 0, 0, 0 };
static bool interned_created = false;

const char* intern_string(const char* text)
{
    if (!interned_created) {
        array_init(&interned, sizeof(char*), 16);
        interned_created = true;
    }
    char** entries = array_items<char*>(&interned);
    for (int32_t i = 0; i < interned.count; ++i) {
        if (strcmp(entries[i], text) == 0)
            return entries[i];
    }
    size_t length = strlen(text);
    char* copy = (char*)checked_malloc(length + 1);
    if (!copy)
        fatal_out_of_memory();
    memcpy(copy, text, length + 1);
    // A failed growth only costs a duplicate copy on a later call.
    array_append(&interned, &copy);
    return copy;
}

void free_interned_strings()
{
    if (!interned_created)
        return;
    char** entries = array_items<char*>(&interned);
    for (int32_t i = 0; i < interned.count; ++i)
        checked_free(entries[i]);
    array_free(&interned);
    // Lets a later intern_string build a new table; pointers handed out before this call are
    // dangling.
    interned_created = false;
}

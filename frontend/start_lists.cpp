/*
 * Picks the demos out of the file index and keeps an interned label and '@' name for each.
 * Building first frees the earlier list, so it can be repeated. The array belongs to this code,
 * and free_demo_list returns it to the empty state.
 */
#include "frontend/start_lists.h"

#include <cstdio>
#include <cstring>

#include "core/alloc.h"
#include "core/intern.h"
#include "core/text.h"
#include "platform/log.h"

demo_list_entry* demo_list;
int32_t demo_list_count;

static int is_demo_name(const char* name)
{
    return strncmp(name, "demos/", 6) == 0 && string_ends_with(name, ".qzdemo");
}

void demo_label(const char* name, char* out, int out_size)
{
    // Looks for the dot only after the last slash, so a dot in a folder name does no harm:
    // "demos/a.b/run.1.qzdemo" gives "run.1".
    const char* slash = strrchr(name, '/');
    const char* start = slash ? slash + 1 : name;
    const char* dot = strrchr(start, '.');
    const int length = dot ? (int)(dot - start) : (int)strlen(start);
    snprintf(out, (size_t)out_size, "%.*s", length, start);
}

void build_demo_list(const char* const* names, int log_entries)
{
    free_demo_list();
    // The first pass counts and the second fills, both with the same test, so the allocation fits
    // exactly.
    int32_t count = 0;
    for (int32_t i = 0; names && names[i]; i++) count += is_demo_name(names[i]);
    if (count == 0)
        return;
    demo_list = (demo_list_entry*)xmalloc((uint32_t)count * (uint32_t)sizeof(demo_list_entry));
    for (int32_t i = 0; names[i]; i++) {
        if (!is_demo_name(names[i]))
            continue;
        char label[256], name[1024];
        demo_label(names[i], label, (int)sizeof label);
        snprintf(name, sizeof name, "@%s", names[i]);
        demo_list_entry& entry = demo_list[demo_list_count++];
        entry.label = intern_string(label);
        entry.name = intern_string(name);
        if (log_entries)
            log_printf("%s -> %s\n", names[i], entry.label);
    }
}

void free_demo_list()
{
    checked_free(demo_list);
    demo_list = nullptr;
    demo_list_count = 0;
}

int32_t count_names_ending(const char* const* names, const char* suffix)
{
    int32_t count = 0;
    for (int32_t i = 0; names && names[i]; i++) count += string_ends_with(names[i], suffix) != 0;
    return count;
}

// Feeds arbitrary bytes to the ".saf" header reader: it must neither crash
// nor leak, and whatever it accepts must lie inside the archive, members back
// to back after the header.
#include "core/array.h"
#include "core/saf_archive.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 20)
        return 0;
    FILE* file = fmemopen((void*)data, size, "rb");
    if (!file)
        return 0;
    growable_array entries;
    array_init(&entries, sizeof(file_index_entry), 16);
    const char* why = nullptr;
    int32_t added = saf_read_members(file, "fuzz.saf", 3, &entries, &why);
    fclose(file);
    if (added < 0 ? entries.count != 0 : entries.count != added)
        abort();
    // A dropped archive always has a reason to give, an accepted one none.
    if ((added < 0) != (why != nullptr) || (why && !why[0]))
        abort();
    const file_index_entry* items = array_items<file_index_entry>(&entries);
    for (int32_t i = 0; i < entries.count; ++i) {
        const file_index_entry& entry = items[i];
        if ((uint64_t)entry.offset + entry.size > size || !entry.name[0] || strstr(entry.name, "//") ||
            strchr(entry.name, '\n') || (i > 0 && entry.offset != items[i - 1].offset + items[i - 1].size))
            abort();
    }
    drop_index_entries(&entries, 0);
    array_free(&entries);
    return 0;
}

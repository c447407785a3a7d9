#include "core/alloc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum check_mode : int32_t {
    mode_undecided = -1,
    mode_off = 0,
    mode_on = 1,
    // The table filled up: nothing new is recorded, but frees still drop the
    // entries of recorded blocks so the dump reports no false leaks.
    mode_overflowed = 2,
};

const int32_t table_capacity = 1048576;

struct allocation_table {
    int32_t mode;
    int32_t live_count;
    int32_t serial_counter;
    void* pointers[table_capacity];
    int32_t sizes[table_capacity];
    int32_t serials[table_capacity];
};

allocation_table table = { mode_undecided, 0, 0, {}, {}, {} };

int32_t current_mode()
{
    if (table.mode == mode_undecided) {
        const char* value = getenv("QZ_CHECK_ALLOC");
        table.mode = (value && atoi(value) > 0) ? mode_on : mode_off;
    }
    return table.mode;
}

void record_block(void* block, uint64_t size)
{
    if (current_mode() != mode_on || !block)
        return;
    if (table.live_count == table_capacity) {
        fputs("Too many allocations to check!\n", stderr);
        table.mode = mode_overflowed;
        return;
    }
    int32_t i = table.live_count++;
    table.pointers[i] = block;
    table.sizes[i] = (int32_t)size;
    table.serials[i] = table.serial_counter++;
}

// The index of the block's entry, newest first, or -1.
int32_t find_entry(const void* block)
{
    int32_t i = table.live_count - 1;
    while (i >= 0 && table.pointers[i] != block)
        --i;
    return i;
}

void remove_entry(int32_t i)
{
    int32_t later = table.live_count - 1 - i;
    memmove(&table.pointers[i], &table.pointers[i + 1], sizeof(void*) * (size_t)later);
    memmove(&table.sizes[i], &table.sizes[i + 1], sizeof(int32_t) * (size_t)later);
    memmove(&table.serials[i], &table.serials[i + 1], sizeof(int32_t) * (size_t)later);
    table.live_count--;
}

// Looks the block up for a free or a reallocation. Returns its entry index,
// -1 when it has none but may still go back to the runtime allocator (checking
// off, or allocated after the table overflowed), or -2 when it is unknown and
// must be left alone (reported).
int32_t entry_for_release(void* block)
{
    int32_t mode = current_mode();
    if (mode == mode_off)
        return -1;
    int32_t i = find_entry(block);
    if (i >= 0 || mode == mode_overflowed)
        return i;
    fprintf(stderr, "Allocation not found for %p!\n", block);
    return -2;
}

void default_message_box(const char* caption, const char* text)
{
    fprintf(stderr, "%s: %s\n", caption, text);
}

} // namespace

fatal_memory_hooks fatal_hooks = { nullptr, nullptr, nullptr };

void* checked_malloc(uint64_t size)
{
    if (size > SIZE_MAX)
        return nullptr;
    void* block = malloc((size_t)size);
    record_block(block, size);
    return block;
}

void* checked_realloc(void* block, uint64_t size)
{
    if (size > SIZE_MAX)
        return nullptr;
    // realloc to 0 bytes may free the block and return NULL, which would
    // read as a failure that lost the block; always ask for at least a byte.
    int32_t entry = block ? entry_for_release(block) : -1;
    void* grown = realloc(block, size ? (size_t)size : 1);
    if (!grown)
        return nullptr; // the old block is still live and keeps its entry
    if (entry >= 0)
        remove_entry(entry);
    record_block(grown, size);
    return grown;
}

void checked_free(void* block)
{
    if (!block)
        return;
    int32_t entry = entry_for_release(block);
    if (entry == -2)
        return;
    if (entry >= 0) {
        memset(block, 0, (size_t)(uint32_t)table.sizes[entry]);
        remove_entry(entry);
    }
    free(block);
}

void dump_allocations()
{
    for (int32_t i = 0; i < table.live_count; ++i)
        fprintf(stderr, "%p:%d\n", table.pointers[i], table.serials[i]);
}

void* xmalloc(uint32_t size)
{
    void* block = checked_malloc(size);
    if (!block)
        fatal_out_of_memory();
    return block;
}

void fatal_out_of_memory()
{
    if (fatal_hooks.close_sound)
        fatal_hooks.close_sound();
    if (fatal_hooks.close_display)
        fatal_hooks.close_display();
    if (fatal_hooks.show_message_box)
        fatal_hooks.show_message_box("Error", "Out of virtual memory");
    else
        default_message_box("Error", "Out of virtual memory");
    exit(1);
}

void reset_allocation_checking()
{
    table.mode = mode_undecided;
    table.live_count = 0;
    table.serial_counter = 0;
}

int allocation_checking_enabled()
{
    return current_mode() == mode_on;
}

int32_t allocation_live_count()
{
    return table.live_count;
}

allocation_entry allocation_entry_at(int32_t index)
{
    if (index < 0 || index >= table.live_count)
        return { nullptr, 0, 0 };
    return { table.pointers[index], table.sizes[index], table.serials[index] };
}

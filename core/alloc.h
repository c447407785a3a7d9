// Checked allocation. Every subsystem above the platform library allocates
// through these wrappers. With QZ_CHECK_ALLOC above 0 they keep a table of
// live blocks, zero-fill blocks as they are freed, refuse pointers they never
// handed out, and dump_allocations lists what is still live at exit.
#pragma once
#include <cstddef>
#include <cstdint>

void* checked_malloc(uint64_t size);
void* checked_realloc(void* block, uint64_t size);
void checked_free(void* block);

// Lists every recorded live block, oldest first, as "%p:%d\n" (pointer and
// serial number) on standard error.
void dump_allocations();

// checked_malloc that never returns without memory.
void* xmalloc(uint32_t size);

// Closes sound and the display, shows "Error" / "Out of virtual memory" and
// exits with code 1.
[[noreturn]] void fatal_out_of_memory();

// The fatal path reaches the sound driver, the display and the message box
// through these, so that the allocator does not depend on the subsystems
// above it. The front end sets them once those exist; unset hooks are skipped,
// and without a message box the text goes to standard error.
struct fatal_memory_hooks {
    void (*close_sound)();
    void (*close_display)();
    void (*show_message_box)(const char* caption, const char* text);
};
extern fatal_memory_hooks fatal_hooks;

// A read-only view of the checking table, for diagnostics.
struct allocation_entry {
    void* block;
    int32_t size;
    int32_t serial;
};
int allocation_checking_enabled();
// Forgets the table and the mode: the next allocation decides again from
// QZ_CHECK_ALLOC, as the first one of a process does (a test's child process
// starts over). Blocks handed out before are unknown to the table afterwards.
void reset_allocation_checking();
int32_t allocation_live_count();
allocation_entry allocation_entry_at(int32_t index);

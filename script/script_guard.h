// Bounds of time and memory around a script heap. Debian's Duktape is built
// without its execution timeout, so a script that loops without end cannot
// be interrupted from inside the engine. Instead each guarded run arms a
// timer on the thread's own CPU time (a loaded machine does not eat into a
// script's budget); once the run has used up its budget the timer's signal
// leaves the run (siglongjmp) the first time it finds the thread executing
// inside the engine's own code, never inside the C library, the allocator
// below or the game's natives, so no lock and no game record is left half
// changed. The heap the run used is then abandoned: every block it allocated
// came through script_memory, which keeps them on a list, so the whole heap
// is released without asking the engine, whose state is no longer trusted.
// The same allocator holds each heap to a memory budget: an allocation over
// it fails, which the engine reports as a script error.
#pragma once
#include <cstdint>

#include <duktape.h>

struct script_memory;

// A block list with a budget; NULL when memory is short.
script_memory* script_memory_create(uint64_t limit);
// Frees every block still on the list and the record. NULL is ignored.
void script_memory_release(script_memory* memory);
// Bytes the heap holds now, charged bytes included.
uint64_t script_memory_used(const script_memory* memory);
void script_memory_set_limit(script_memory* memory, uint64_t limit);
// Counts `bytes` that a native holds for the script against the budget, as
// if the heap had allocated them; false (nothing counted) when they do not
// fit. Discharge gives them back. NULL counts nothing and always fits.
bool script_memory_charge(script_memory* memory, uint64_t bytes);
void script_memory_discharge(script_memory* memory, uint64_t bytes);

// The engine's allocation functions over a script_memory (the heap's udata).
void* script_memory_alloc(void* udata, duk_size_t size);
void* script_memory_realloc(void* udata, void* pointer, duk_size_t size);
void script_memory_free(void* udata, void* pointer);

enum script_run_result {
    SCRIPT_RUN_FINISHED = 0,
    SCRIPT_RUN_OVER_TIME = 1, // stopped after the time budget
    SCRIPT_RUN_FATAL = 2, // the engine reported a fatal error
};

// Runs body(argument) on the calling thread with a budget of `milliseconds`
// of its CPU time (0 or less: unbounded). When it was stopped, nothing may
// touch the engine heap it was using again. A run inside a run shares the
// outer one's budget.
script_run_result script_guarded_run(int32_t milliseconds, void (*body)(void*), void* argument);
// True inside a guarded run whose budget is spent while it was running
// outside the engine (in a native): a native with long work stops it and
// returns, and the run is stopped as soon as it is back in the engine.
bool script_run_overdue();

// The heaps' fatal error handler: leaves the current guarded run; outside
// one, logs the message and aborts as the engine's own handler would.
void script_fatal(void* udata, const char* message);
// The last fatal message (valid until the next fatal error).
const char* script_fatal_message();

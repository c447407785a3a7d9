// The script engine glue: a thin layer over Duktape that knows nothing of
// tracks or races. One `script_context` per loaded script holds a Duktape
// heap of its own and the text of the last error; sources are evaluated and
// functions called by dotted path in protected mode, so a script's errors
// land in that text instead of unwinding into the game. Native tables are
// registered under a namespace, and script arrays are copied to and from
// float arrays.
//
// Track scripts come from outside the program, so every evaluation and call
// also runs inside bounds of time and memory (script/script_guard.h): a heap
// that outgrows its memory budget sees its allocations fail (a script
// error), and a run that outlasts its time budget is stopped: the heap is
// abandoned, its memory released, and every later evaluation or call of the
// context fails at once with the reason in the error text.
#pragma once
#include <cstdint>

#include <duktape.h>

enum { SCRIPT_ERROR_BYTES = 1024 };

// Budgets of a new context: memory of the heap, and the CPU time one
// evaluation, call or destruction may take.
const uint64_t script_default_memory_limit = 64u << 20;
const int32_t script_default_time_limit_ms = 1000;

struct script_memory;

struct script_context {
    duk_context* heap; // NULL once the context was stopped
    char error[SCRIPT_ERROR_BYTES];
    script_memory* memory; // what the heap allocated, for the budget and the release
    int32_t time_limit_ms; // of each evaluation or call; 0 or less: unbounded
    int32_t stopped; // 1 after a run was stopped (over time or a fatal engine error)
};

// A native: takes the engine context, answers the number of results it
// pushed (0 or 1).
typedef duk_ret_t (*script_native)(duk_context* ctx);

// A new context, or NULL (logged) when memory is short or the heap cannot be
// created. The record comes from the plain C allocator so that a failure is
// an answer, not the end of the program.
script_context* script_context_create();
// Destroys the heap (or releases an abandoned one's memory) and frees the
// record. The script's finalizers run within the context's time budget; when
// one outlasts it the heap's memory is released without the engine. NULL is
// ignored.
void script_context_destroy(script_context* context);

// Evaluates a NUL-terminated source. 1 on success (error text emptied); 0
// with the error's text, cut to 1023 characters, on a syntax or run-time
// error, an exhausted budget or a stopped context.
int script_eval(script_context* context, const char* source);

// Calls the function at a dotted path from the global object ("qz.tic_handler_")
// with a NULL-terminated list of text arguments. Answers the function's
// result as an int (0 for a non-number), the engine's nonzero error code
// when it threw, or 0 when the path does not lead to a function ("can't find
// ..." or "... is not a function" in the error text). The value stack is
// left as it was found.
int script_call(script_context* context, const char* path, const char* const* arguments);

const char* script_error_text(const script_context* context);

// Changes the heap's memory budget (allocations already made stay).
void script_set_memory_limit(script_context* context, uint64_t bytes);

// Registers a table of natives (names, functions and fixed argument counts,
// ended by a NULL name) in a new prototype-less object stored as the global
// `namespace_name`, or in the global object when the name is empty. The
// namespace object is left on the value stack. Returns 1.
int register_native_functions(script_context* context, const char* namespace_name, const char* const* names,
                              const script_native* functions, const int* counts);

// Element i of the script array at `index` into floats[i], for i below
// count; a missing or non-number element becomes NaN.
void js_array_to_floats(duk_context* ctx, duk_idx_t index, float* floats, int count);
// floats[i] into element i of the script array at `index`.
void floats_to_js_array(duk_context* ctx, duk_idx_t index, const float* floats, int count);

// The script engine glue: contexts, protected evaluation, calls by dotted path, native tables and array copies.
#include "script/script_engine.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/log.h"
#include "script/script_guard.h"

// Wraps a script heap so that each evaluation or call runs as a body function under
// script_guarded_run, with its inputs and result carried in a small struct. Errors the script
// throws are caught by the engine's protected calls inside the body and copied to the context's
// error text, and the context stays usable. A run that does not finish instead makes the caller
// drop the heap, release its memory and record the reason, after which the usable check refuses
// further work. Native registration and the array copies work directly on the engine's value
// stack, outside that guard.
static void set_error(script_context* context, const char* text, size_t length)
{
    if (length > SCRIPT_ERROR_BYTES - 1) length = SCRIPT_ERROR_BYTES - 1;
    memcpy(context->error, text, length);
    context->error[length] = 0;
}

// The value on the stack top as the error text, then popped.
static void take_error(script_context* context)
{
    duk_size_t length = 0;
    // The safe conversion copes with thrown values that are not strings, even when converting them
    // throws again. The text belongs to the stack value, so it is copied before the pop.
    const char* text = duk_safe_to_lstring(context->heap, -1, &length);
    set_error(context, text ? text : "", text ? length : 0);
    duk_pop(context->heap);
}

script_context* script_context_create()
{
    // Zeroed memory gives an empty error text and a NULL heap, so the heap check below also covers
    // a failed memory record.
    auto* context = (script_context*)calloc(1, sizeof(script_context));
    if (!context) {
        log_printf("Out of memory for a script context\n");
        return nullptr;
    }
    context->memory = script_memory_create(script_default_memory_limit);
    context->time_limit_ms = script_default_time_limit_ms;
    if (context->memory)
        context->heap = duk_create_heap(script_memory_alloc, script_memory_realloc, script_memory_free,
                                        context->memory, script_fatal);
    if (!context->heap) {
        log_printf("Could not create a script engine heap\n");
        script_memory_release(context->memory);
        free(context);
        return nullptr;
    }
    return context;
}

// Adapts the engine's destroy call to the untyped body that the guard runs.
static void destroy_body(void* heap)
{
    duk_destroy_heap((duk_context*)heap);
}

void script_context_destroy(script_context* context)
{
    if (!context) return;
    if (context->heap) {
        // Destroying the heap runs the script's finalizers, so it has the
        // same time budget as any run of the script.
        duk_context* heap = context->heap;
        // The context gives up its heap before the destroy starts, so code reached from a
        // finalizer can't enter the dying heap through the context.
        context->heap = nullptr;
        const script_run_result how = script_guarded_run(context->time_limit_ms, destroy_body, heap);
        if (how == SCRIPT_RUN_OVER_TIME)
            log_printf("script stopped while it was unloaded: a finalizer ran longer than %d ms\n",
                       (int)context->time_limit_ms);
        else if (how == SCRIPT_RUN_FATAL)
            log_printf("script stopped while it was unloaded: engine failure: %.200s\n", script_fatal_message());
    }
    // A stopped heap is released block by block; after a normal destroy the
    // list is empty.
    script_memory_release(context->memory);
    free(context);
}

const char* script_error_text(const script_context* context)
{
    return context->error;
}

void script_set_memory_limit(script_context* context, uint64_t bytes)
{
    // A stopped context has no memory record left, so a new limit is ignored there.
    if (context->memory) script_memory_set_limit(context->memory, bytes);
}

// After a stopped run the heap may be in any state: it is never entered
// again, only its memory is released.
static void stop_context(script_context* context, script_run_result reason)
{
    context->heap = nullptr;
    context->stopped = 1;
    script_memory_release(context->memory);
    // Cleared so that destroying the context later does not release the same record twice.
    context->memory = nullptr;
    char text[SCRIPT_ERROR_BYTES];
    if (reason == SCRIPT_RUN_OVER_TIME)
        snprintf(text, sizeof text, "script stopped: it ran longer than %d ms", (int)context->time_limit_ms);
    else
        snprintf(text, sizeof text, "script stopped: engine failure: %.200s", script_fatal_message());
    set_error(context, text, strlen(text));
}

static bool usable(script_context* context)
{
    if (context->heap) return true;
    // The reason written by stop_context is kept, and the general text only fills an empty one.
    if (!context->error[0]) snprintf(context->error, sizeof context->error, "script stopped");
    return false;
}

namespace {

struct eval_run {
    script_context* context;
    const char* source;
    int result;
};

void eval_body(void* data)
{
    auto* run = (eval_run*)data;
    script_context* context = run->context;
    // The protected evaluation leaves one value on the stack either way: the error, which
    // take_error pops, or the source's result, which is dropped.
    if (duk_peval_string(context->heap, run->source) != 0) {
        take_error(context);
        run->result = 0;
        return;
    }
    duk_pop(context->heap);
    context->error[0] = 0;
    run->result = 1;
}

struct call_run {
    script_context* context;
    const char* path;
    const char* const* arguments;
    int result;
};

void call_body(void* data)
{
    auto* run = (call_run*)data;
    script_context* context = run->context;
    duk_context* ctx = context->heap;
    run->result = 0;
    // One value stays on the stack during the walk, the object reached so far. For
    // "qz.tic_handler_" it is the global object, then qz, then the function.
    duk_push_global_object(ctx);
    const char* segment = run->path;
    char name[SCRIPT_ERROR_BYTES];
    for (;;) {
        const char* dot = strchr(segment, '.');
        size_t length = dot ? (size_t)(dot - segment) : strlen(segment);
        // A segment must fit the name buffer with its terminator, so 1023 characters is the
        // longest. The object check comes before the read because reading a property of undefined
        // would throw outside the protected call.
        if (length + 1 > sizeof name || !duk_is_object(ctx, -1)) {
            duk_pop(ctx);
            snprintf(context->error, sizeof context->error, "can't find %.800s", segment);
            return;
        }
        memcpy(name, segment, length);
        name[length] = 0;
        duk_get_prop_string(ctx, -1, name);
        // The property was pushed above its parent, so swapping and popping removes the parent and
        // keeps the value.
        duk_swap_top(ctx, -2);
        duk_pop(ctx);
        if (!dot) break;
        segment = dot + 1;
    }
    // A missing last segment reads as undefined and ends up here, whereas a missing earlier one
    // fails the object check on the next round.
    if (!duk_is_function(ctx, -1)) {
        duk_pop(ctx);
        snprintf(context->error, sizeof context->error, "%.800s is not a function", name);
        return;
    }
    duk_idx_t count = 0;
    for (const char* const* a = run->arguments; a && *a; a++) {
        duk_push_string(ctx, *a);
        count++;
    }
    // The call replaces the function and its arguments with a single value, the result or the
    // error, and either one is popped below.
    duk_int_t status = duk_pcall(ctx, count);
    if (status != DUK_EXEC_SUCCESS) {
        take_error(context);
        run->result = (int)status;
        return;
    }
    // The range test that follows allows for truncation towards zero: 2147483647.5 becomes
    // 2147483647, while 2147483648 is out of range and gives 0.
    double value = duk_get_number_default(ctx, -1, 0.0);
    // A result outside the int range (or NaN) reads as 0 rather than as an
    // undefined conversion.
    run->result = (std::isfinite(value) && value > -2147483649.0 && value < 2147483648.0) ? (int)value : 0;
    context->error[0] = 0;
    duk_pop(ctx);
}

} // namespace

int script_eval(script_context* context, const char* source)
{
    if (!usable(context)) return 0;
    eval_run run{context, source ? source : "", 0};
    script_run_result how = script_guarded_run(context->time_limit_ms, eval_body, &run);
    if (how != SCRIPT_RUN_FINISHED) {
        // The body may have been cut off anywhere, so its result field is not read.
        stop_context(context, how);
        return 0;
    }
    return run.result;
}

int script_call(script_context* context, const char* path, const char* const* arguments)
{
    if (!usable(context)) return 0;
    call_run run{context, path ? path : "", arguments, 0};
    script_run_result how = script_guarded_run(context->time_limit_ms, call_body, &run);
    if (how != SCRIPT_RUN_FINISHED) {
        stop_context(context, how);
        // The call that gets stopped answers with an error code, while later calls on the same
        // context answer 0 from the usable check.
        return DUK_EXEC_ERROR;
    }
    return run.result;
}

int register_native_functions(script_context* context, const char* namespace_name, const char* const* names,
                              const script_native* functions, const int* counts)
{
    duk_context* ctx = context->heap;
    if (!ctx) return 1;
    if (!namespace_name || !namespace_name[0]) {
        duk_push_global_object(ctx);
    } else {
        duk_push_bare_object(ctx);
        // Storing the global pops one reference, so a second one is kept for adding the functions.
        // Both refer to the same object, so functions added afterwards show up in the namespace.
        duk_dup_top(ctx);
        duk_put_global_string(ctx, namespace_name);
    }
    for (int i = 0; names[i]; i++) {
        duk_push_c_function(ctx, functions[i], counts[i]);
        // Storing the property pops the function, which brings the target object back to the top
        // for the next name.
        duk_put_prop_string(ctx, -2, names[i]);
    }
    return 1;
}

void js_array_to_floats(duk_context* ctx, duk_idx_t index, float* floats, int count)
{
    // A relative index such as -1 would point at the pushed element inside the loop, so it is made
    // absolute first.
    index = duk_normalize_index(ctx, index);
    // A value that is no object has no elements (and reading one of
    // undefined would throw).
    if (!duk_is_object(ctx, index)) {
        for (int i = 0; i < count; i++) floats[i] = NAN;
        return;
    }
    for (int i = 0; i < count; i++) {
        duk_get_prop_index(ctx, index, (duk_uarridx_t)i);
        // Only real numbers are taken, without conversion, so the string "5" becomes NaN.
        floats[i] = duk_is_number(ctx, -1) ? (float)duk_get_number(ctx, -1) : NAN;
        duk_pop(ctx);
    }
}

void floats_to_js_array(duk_context* ctx, duk_idx_t index, const float* floats, int count)
{
    index = duk_normalize_index(ctx, index);
    // A target that is not an object is left alone without an error, and the stack is unchanged.
    if (!duk_is_object(ctx, index)) return;
    for (int i = 0; i < count; i++) {
        duk_push_number(ctx, floats[i]);
        duk_put_prop_index(ctx, index, (duk_uarridx_t)i);
    }
}

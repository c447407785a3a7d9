// The engine glue: evaluation, calls by dotted path with their errors, native tables, array copies and the bounds.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "script/script_engine.h"
#include "script/script_guard.h"
#include "tests/script/script_fixture.h"

namespace {

using engine = script_test;

// Bytes the C allocator has handed out; the sanitizers' allocator keeps no
// such count (-1).
long long allocated_bytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return -1;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return -1;
#else
    return (long long)mallinfo2().uordblks;
#endif
#else
    return (long long)mallinfo2().uordblks;
#endif
}

TEST_F(engine, eval_succeeds_and_empties_the_error)
{
    // Fails on purpose first, so that the success below has an error text to clear.
    ASSERT_EQ(script_eval(context, "syntax error here ("), 0);
    EXPECT_NE(std::string(script_error_text(context)).find("SyntaxError"), std::string::npos)
        << script_error_text(context);
    ASSERT_EQ(script_eval(context, "var made = 6 * 7;"), 1);
    EXPECT_STREQ(script_error_text(context), "");
    EXPECT_EQ(number("made"), 42);
}

TEST_F(engine, runtime_error_text_is_the_thrown_value)
{
    EXPECT_EQ(script_eval(context, "throw new RangeError('too far');"), 0);
    EXPECT_STREQ(script_error_text(context), "RangeError: too far");
}

TEST_F(engine, long_error_text_is_cut_to_1023_characters)
{
    // Joining 3001 empty elements gives 3000 letters. The thrown value is a plain string, so no
    // error name comes before it in the text.
    EXPECT_EQ(script_eval(context, "throw new Array(3001).join('x');"), 0);
    EXPECT_EQ(std::string(script_error_text(context)), std::string(1023, 'x'));
}

// The result is what script_call returns: the function's number cut to an int, 0 when nothing
// callable is found or the answer is no number, or DUK_EXEC_ERROR when the function throws.
struct call_case {
    const char* path;
    int result;
    const char* error;
};

class calls : public script_test, public ::testing::WithParamInterface<call_case> {};

TEST_P(calls, result_and_error_text)
{
    ASSERT_EQ(script_eval(context, "var qz = { frame_handler_: function (t) { return Number(t) * 2 + 0.9; },"
                                   "  inner: { twice: function (a, b) { return Number(a + b) + Number(b); } },"
                                   "  words: function () { return 'seven'; },"
                                   "  thrower: function () { throw new Error('handler broke'); },"
                                   "  nothing: 12 };"),
              1);
    const call_case& c = GetParam();
    // The list ends with a null pointer and its entries arrive as text. frame_handler_ gets "20"
    // and returns 40.9, cut to 40; twice adds "20" and "3" to "203", then 203 + 3 gives 206.
    const char* arguments[] = {"20", "3", nullptr};
    EXPECT_EQ(script_call(context, c.path, arguments), c.result);
    EXPECT_STREQ(script_error_text(context), c.error);
}

// A last segment that cannot be called is reported by its own name. When an earlier segment is no
// object, the text gives the rest of the path after it: nowhere is undefined, leaving
// frame_handler_, and qz.nothing is the number 12, leaving deeper.still.
INSTANTIATE_TEST_SUITE_P(
    paths, calls,
    ::testing::Values(call_case{"qz.frame_handler_", 40, ""},
                      // Text arguments: "20" + "3" concatenates.
                      call_case{"qz.inner.twice", 206, ""}, call_case{"qz.words", 0, ""},
                      call_case{"qz.thrower", DUK_EXEC_ERROR, "Error: handler broke"},
                      call_case{"qz.nothing", 0, "nothing is not a function"},
                      call_case{"qz.absent", 0, "absent is not a function"},
                      call_case{"nowhere.frame_handler_", 0, "can't find frame_handler_"},
                      call_case{"qz.nothing.deeper.still", 0, "can't find deeper.still"}));

TEST_F(engine, call_with_an_overlong_segment_cannot_find_it)
{
    std::string path = "qz." + std::string(1100, 'a');
    EXPECT_EQ(script_call(context, path.c_str(), nullptr), 0);
    EXPECT_EQ(std::string(script_error_text(context)).substr(0, 11), "can't find ");
    // The prefix takes 11 characters, and 800 of the 1100 letters are kept after it.
    EXPECT_EQ(strlen(script_error_text(context)), 11u + 800u);
}

TEST_F(engine, call_result_out_of_int_range_is_zero)
{
    // 1e12 and NaN have no int value and become 0, while -7.9 is cut towards zero to -7, not
    // rounded down to -8.
    ASSERT_EQ(script_eval(context, "function big() { return 1e12; } function nan() { return NaN; }"
                                   "function negative() { return -7.9; }"),
              1);
    EXPECT_EQ(script_call(context, "big", nullptr), 0);
    EXPECT_EQ(script_call(context, "nan", nullptr), 0);
    EXPECT_EQ(script_call(context, "negative", nullptr), -7);
}

duk_ret_t add_three(duk_context* ctx)
{
    // The default of 0 covers arguments that the caller left out, so a call with 1 alone answers
    // 1.
    duk_push_number(ctx, duk_get_number_default(ctx, 0, 0) + duk_get_number_default(ctx, 1, 0) +
                             duk_get_number_default(ctx, 2, 0));
    // In Duktape a return of 1 hands the top of the stack to the script as the result; a return of
    // 0, as in the next function, gives undefined.
    return 1;
}
duk_ret_t nothing(duk_context*)
{
    return 0;
}

TEST_F(engine, natives_register_in_a_bare_namespace)
{
    // The names and the functions each end with a null pointer, and all three arrays share one
    // index. The last count only keeps the lengths equal.
    const char* names[] = {"add", "none", nullptr};
    const script_native functions[] = {add_three, nothing, nullptr};
    const int counts[] = {3, 0, 0};
    ASSERT_EQ(register_native_functions(context, "ns", names, functions, counts), 1);
    // The namespace object stays on the stack.
    ASSERT_EQ(duk_get_top(context->heap), 1);
    duk_pop(context->heap);
    EXPECT_EQ(number("ns.add(1, 2, 4, 100)"), 7); // the fixed count drops the fourth
    EXPECT_EQ(number("ns.add(1)"), 1);
    EXPECT_EQ(text("typeof ns.none()"), "undefined");
    // Without a prototype the namespace holds just what was registered, so names such as toString
    // are not inherited from Object.
    EXPECT_EQ(text("Object.getPrototypeOf(ns)"), "null");
    EXPECT_EQ(text("ns.add.length"), "3");
}

TEST_F(engine, empty_namespace_registers_globals)
{
    const char* names[] = {"add", nullptr};
    const script_native functions[] = {add_three, nullptr};
    const int counts[] = {3, 0};
    register_native_functions(context, "", names, functions, counts);
    // One value is left on the stack for the empty name too. Without this pop the fixture's
    // balance check would fail.
    duk_pop(context->heap);
    EXPECT_EQ(number("add(2, 3, 4)"), 9);
}

TEST_F(engine, arrays_copy_both_ways_with_nan_for_missing_elements)
{
    duk_context* ctx = context->heap;
    ASSERT_EQ(duk_peval_string(ctx, "[1.5, 'word', , 4]"), 0);
    // Left uninitialised: the copy must fill all six elements, although the array has only four.
    // The word, the hole at index 2 and the two places past the end all have to become NaN.
    float read[6];
    js_array_to_floats(ctx, -1, read, 6);
    duk_pop(ctx);
    EXPECT_EQ(read[0], 1.5f);
    EXPECT_TRUE(std::isnan(read[1]));
    EXPECT_TRUE(std::isnan(read[2]));
    EXPECT_EQ(read[3], 4.0f);
    EXPECT_TRUE(std::isnan(read[4]) && std::isnan(read[5]));

    // Each value is exact as a float, so the joined text can be compared digit for digit.
    const float written[3] = {-2.25f, 0.0f, 1e6f};
    duk_push_array(ctx);
    floats_to_js_array(ctx, -1, written, 3);
    // Storing the global also pops the array, which keeps the stack balanced.
    duk_put_global_string(ctx, "copied");
    EXPECT_EQ(text("copied.join(' ')"), "-2.25 0 1000000");

    // Not an array at all: every element is missing.
    duk_push_undefined(ctx);
    js_array_to_floats(ctx, -1, read, 2);
    // Writing into something that is no array must change nothing and leave the stack as it was,
    // since only the one undefined value is popped after it.
    floats_to_js_array(ctx, -1, written, 2);
    duk_pop(ctx);
    EXPECT_TRUE(std::isnan(read[0]) && std::isnan(read[1]));
}

// A script that never returns is stopped once its budget is spent, wherever
// its loop spends its time; the context then refuses further work.
struct loop_case {
    const char* name;
    const char* source;
};

class endless : public script_test, public ::testing::WithParamInterface<loop_case> {};

TEST_P(endless, is_stopped_and_stays_stopped)
{
    context->time_limit_ms = 60;
    const char* arguments[] = {nullptr};
    // This only defines the function, which takes little time; the budget is spent in the call
    // below.
    ASSERT_EQ(script_eval(context, (std::string("function run() {") + GetParam().source + "}").c_str()), 1);
    EXPECT_EQ(script_call(context, "run", arguments), DUK_EXEC_ERROR);
    EXPECT_TRUE(context->stopped);
    // The heap is gone once the budget is spent, so the fixture skips its stack check. The context
    // itself stays, to hold the error text and to answer later calls with 0.
    EXPECT_EQ(context->heap, nullptr);
    EXPECT_NE(std::string(script_error_text(context)).find("ran longer than 60 ms"), std::string::npos);
    EXPECT_EQ(script_eval(context, "1"), 0);
    EXPECT_EQ(script_call(context, "run", arguments), 0);
}

// The loops differ in where they could escape the time check: an empty body, a catch that could
// swallow the stopping error, steady allocation with garbage collection, library functions, and
// recursion that catches its own stack overflow and starts again.
INSTANTIATE_TEST_SUITE_P(
    loops, endless,
    ::testing::Values(loop_case{"empty", "while (true) {}"},
                      loop_case{"caught", "for (;;) { try { throw new Error('x'); } catch (e) {} }"},
                      loop_case{"allocating", "var a = []; for (;;) { a.push({}); if (a.length > 1000) a = []; }"},
                      loop_case{"library", "for (;;) { Math.sin(Math.random()); String(Date.now()); }"},
                      loop_case{"recursing", "function f(n) { try { return f(n + 1); } catch (e) { return f(0); } } f(0);"}),
    [](const ::testing::TestParamInfo<loop_case>& info) { return std::string(info.param.name); });

// A native that waits 100 ms of the wall clock without using the CPU.
duk_ret_t nap(duk_context*)
{
    timespec left{0, 100000000L};
    // nanosleep writes the time still to wait back into left, so a signal makes the loop wait out
    // the remainder and not the full 100 ms again.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    return 0;
}

TEST_F(engine, the_time_budget_counts_the_scripts_own_cpu_time)
{
    duk_push_c_function(context->heap, nap, 0);
    duk_put_global_string(context->heap, "nap");
    // 0.6 s of waiting is not the script's time: a 400 ms budget holds for
    // the naps and the short loop after them, as it holds on a machine busy
    // with other work. Counted on the wall clock, the loop would be stopped.
    context->time_limit_ms = 400;
    EXPECT_EQ(script_eval(context, "for (var i = 0; i < 6; i++) nap();"
                                   "var napped = i; for (var k = 0; k < 100000; k++) {}"),
              1)
        << script_error_text(context);
    EXPECT_FALSE(context->stopped);
    // Six shows that every nap ran before the second loop started.
    EXPECT_EQ(number("napped"), 6);
}

TEST(engine_heap, charged_bytes_count_against_the_budget)
{
    script_memory* memory = script_memory_create(1000);
    ASSERT_NE(memory, nullptr);
    void* block = script_memory_alloc(memory, 400);
    ASSERT_NE(block, nullptr);
    // 400 allocated and 600 charged reach the budget of 1000 exactly, which is allowed. One more
    // byte is then refused both as a charge and as an allocation.
    EXPECT_TRUE(script_memory_charge(memory, 600));
    EXPECT_FALSE(script_memory_charge(memory, 1));
    EXPECT_EQ(script_memory_alloc(memory, 1), nullptr);
    script_memory_discharge(memory, 600);
    EXPECT_EQ(script_memory_used(memory), 400u);
    // 400 bytes are still in use, so 601 would make 1001.
    EXPECT_FALSE(script_memory_charge(memory, 601));
    // Without a memory object there is no budget to count against, so even the largest charge
    // succeeds.
    EXPECT_TRUE(script_memory_charge(nullptr, ~0ull));
    // The block goes back before the memory object it came from is released.
    script_memory_free(memory, block);
    script_memory_release(memory);
}

// A finalizer that never returns, run when the heap is destroyed: the
// destroy is held to the context's budget. It runs in a child, so that a
// destroy that hangs fails the test instead of hanging it.
TEST(engine_heap, a_finalizer_that_never_returns_does_not_hang_the_destroy)
{
    // Flushed before the fork so that the child does not inherit buffered output and write it a
    // second time.
    fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which skips the test framework and the exit handlers. Its
    // status tells the parent what went wrong: 2 for no context, 3 for a failed script, 4 for
    // memory not given back.
    if (child == 0) {
        const long long before = allocated_bytes();
        script_context* context = script_context_create();
        if (!context) _exit(2);
        context->time_limit_ms = 100;
        // The globals keep the arrays and the held object reachable, so the finalizer runs when
        // the heap is destroyed and not during the script. The arrays come to 4,096,000 bytes,
        // well above the 1 MiB of slack allowed in the check after the destroy.
        if (!script_eval(context, "var kept = [];"
                                  "for (var i = 0; i < 1000; i++) kept.push(new Uint8Array(4096));"
                                  "var held = {};"
                                  "Duktape.fin(held, function () { for (;;) {} });"))
            _exit(3);
        script_context_destroy(context);
        // The 4 MB the script held are given back all the same.
        if (before >= 0 && allocated_bytes() > before + (1 << 20)) _exit(4);
        _exit(0);
    }
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    pid_t done = 0;
    // WNOHANG makes waitpid answer 0 while the child is still running, which lets this loop watch
    // the 30 second deadline between polls.
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
        kill(child, SIGKILL);
        // Waits for the killed child so that it does not stay behind as a zombie process.
        waitpid(child, &status, 0);
        FAIL() << "the heap's destroy did not end";
    }
    // A child ended by a signal has no exit status, so a crash is caught here before the status is
    // read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(engine, memory_budget_fails_allocations_as_a_script_error)
{
    // At 256 KiB each, at most eight arrays could fit in 2 MiB, and the heap's own data leaves
    // room for fewer.
    script_set_memory_limit(context, 2u << 20);
    // The generous time limit makes sure that memory, and not time, ends the endless loop.
    context->time_limit_ms = 20000;
    EXPECT_EQ(script_eval(context, "var keep = []; for (;;) keep.push(new Uint8Array(256 << 10));"), 0);
    // Running out of memory is an ordinary script error: the context is not stopped and keeps its
    // heap, unlike after a spent time budget.
    EXPECT_FALSE(context->stopped);
    EXPECT_NE(std::string(script_error_text(context)).find("alloc failed"), std::string::npos)
        << script_error_text(context);
    // The heap still works once the garbage is gone.
    EXPECT_EQ(script_eval(context, "keep = null; var after = 5;"), 1);
    EXPECT_EQ(number("after"), 5);
}

} // namespace

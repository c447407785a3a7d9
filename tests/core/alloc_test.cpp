/*
 * Runs allocation scenarios in a subprocess and judges them from its exit code and captured
 * output. The shared helper puts the checking mode in the environment, resets the checker and then
 * calls the scenario body. Bodies that test several conditions return a different nonzero code for
 * each failure, so the code tells which one broke. Positions in the allocation table are taken
 * relative to the live count at the start, so records that already exist do not disturb them.
 */
#include "core/alloc.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace {

// A null setting removes the variable rather than setting it to an empty string, so a value
// inherited from the caller's environment cannot leak into the unset case.
subprocess_result run_with_checking(const char* setting, const std::function<int()>& body)
{
    return run_in_subprocess([&] {
        if (setting)
            setenv("QZ_CHECK_ALLOC", setting, 1);
        else
            unsetenv("QZ_CHECK_ALLOC");
        // Must follow the environment change and precede the body, so that the body's first
        // allocation already runs under the setting just written.
        reset_allocation_checking();
        return body();
    });
}

TEST(CheckedAllocation, ModeFromEnvironment)
{
    // Only a positive number turns checking on: unset, zero, negative and non-numeric text all
    // give 0. "12" gives 1, because the mode is a flag and not the number itself.
    struct { const char* setting; int want; } cases[] = {
        { nullptr, 0 }, { "0", 0 }, { "-3", 0 }, { "word", 0 }, { "1", 1 }, { "12", 1 },
    };
    for (const auto& c : cases) {
        auto result = run_with_checking(c.setting, [] {
            // The flag is read after an allocation has run, and it travels back to the parent as
            // the exit code.
            void* block = checked_malloc(10);
            int on = allocation_checking_enabled();
            checked_free(block);
            return on;
        });
        EXPECT_EQ(result.exit_code, c.want) << (c.setting ? c.setting : "(unset)");
    }
}

TEST(CheckedAllocation, FreeKeepsOrderAndDumpListsOldestFirst)
{
    auto result = run_with_checking("1", [] {
        // Entries made below land at base, base + 1 and base + 2, whatever was recorded before.
        int32_t base = allocation_live_count();
        void* a = checked_malloc(4);
        void* b = checked_malloc(4);
        void* c = checked_malloc(4);
        int32_t serial_a = allocation_entry_at(base).serial;
        checked_free(b);
        if (allocation_live_count() != base + 2)
            return 10;
        // With b gone, c has moved down from base + 2 to base + 1.
        if (allocation_entry_at(base).block != a || allocation_entry_at(base + 1).block != c)
            return 11;
        // Serials are handed out one by one and survive the move: if a has 5, b had 6 and c still
        // has 7 after b is freed.
        if (allocation_entry_at(base + 1).serial != serial_a + 2)
            return 12;
        // Uses the pointer:serial form that ends a dump line, so the parent can search for the
        // same text.
        printf("A=%p:%d C=%p:%d\n", a, serial_a, c, serial_a + 2);
        // Empties the stdio buffer so the marker line comes before the dump in the captured
        // output; the search below starts at the marker's end.
        fflush(stdout);
        dump_allocations();
        return 0;
    });
    ASSERT_EQ(result.exit_code, 0) << result.output;
    // The dump lines for A and C appear in that order.
    size_t marker = result.output.find("A=");
    ASSERT_NE(marker, std::string::npos);
    // Cuts the text between "A=" and the next space: "A=0x10:5 C=..." yields "0x10:5". The 2
    // subtracted is the length of "A=".
    std::string a_line = result.output.substr(marker + 2, result.output.find(' ', marker) - marker - 2);
    size_t c_at = result.output.find("C=") + 2;
    std::string c_line = result.output.substr(c_at, result.output.find('\n', c_at) - c_at);
    // The search starts at the newline that ends the marker line, so the marker's own C text
    // cannot match. The newline added to each pattern keeps serial 5 from matching inside 57.
    size_t dump_start = result.output.find('\n', c_at);
    size_t a_dump = result.output.find(a_line + "\n", dump_start);
    size_t c_dump = result.output.find(c_line + "\n", dump_start);
    EXPECT_NE(a_dump, std::string::npos) << result.output;
    EXPECT_NE(c_dump, std::string::npos) << result.output;
    EXPECT_LT(a_dump, c_dump);
}

TEST(CheckedAllocation, DoubleFreeIsReportedAndFreesOnce)
{
    auto result = run_with_checking("1", [] {
        void* block = checked_malloc(32);
        checked_free(block);
        printf("freed %p\n", block);
        fflush(stdout);
        // The first free dropped the record, so this one finds nothing, reports the address and
        // must not release the block again.
        checked_free(block);
        checked_free(nullptr);
        return 0;
    });
    ASSERT_EQ(result.exit_code, 0) << result.output;
    size_t at = result.output.find("freed ");
    ASSERT_NE(at, std::string::npos);
    // Skips the six characters of "freed " and takes the rest of the line, the address as printf
    // spells it, to match the report exactly.
    std::string pointer = result.output.substr(at + 6, result.output.find('\n', at) - at - 6);
    EXPECT_NE(result.output.find("Allocation not found for " + pointer + "!\n"), std::string::npos) << result.output;
    // Only the double free is reported: NULL writes nothing.
    EXPECT_EQ(result.output.find("Allocation not found", result.output.find("Allocation not found") + 1),
              std::string::npos);
}

// gcc says so with a macro, clang with a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define VELMOOR_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMOOR_UNDER_ASAN 1
#endif
#endif
#ifndef VELMOOR_UNDER_ASAN
// The macro has a value in either case, so the tests can use it in an ordinary if.
#define VELMOOR_UNDER_ASAN 0
#endif

TEST(CheckedAllocation, FreedBlockIsZeroFilled)
{
    if (VELMOOR_UNDER_ASAN)
        GTEST_SKIP() << "reads freed memory on purpose";
    auto result = run_with_checking("1", [] {
        unsigned char* block = (unsigned char*)checked_malloc(256);
        // A nonzero pattern, so zeros found later must have been written during the free.
        memset(block, 0xAB, 256);
        checked_free(block);
        // The runtime allocator reuses the first bytes of a freed block for
        // its own links; the rest still shows what the checker left there.
        for (int i = 64; i < 256; ++i)
            if (block[i] != 0)
                return 20;
        return 0;
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

TEST(CheckedAllocation, UnknownPointerIsLeftAlone)
{
    auto result = run_with_checking("1", [] {
        unsigned char stack_bytes[16];
        memset(stack_bytes, 0xCD, sizeof stack_bytes);
        // A stack address has no record. It must be reported but neither cleared nor handed to the
        // runtime's free; the 0xCD bytes show that it was not cleared.
        checked_free(stack_bytes);
        for (unsigned char byte : stack_bytes)
            if (byte != 0xCD)
                return 21;
        return 0;
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("Allocation not found for"), std::string::npos);
}

TEST(CheckedAllocation, FailedReallocKeepsTheRecord)
{
    auto result = run_with_checking("1", [] {
        int32_t base = allocation_live_count();
        void* block = checked_malloc(16);
        // No system can supply 2^62 bytes, so this returns null. As with standard realloc, the old
        // block then stays valid, and its record must stay too or the later free would not find
        // it.
        void* grown = checked_realloc(block, (uint64_t)1 << 62);
        if (grown)
            return 30;
        if (allocation_live_count() != base + 1 || allocation_entry_at(base).block != block)
            return 31;
        checked_free(block);
        return allocation_live_count() == base ? 0 : 32;
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

TEST(CheckedAllocation, ReallocGivesANewSerial)
{
    auto result = run_with_checking("1", [] {
        int32_t base = allocation_live_count();
        void* block = checked_malloc(16);
        int32_t first_serial = allocation_entry_at(base).serial;
        void* grown = checked_realloc(block, 1 << 20);
        if (!grown || allocation_live_count() != base + 1)
            return 40;
        // The count is unchanged but the record is renewed: size 1,048,576 and the next serial,
        // even if the block kept its address.
        if (allocation_entry_at(base).serial != first_serial + 1 || allocation_entry_at(base).size != (1 << 20))
            return 41;
        checked_free(grown);
        return 0;
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

TEST(CheckedAllocation, TableOverflowStopsRecordingButFreesStillDropEntries)
{
    auto result = run_with_checking("1", [] {
        const int32_t capacity = 1048576;
        int32_t base = allocation_live_count();
        // Static because over 8 MiB of pointers could overflow the stack.
        static void* blocks[1048576 + 8];
        // Two more allocations than the table has room for: with base 0 that is 1,048,578, of
        // which the last two go unrecorded.
        int32_t total = capacity - base + 2;
        for (int32_t i = 0; i < total; ++i)
            blocks[i] = checked_malloc(1);
        if (allocation_live_count() != capacity)
            return 50;
        for (int32_t i = total - 1; i >= 0; --i) // newest first: each free is found at once
            checked_free(blocks[i]);
        // Every recorded block was freed: nothing is reported as a leak.
        return allocation_live_count() == base ? 0 : 51;
    });
    EXPECT_EQ(result.exit_code, 0);
    size_t first = result.output.find("Too many allocations to check!\n");
    EXPECT_NE(first, std::string::npos);
    // Two allocations overflow the table, yet the warning appears once. Freeing the unrecorded
    // pair must also not raise a "not found" report.
    EXPECT_EQ(result.output.find("Too many allocations", first + 1), std::string::npos);
    EXPECT_EQ(result.output.find("Allocation not found"), std::string::npos);
}

TEST(CheckedAllocation, FatalOutOfMemoryClosesThenShowsAndExits)
{
    auto result = run_with_checking(nullptr, [] {
        // A shared counter stamps each hook with its turn: 1 for sound, 2 for display. Statics let
        // the hooks reach it without captures.
        static int order = 0;
        static int sound_closed_at = 0, display_closed_at = 0;
        fatal_hooks.close_sound = [] { sound_closed_at = ++order; };
        fatal_hooks.close_display = [] {
            display_closed_at = ++order;
            // Printed inside the hook because the fatal call does not return to a place where the
            // stamps could be checked.
            printf("sound=%d display=%d\n", sound_closed_at, display_closed_at);
        };
        fatal_hooks.show_message_box = [](const char* caption, const char* text) {
            printf("box %s / %s\n", caption, text);
        };
        fatal_out_of_memory();
        return 0;
    });
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.output.find("sound=1 display=2\nbox Error / Out of virtual memory\n"), std::string::npos)
        << result.output;
}

TEST(CheckedAllocation, XmallocFailureIsFatal)
{
    if (VELMOOR_UNDER_ASAN)
        GTEST_SKIP() << "the sanitizer's shadow memory needs the address space";
    auto result = run_with_checking(nullptr, [] {
        // The 1 GiB address space limit binds only the subprocess. The request below is 3.75 GiB,
        // so it must fail whatever memory the machine has.
        rlimit limit = { (rlim_t)1 << 30, (rlim_t)1 << 30 };
        setrlimit(RLIMIT_AS, &limit);
        void* block = xmalloc(0xF0000000u);
        return block ? 3 : 4; // not reached: the fatal path exits with 1
    });
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.output.find("Out of virtual memory"), std::string::npos) << result.output;
}

} // namespace

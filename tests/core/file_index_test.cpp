/*
 * Builds a file index from two roots, home and data, and the archives in them, then checks which
 * source answers a given name. Files are put into the world before the run, because the index is
 * built once and then reused until vfs_shutdown. The scenarios run in a subprocess and report
 * through output or exit code. The archive reader is also tested alone, on headers held in memory;
 * the entries it adds are dropped before their array is freed.
 */
#include "core/array.h"
#include "core/file_index.h"
#include "core/saf_archive.h"
#include "core/vfs.h"
#include "tests/core/index_fixtures.h"

#include <unistd.h>

namespace {

// The whole file behind an '@' name, or "NULL".
std::string read_name(const char* name)
{
    // The returned text is owned here and must go back through checked_free. Copying it as a C
    // string stops at the first NUL, so this helper suits text files only.
    char* text = file_to_string(name);
    if (!text)
        return "NULL";
    std::string out = text;
    checked_free(text);
    return out;
}

// Home beats data, and a loose file beats an archive member. Between archives the name decides
// before the variant: n.txt comes from the gzip in a.saf although b.saf has it plain. Within one
// archive the plain form wins, as m.txt shows.
TEST(FileIndex, PrecedenceOfRootsArchivesAndVariants)
{
    index_world world;
    world.put_home("both.txt", "home");
    world.put_data("both.txt", "data");
    world.put_data("loose.txt", "loose");
    // a.saf ranks before b.saf by name, whichever root holds them.
    world.put_data("a.saf", saf_bytes({ { "n.txt.gz", gzip_bytes("a gzip") },
                                        { "m.txt", "a plain" },
                                        { "m.txt.gz", gzip_bytes("a gzip m") },
                                        { "x.png", "from a" },
                                        { "loose.txt", "member" },
                                        { "tracks/a/terrain.hf", "terrain" },
                                        { "s.txt.scram", scrambled_bytes("scrambled member") } }));
    world.put_home("b.saf", saf_bytes({ { "n.txt", "b plain" }, { "x.png", "from b" } }));
    auto result = world.run([] {
        // An '@' name is resolved through the index, so before the build even an existing member
        // is not found.
        printf("before: %s\n", read_name("@m.txt").c_str());
        file_index_build();
        // Covers names in another letter case and s.txt, which exists only in scrambled form and
        // must come back readable.
        const char* names[] = { "@both.txt", "@n.txt", "@m.txt", "@x.png", "@loose.txt",
                                "@Tracks/A/Terrain.HF", "@s.txt", "@missing.txt" };
        for (const char* name : names)
            printf("%s: %s\n", name, read_name(name).c_str());
        vfs_shutdown();
        return 0;
    });
    EXPECT_EQ(result.output, "before: NULL\n"
                             "@both.txt: home\n"
                             "@n.txt: a gzip\n"
                             "@m.txt: a plain\n"
                             "@x.png: from a\n"
                             "@loose.txt: loose\n"
                             "@Tracks/A/Terrain.HF: terrain\n"
                             "@s.txt: scrambled member\n"
                             "@missing.txt: NULL\n");
}

TEST(FileIndex, MembersReadExactlyTheirBytes)
{
    index_world world;
    // The second member's bytes follow the first in the archive, so a read that ignored the
    // member's size would run on into them.
    std::string first = pattern_bytes(5000), second = "second member";
    world.put_data("pack.saf", saf_bytes({ { "first.bin", first }, { "second.txt", second } }));
    auto result = world.run([&] {
        file_index_build();
        vfs_file* stream = vfs_open("@first.bin", "rb");
        if (!stream)
            return 1;
        std::string got;
        // 999 does not divide 5,000: five full reads give 4,995 bytes and the last only 5, which
        // tests the cut at the member's end.
        char buffer[999];
        int32_t n;
        while ((n = vfs_read(stream, buffer, sizeof buffer)) > 0)
            got.append(buffer, (size_t)n);
        // At the end of the member this must give -1, although the archive file itself has more
        // bytes.
        int end = vfs_getc(stream);
        vfs_close(stream);
        int ok = got == first && end == -1 && read_name("@second.txt") == second;
        vfs_shutdown();
        return ok ? 0 : 2;
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

TEST(FileIndex, BuiltOnceWithSortedDistinctNamesAndBusyTicks)
{
    index_world world;
    world.put_data("Sub/B.txt", "b");
    world.put_data("sub/deeper/c.txt", "c");
    world.put_home("a.TXT", "a home");
    world.put_data("A.txt", "a data");
    // The doubled slash is stored as a single one, so this member is listed and found as
    // sub/member.txt.
    world.put_data("z.saf", saf_bytes({ { "a.txt", "member" }, { "sub//member.txt", "m" } }));
    // Static so that the hook can reach it without a capture; its value is printed inside the run.
    static int ticks;
    auto result = world.run([&] {
        file_index_busy_tick = [] { ++ticks; };
        const char* const* list = file_index_build();
        const char* const* again = file_index_build();
        // The list ends with a null pointer.
        for (const char* const* name = list; *name; ++name)
            printf("%s|", *name);
        printf("\nsame=%d ticks=%d\n", list == again, ticks);
        char line[64];
        char tiny[8];
        // Seven characters and a NUL fit into tiny, so "a.TXT -> ..." is cut after the dash and
        // the call still returns 1. printf reads tiny only after all its arguments are evaluated,
        // when the text is in place. The index equal to the count is the first one past the end
        // and gives 0.
        printf("tiny=%d:%s count=%d past=%d\n", file_index_describe(0, tiny, sizeof tiny), tiny, file_index_count(),
               file_index_describe(file_index_count(), line, sizeof line));
        // Lookups ignore case. A plain member is not found under its name with .gz added, and an
        // unknown name gives -1.
        printf("exists=%d%d%d lookup=%d\n", vfs_exists_in_index("SUB/MEMBER.TXT"), vfs_exists_in_index("a.txt"),
               vfs_exists_in_index("sub/member.txt.gz"), file_index_lookup("nothing"));
        vfs_shutdown();
        return 0;
    });
    // Names as first seen in sorted order: lowest source first within a name.
    std::string home_a = "a.TXT|";
    // Five distinct names stand for seven entries, because a.txt has three sources: home, data and
    // the archive. The spelling from home is the one listed.
    EXPECT_EQ(result.output.substr(0, result.output.find('\n')), home_a + "Sub/B.txt|sub/deeper/c.txt|sub/member.txt|z.saf|");
    // 2 roots with 5 folders between them, and one archive.
    EXPECT_NE(result.output.find("same=1 ticks=6\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("tiny=1:a.TXT -"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("count=7 past=0\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("exists=110 lookup=-1\n"), std::string::npos) << result.output;
    // The second build call must do no work, so each progress line may occur only once in the log.
    std::string log = read_whole_file(world.log());
    for (const char* line : { "Listing directories\n", "Listing archives\n", "Creating file list\n", "File index complete\n" }) {
        size_t at = log.find(line);
        EXPECT_NE(at, std::string::npos) << line;
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << line << " logged twice";
    }
}

TEST(FileIndex, DescribeNamesLookupAndPhysicalPath)
{
    index_world world;
    world.put_data("tracks/t/lighting", "l");
    world.put_data("pack.saf", saf_bytes({ { "m.txt", "m" } }));
    auto result = world.run([&] {
        file_index_build();
        char line[1024];
        // Describe returns 0 past the last entry, which ends the loop.
        for (int32_t i = 0; file_index_describe(i, line, sizeof line); ++i)
            printf("%s\n", line);
        vfs_shutdown();
        // Shutdown empties the index, so even entry 0 is gone.
        printf("after=%d\n", file_index_describe(0, line, sizeof line));
        return 0;
    });
    // A member's physical path is its archive, and the archive has an entry of its own as well.
    EXPECT_EQ(result.output, "m.txt -> " + world.data() + "pack.saf\n" +
                                 "pack.saf -> " + world.data() + "pack.saf\n" +
                                 "tracks/t/lighting -> " + world.data() + "tracks/t/lighting\n" +
                                 "after=0\n");
}

TEST(FileIndex, SymbolicLinkLoopsAreWalkedOnce)
{
    index_world world;
    world.put_data("tracks/a/terrain.hf", "t");
    // The link up leads back to tracks and root leads to the data folder. A walk that followed
    // them blindly would find the same file again as tracks/a/up/a/terrain.hf, and so on without
    // end.
    ASSERT_EQ(symlink("..", (world.data() + "tracks/a/up").c_str()), 0);
    ASSERT_EQ(symlink(world.data().c_str(), (world.data() + "tracks/root").c_str()), 0);
    auto result = world.run([&] {
        file_index_build();
        for (int32_t i = 0; const file_index_entry* entry = file_index_entry_at(i); ++i)
            printf("%s\n", entry->lookup_name);
        vfs_shutdown();
        return 0;
    });
    EXPECT_EQ(result.output, "tracks/a/terrain.hf\n");
}

// Header readers on archives in memory.
int32_t read_members(const std::string& bytes, growable_array* entries, const char** why = nullptr)
{
    // The cast only satisfies fmemopen's signature; the stream is opened for reading, so the
    // string is not changed.
    FILE* file = fmemopen((void*)bytes.data(), bytes.size(), "rb");
    // The 7 is an arbitrary source number, which the offsets test expects back in each entry.
    int32_t added = saf_read_members(file, "pack.saf", 7, entries, why);
    fclose(file);
    return added;
}

TEST(SafArchive, OffsetsNamesAndSeparators)
{
    growable_array entries;
    array_init(&entries, sizeof(file_index_entry), 16);
    // Header lines hold a size and a name, and a "-" line ends them. This one also tries leading
    // spaces, a carriage return, a plus sign and repeated slashes. The sizes 5 + 3 + 2 match the
    // ten data bytes.
    std::string archive = "5 x.png\n  3 y.png\r\n+2 tracks//a///b.png\n-\n" + std::string(10, 'd');
    ASSERT_EQ(read_members(archive, &entries), 3);
    const file_index_entry* items = array_items<file_index_entry>(&entries);
    // Data starts right after the header, so the first member's offset is the header's length, and
    // each later one adds the sizes before it: 0, 5, 8.
    uint32_t header = (uint32_t)archive.size() - 10;
    struct { const char* name; uint32_t offset, size; } want[] = {
        { "x.png", header, 5 }, { "y.png", header + 5, 3 }, { "tracks/a/b.png", header + 8, 2 },
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(items[i].lookup_name, want[i].name);
        EXPECT_STREQ(items[i].physical_path, "pack.saf");
        EXPECT_EQ(items[i].offset, want[i].offset) << i;
        EXPECT_EQ(items[i].size, want[i].size) << i;
        EXPECT_EQ(items[i].source, 7);
    }
    drop_index_entries(&entries, 0);
    array_free(&entries);
}

TEST(SafArchive, MalformedHeadersAddNothing)
{
    // Each with the words the player is told.
    const char* no_end = "its header ends before its \"-\" line";
    const char* no_newline = "a line of its header has no newline within 1,023 bytes";
    const char* no_size = "a line of its header starts with no member size";
    // The headers open with a valid line, so a good member has been read by the time the fault is
    // met. In the case past the end, 3 + 4 = 7 bytes are promised but 6 are there. The NUL case
    // passes its length explicitly, since the string would otherwise stop at the NUL.
    struct { const char* why; std::string bytes; const char* said; } cases[] = {
        { "no end line", "3 a.txt\n", no_end },
        { "end line without newline", "3 a.txt\n-", no_newline },
        { "empty line", "3 a.txt\n\n-\nabc", no_size },
        { "no number", "3 a.txt\nx b.txt\n-\nabc", no_size },
        { "negative size", "3 a.txt\n-1 b.txt\n-\nabc", no_size },
        { "size too large", "3 a.txt\n99999999999 b.txt\n-\nabc", no_size },
        { "no name", "3 a.txt\n4\n-\nabcdefg", "a member of its header has no name" },
        { "member past the end", "3 a.txt\n4 b.txt\n-\nabcdef",
          "its members run past the end of the file (it is cut short)" },
        { "line of 1023 bytes without newline", "3 a.txt\n1 " + std::string(1021, 'n') + "\n-\nabcd", no_newline },
        { "NUL inside a line", std::string("3 a.txt\n1 b\0c\n-\nabcd", 21), "its header holds a NUL byte" },
    };
    for (const auto& c : cases) {
        growable_array entries;
        array_init(&entries, sizeof(file_index_entry), 16);
        // Stands for an entry of an archive read earlier. It must survive the failure, so the
        // count has to return to 1 and not to 0.
        file_index_entry earlier = { (char*)checked_malloc(2), "x", "x", 0, 0, 0 };
        array_append(&entries, &earlier);
        const char* said = "";
        EXPECT_EQ(read_members(c.bytes, &entries, &said), -1) << c.why;
        EXPECT_STREQ(said, c.said) << c.why;
        EXPECT_EQ(entries.count, 1) << c.why;
        drop_index_entries(&entries, 0);
        array_free(&entries);
    }
    // The longest line that fits: 1,023 bytes with its newline.
    growable_array entries;
    array_init(&entries, sizeof(file_index_entry), 16);
    // "1 " and 1,020 letters make 1,022 bytes, and the newline is the 1,023rd. The failing case
    // above has one letter more, which pushes its newline out of reach.
    EXPECT_EQ(read_members("1 " + std::string(1020, 'n') + "\n-\nz", &entries), 1);
    drop_index_entries(&entries, 0);
    array_free(&entries);
}

TEST(SafArchive, DroppedArchiveLeavesTheRestOfTheIndex)
{
    index_world world;
    world.put_data("a.saf", "3 a.txt\n4 b.txt\n-\nabcdef");
    world.put_data("b.saf", saf_bytes({ { "b.txt", "good" } }));
    auto result = world.run([] {
        file_index_build();
        printf("%s %s %d\n", read_name("@a.txt").c_str(), read_name("@b.txt").c_str(), file_index_count());
        vfs_shutdown();
        return 0;
    });
    // The damaged one is named on standard error with what is wrong with it.
    EXPECT_EQ(result.output, world.data() + "a.saf: damaged archive, none of its files are used: its members run "
                                          "past the end of the file (it is cut short)\nNULL good 3\n");
}

} // namespace

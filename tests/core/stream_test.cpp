/*
 * Exercises path joining, the search for data folders and the stream layer. A typical test fills a
 * temp_folder with plain, gzip or scrambled bytes, opens them through test_stream and compares
 * what read_all returns. The folder is declared before the streams, so they close before it is
 * removed. Tests that change environment variables or globals do so in a subprocess and check its
 * output, its exit code or the files it leaves.
 */
#include "core/file_system.h"
#include "core/gzip_stream.h"
#include "core/search_roots.h"
#include "core/vfs_scanf.h"
#include "tests/core/stream_fixtures.h"

#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

// The join adds no slash of its own, so "a" and "b" become "ab", and a run of slashes that forms
// across the seam is collapsed too.
TEST(PathJoin, TurnsBackslashesAndCollapsesSlashRuns)
{
    struct { const char* a; const char* b; const char* want; } cases[] = {
        { "C:\\Games", "/", "C:/Games/" },
        { "/home//u/", "/Velmoor/", "/home/u/Velmoor/" },
        { "a", "b\\\\c//d", "ab/c/d" },
        { "", "", "" },
    };
    for (const auto& c : cases) {
        char* joined = path_join(c.a, c.b);
        ASSERT_NE(joined, nullptr);
        EXPECT_STREQ(joined, c.want) << c.a << " + " << c.b;
        checked_free(joined);
    }
    EXPECT_EQ(path_join(nullptr, "x"), nullptr);
}

TEST(SearchRoots, HomeFolderFirstThenGameData)
{
    temp_folder folder;
    auto result = run_in_subprocess([&] {
        setenv("XDG_DATA_HOME", (folder.path + "//share").c_str(), 1);
        setenv("QZ_HOME", (folder.path + "/data").c_str(), 1);
        // Index 2 gives null, which marks the end of the roots. The last number is the index of
        // the game data root, here 1 because the home folder comes first.
        printf("[%s][%s][%s][%d]\n", get_search_root(0), get_search_root(1), get_search_root(2) ? "more" : "end",
               get_game_data_root());
        return 0;
    });
    EXPECT_EQ(result.output, "[" + folder.path + "/share/Velmoor/][" + folder.path + "/data/][end][1]\n");

    // Without QZ_HOME the game data is the program's own folder; without a
    // home folder the game data is root 0.
    result = run_in_subprocess([&] {
        unsetenv("XDG_DATA_HOME");
        unsetenv("HOME");
        unsetenv("QZ_HOME");
        char exe[4096];
        // readlink writes no terminating zero, so one byte is kept free and the next line ends the
        // string at the returned length.
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        exe[n > 0 ? n : 0] = 0;
        *strrchr(exe, '/') = 0;
        std::string want = std::string(exe) + "/";
        return get_search_root(0) && want == get_search_root(0) && !get_search_root(1) && get_game_data_root() == 0 ? 0 : 1;
    });
    EXPECT_EQ(result.exit_code, 0);
}

TEST(SearchRoots, TheProgramFindsItsDataInstalledOrInTheBuildTree)
{
    // Each case lays out a prefix with the program in bin/: which folders
    // hold the archive (a folder of that name is no archive), and where the
    // game data is found.
    struct layout_case {
        const char* archives[3];
        const char* archive_folder;
        const char* found;
    };
    // share/velmoor is preferred to bin/data, and bin itself is the answer when neither holds the
    // archive as a file, even if bin has no archive either, as in the last case.
    const layout_case cases[] = {
        {{"share/velmoor/zzzz.saf"}, nullptr, "share/velmoor"},
        {{"bin/data/zzzz.saf"}, nullptr, "bin/data"},
        {{"share/velmoor/zzzz.saf", "bin/data/zzzz.saf"}, nullptr, "share/velmoor"},
        {{"bin/data/zzzz.saf"}, "share/velmoor/zzzz.saf", "bin/data"},
        {{"share/velmoor/other.saf", "bin/zzzz.saf"}, nullptr, "bin"},
        {{}, "bin/data/zzzz.saf", "bin"},
    };
    for (const layout_case& c : cases) {
        temp_folder prefix;
        std::filesystem::create_directories(prefix / "bin");
        for (const char* archive : c.archives) {
            if (!archive)
                break;
            std::filesystem::create_directories(std::filesystem::path(prefix / archive).parent_path());
            write_file(prefix / archive, "archive");
        }
        if (c.archive_folder)
            std::filesystem::create_directories(prefix / c.archive_folder);
        char found[4096];
        ASSERT_EQ(data_folder_of_program((prefix / "bin").c_str(), "zzzz.saf", found, sizeof found), 1) << c.found;
        // A folder found is named without links or "..", the program's own
        // as it was given.
        const std::string want = strcmp(c.found, "bin") == 0
                                     ? prefix / "bin"
                                     : std::filesystem::canonical(prefix.path).string() + "/" + c.found;
        EXPECT_EQ(std::string(found), want);
        // A path that does not fit is refused, not cut.
        EXPECT_EQ(data_folder_of_program((prefix / "bin").c_str(), "zzzz.saf", found, 8), 0) << c.found;
    }
}

TEST(FileNames, DirectOpensIgnoreCase)
{
    temp_folder folder;
    mkdir((folder / "tracks").c_str(), 0755);
    mkdir((folder / "tracks/a").c_str(), 0755);
    write_file(folder / "tracks/a/terrain.hf", "height");
    test_stream s;
    ASSERT_TRUE(s.open_path(folder / "Tracks/A/Terrain.HF"));
    EXPECT_EQ(s.read_all(), "height");

    char resolved[4096];
    // The 0 says that the path does not exist in full, yet the buffer is filled: the parts found
    // take their case from the disk, and the rest stays as asked.
    EXPECT_EQ(resolve_path_case((folder / "TRACKS/a/nothing/x").c_str(), resolved, sizeof resolved), 0);
    EXPECT_EQ(std::string(resolved), folder / "tracks/a/nothing/x");

    // A folder is not a file, and an exact name wins over another case.
    test_stream dir;
    EXPECT_FALSE(dir.open_path(folder / "tracks/a"));
    // On a file system that tells case apart this stands beside terrain.hf, and the content shows
    // which of the two was opened.
    write_file(folder / "tracks/a/Terrain.hf", "other");
    test_stream exact;
    ASSERT_TRUE(exact.open_path(folder / "tracks/a/Terrain.hf"));
    EXPECT_EQ(exact.read_all(), "other");
}

TEST(FileNames, WritesCreateParentsAndReuseExistingFolders)
{
    temp_folder folder;
    mkdir((folder / "demos").c_str(), 0755);
    {
        test_stream s;
        ASSERT_TRUE(s.open_path(folder / "Demos/new//deep/race.txt", "wb"));
        // The result counts the characters written: "lap 3 1.50" has 10, and the newline makes 11.
        EXPECT_EQ(vfs_printf(s.stream, "lap %d %.2f\n", 3, 1.5), 11);
        // No newline is added after the text, as the expected "end!xy" shows.
        EXPECT_EQ(vfs_puts(s.stream, "end"), 1);
        EXPECT_EQ(vfs_putc(s.stream, '!'), 1);
        EXPECT_EQ(vfs_write(s.stream, "xy", 2), 2);
        EXPECT_EQ(vfs_flush(s.stream), 0);
    }
    EXPECT_EQ(read_whole_file(folder / "demos/new/deep/race.txt"), "lap 3 1.50\nend!xy");
}

// An open tries the bare name first, then .gz, .scram and .gz.scram, and takes the first that
// exists. So a, which has .gz and .scram, reads as gzip, and b, which has .scram and .gz.scram,
// reads as scrambled.
TEST(Variants, PlainThenGzipThenScrambledThenBoth)
{
    temp_folder folder;
    std::string plain = pattern_bytes(5000);
    write_file(folder / "a.gz", gzip_bytes("gzip"));
    write_file(folder / "a.scram", scrambled_bytes("scrambled"));
    write_file(folder / "b.scram", scrambled_bytes("scrambled b"));
    write_file(folder / "b.gz.scram", scrambled_bytes(gzip_bytes("both")));
    write_file(folder / "c.gz.scram", scrambled_bytes(gzip_bytes(plain)));
    write_file(folder / "d", "plain");
    write_file(folder / "d.gz", gzip_bytes("not this"));
    struct { const char* name; std::string want; int scrambled; } cases[] = {
        { "a", "gzip", 0 }, { "b", "scrambled b", 1 }, { "c", plain, 1 }, { "d", "plain", 0 },
    };
    for (const auto& c : cases) {
        test_stream s;
        ASSERT_TRUE(s.open_path(folder / c.name)) << c.name;
        EXPECT_EQ(s.read_all(), c.want) << c.name;
        EXPECT_EQ(vfs_is_scrambled(s.stream), c.scrambled) << c.name;
        // Only the plain stream can seek; the others refuse even position 0.
        EXPECT_EQ(vfs_seek(s.stream, 0), c.name[0] == 'd' ? 1 : 0) << c.name;
    }
    test_stream missing;
    EXPECT_FALSE(missing.open_path(folder / "e"));
    // A variant that exists but does not open ends the search.
    write_file(folder / "f.gz", "not gzip");
    write_file(folder / "f.scram", scrambled_bytes("never tried"));
    test_stream damaged;
    EXPECT_FALSE(damaged.open_path(folder / "f"));
}

TEST(Gzip, HeaderFieldsMadeByZlib)
{
    temp_folder folder;
    std::string plain = pattern_bytes(100000);
    gzip_header_fields all;
    all.name = "terrain.hf";
    all.comment = "made for a test";
    // The length is passed because the field holds a zero byte, where a C string would end. After
    // "AB" come the length 4, low byte first, and 4 bytes of content.
    all.extra = std::string("AB\x04\x00wxyz", 8);
    all.header_crc = true;
    gzip_header_fields cases[4];
    cases[1].name = "n";
    cases[1].comment = "c";
    cases[2].extra = "xx";
    cases[3] = all;
    for (int i = 0; i < 4; ++i) {
        write_file(folder / "f.gz", gzip_bytes(plain, cases[i]));
        test_stream s;
        ASSERT_TRUE(s.open_path(folder / "f")) << i;
        EXPECT_EQ(s.read_all(), plain) << i;
        EXPECT_EQ(vfs_getc(s.stream), -1);
    }
}

TEST(Gzip, DamagedHeadersDoNotOpen)
{
    temp_folder folder;
    std::string good = gzip_bytes("some text");
    std::string reserved = good;
    // The flag byte is at index 3, and 0x20 is one of its reserved bits.
    reserved[3] = 0x20;
    gzip_header_fields with_crc;
    with_crc.name = "name";
    with_crc.header_crc = true;
    gzip_header_fields with_extra;
    with_extra.extra = "12345";
    // The cuts build on the 10 fixed header bytes: 12 keeps 2 letters of the name, and 13 keeps
    // the 2-byte length and the first of the 5 extra bytes.
    const std::string cases[] = {
        reserved,
        good.substr(0, 3),                                    // ends before the flag byte
        std::string("\x1f\x8b\x07\x00", 4) + good.substr(4),  // not deflate
        gzip_bytes("x", with_crc).substr(0, 12),              // inside the name, with a header CRC
        gzip_bytes("x", with_extra).substr(0, 8),             // inside the 6 bytes, with an extra field
        gzip_bytes("x", with_extra).substr(0, 13),            // inside the extra field
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        write_file(folder / "h.gz", cases[i]);
        test_stream s;
        EXPECT_FALSE(s.open_path(folder / "h")) << i;
    }
    // Cut inside the name without a header CRC: the header counts as skipped
    // and the stream is simply empty.
    gzip_header_fields named;
    named.name = "long name";
    write_file(folder / "h.gz", gzip_bytes("x", named).substr(0, 13));
    test_stream s;
    ASSERT_TRUE(s.open_path(folder / "h"));
    EXPECT_EQ(vfs_getc(s.stream), -1);
}

TEST(Gzip, TruncatedDataEndsWithTheBytesSoFar)
{
    temp_folder folder;
    std::string plain = pattern_bytes(200000);
    std::string whole = gzip_bytes(plain);
    // The cut takes away the gzip trailer with its checksum and length as well, so the reader has
    // to hand out what it decoded without being able to check it.
    write_file(folder / "t.gz", whole.substr(0, whole.size() / 2));
    test_stream s;
    ASSERT_TRUE(s.open_path(folder / "t"));
    std::string got = s.read_all();
    EXPECT_GT(got.size(), 1000u);
    EXPECT_LT(got.size(), plain.size());
    EXPECT_EQ(got, plain.substr(0, got.size()));
    EXPECT_EQ(vfs_getc(s.stream), -1);
    EXPECT_EQ(vfs_read(s.stream, &got[0], 10), 0);
}

TEST(Members, PlainGzipAndScrambledMembersStayInsideTheirBytes)
{
    temp_folder folder;
    std::string plain = pattern_bytes(3000);
    std::string gz = gzip_bytes(plain);
    std::string scram = scrambled_bytes(plain);
    std::string both = scrambled_bytes(gz);
    // A gzip member cut short, followed by more gzip data that must not be read.
    std::string cut = gz.substr(0, gz.size() / 2);
    std::string archive = "HEADER\n" + plain + gz + scram + both + cut + gz;
    write_file(folder / "pack.saf", archive);
    // "HEADER\n" is 7 bytes. Adding each member's size puts plain at 7 and gz at 3007, so the
    // table has to keep the order in which the archive was joined.
    uint32_t at = 7;
    struct { uint32_t size; int kind; } members[] = {
        { (uint32_t)plain.size(), vfs_plain }, { (uint32_t)gz.size(), vfs_gzip },
        { (uint32_t)scram.size(), vfs_scrambled }, { (uint32_t)both.size(), vfs_gzip_scrambled },
    };
    for (const auto& m : members) {
        test_stream s;
        ASSERT_TRUE(s.open_member(folder / "pack.saf", at, m.size, m.kind)) << m.kind;
        EXPECT_EQ(s.read_all(), plain) << m.kind;
        at += m.size;
    }
    test_stream truncated;
    ASSERT_TRUE(truncated.open_member(folder / "pack.saf", at, (uint32_t)cut.size(), vfs_gzip));
    std::string got = truncated.read_all();
    EXPECT_LT(got.size(), plain.size());
    EXPECT_EQ(got, plain.substr(0, got.size()));
    // All of the member's bytes were used and none of those behind it, though they too are gzip
    // data.
    EXPECT_EQ(truncated.stream->compressed_read, (uint32_t)cut.size());
}

TEST(Members, SeekStaysInsideTheMember)
{
    temp_folder folder;
    write_file(folder / "pack.saf", "xxxxABCDEFGHIJyyyy");
    test_stream s;
    ASSERT_TRUE(s.open_member(folder / "pack.saf", 4, 10, vfs_plain));
    EXPECT_EQ(vfs_getc(s.stream), 'A');
    // Valid positions are 0 to 9, so the member's size is already refused.
    EXPECT_EQ(vfs_seek(s.stream, 10), 0);
    EXPECT_EQ(vfs_seek(s.stream, 99), 0);
    EXPECT_EQ(vfs_getc(s.stream), 'B'); // refused seeks change nothing
    ASSERT_EQ(vfs_seek(s.stream, 6), 1);
    EXPECT_EQ(s.read_all(), "GHIJ");
    ASSERT_EQ(vfs_seek(s.stream, 8), 1);
    char line[20];
    EXPECT_STREQ(vfs_gets(s.stream, line, sizeof line), "IJ");
    EXPECT_EQ(vfs_gets(s.stream, line, sizeof line), nullptr);
}

TEST(Reads, GetsLimitsAndEnd)
{
    temp_folder folder;
    write_file(folder / "lines", "first line\nsecond\nlast");
    test_stream s;
    ASSERT_TRUE(s.open_path(folder / "lines"));
    char buffer[8];
    // A size of 1 has room only for the terminating zero, so nothing is read and the next call
    // still starts at the first letter.
    EXPECT_STREQ(vfs_gets(s.stream, buffer, 1), "");
    EXPECT_STREQ(vfs_gets(s.stream, buffer, 8), "first l");
    EXPECT_STREQ(vfs_gets(s.stream, buffer, 8), "ine\n");
    // With its newline this is exactly 7 characters, the most that a size of 8 can hold.
    EXPECT_STREQ(vfs_gets(s.stream, buffer, 8), "second\n");
    EXPECT_STREQ(vfs_gets(s.stream, buffer, 8), "last");
    EXPECT_EQ(vfs_gets(s.stream, buffer, 8), nullptr);
    // Size 1 gives an empty string even at the end, so only a larger size can tell that the stream
    // has run out.
    EXPECT_STREQ(vfs_gets(s.stream, buffer, 1), "");
}

TEST(Reads, PushbackFromScanfComesFirstForEveryKind)
{
    temp_folder folder;
    write_file(folder / "p", "12 x rest");
    write_file(folder / "g.gz", gzip_bytes("12 x rest"));
    write_file(folder / "s.scram", scrambled_bytes("12 x rest"));
    for (const char* name : { "p", "g", "s" }) {
        test_stream s;
        ASSERT_TRUE(s.open_path(folder / name));
        int a = 0, b = 0;
        // The second %d skips the blank, meets x and fails, so one value is stored and x goes back
        // to the stream.
        EXPECT_EQ(vfs_scanf(s.stream, "%d %d", &a, &b), 1) << name;
        EXPECT_EQ(a, 12);
        char buffer[10];
        ASSERT_EQ(vfs_read(s.stream, buffer, 6), 6) << name;
        EXPECT_EQ(std::string(buffer, 6), "x rest") << name;
        // The position counts decoded bytes, and x only once although it was pushed back: 3 bytes
        // before it and the 6 read here make 9 for each kind.
        EXPECT_EQ(s.stream->position, 9u);
    }
}

TEST(HomeFolder, OpensTheFolderWithTheBrowserProgram)
{
    temp_folder folder;
    // A stand-in browser that records its one argument.
    std::string script = folder / "browser.sh";
    write_file(script, "#!/bin/sh\nprintf '%s|%s' \"$1\" \"$#\" > \"$(dirname \"$0\")/seen\"\n");
    // fopen gives the file no execute permission, without which the script can't be started.
    chmod(script.c_str(), 0755);
    auto result = run_in_subprocess([&] {
        // The blank in the folder name would split the path into two arguments if a shell took it
        // unquoted; the 1 in the expected text rules that out.
        setenv("XDG_DATA_HOME", (folder.path + "/my data").c_str(), 1);
        folder_browser_program = script.c_str();
        open_home_folder();
        return 0;
    });
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(read_whole_file(folder / "seen"), folder / "my data/Velmoor|1");
    struct stat info;
    // The test itself never made this folder, so it has to come from open_home_folder.
    EXPECT_EQ(stat((folder / "my data/Velmoor").c_str(), &info), 0);
}

} // namespace

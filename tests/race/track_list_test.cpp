/*
 * Builds small track folders in a temporary home and checks how they are found, named, sorted and
 * opened. A scan fills the global track_list, whose titles and folders are parallel arrays, so the
 * tests compare both in the same order. The later tests cover the layer below the list: which
 * folder names are accepted, how files inside a folder are opened, and how a texture's companion
 * is found by swapping the end of its name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <zlib.h>
#include <vector>

#include "core/vfs.h"
#include "race/track_folder_files.h"
#include "race/track_list.h"
#include "tests/race/track_home.h"

namespace {

// Copies the first track_list.count entries into strings, so that the checks compare text and not
// pointers.
std::vector<std::string> listed(char** names)
{
    return std::vector<std::string>(names, names + track_list.count);
}

TEST(TrackList, SortsByTitleIgnoringCaseAndFallsBackToTheFolderName)
{
    track_home h;
    h.write("tracks/a/terrain.hf", "x");
    h.write("tracks/a/desc", "Zulu ridge\nsecond line\n");
    h.write("tracks/b/terrain.hf.gz", "x");
    h.write("tracks/b/desc", "beta");
    h.write("tracks/c/terrain.hf", "x"); // no desc: its folder name
    h.write("tracks/d/terrain.hf.scram", "x");
    h.write("tracks/d/desc", "alpha\r\nmore");
    h.write("tracks/e/terrain.hf.gz.scram", "x");
    // The length of 9 keeps the NUL and the tail in the file (4 + 1 + 4 bytes); without it the
    // string would stop at "Beta". The title must end at that NUL.
    h.write("tracks/e/desc", std::string("Beta\0tail", 9));
    h.write("tracks/f/terrain.hfx", "x"); // not a height field
    h.write("tracks/g/terrain.png", "x");

    // Seven folders are written but five count: the names in f and g match none of the four height
    // field forms used above.
    ASSERT_EQ(h.scan(), 1);
    ASSERT_EQ(track_list.count, 5);
    // A lower-case title sorts before a later upper-case one; equal titles
    // keep the order they were found in.
    EXPECT_EQ(listed(track_list.titles), (std::vector<std::string>{"alpha", "beta", "Beta", "tracks/c", "Zulu ridge"}));
    EXPECT_EQ(listed(track_list.folders),
              (std::vector<std::string>{"tracks/d", "tracks/b", "tracks/e", "tracks/c", "tracks/a"}));
    EXPECT_TRUE(track_list_has_folder("tracks/c"));
    EXPECT_FALSE(track_list_has_folder("tracks/f"));
    EXPECT_STREQ(track_list_title("tracks/a"), "Zulu ridge");
}

// A gzip member of one line of the given length.
std::string gzip_line(size_t length)
{
    std::string plain(length, 'x');
    z_stream z = {};
    // Window bits of 31 are zlib's largest window, 15, plus 16 to ask for a gzip wrapper. The
    // deflateBound size leaves room for one deflate call with Z_FINISH to write everything.
    deflateInit2(&z, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, plain.size()), '\0');
    z.next_in = (Bytef*)plain.data();
    z.avail_in = (uInt)plain.size();
    z.next_out = (Bytef*)out.data();
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A small compressed "desc" of one endless line gives a title of a menu
// line's length, not the whole line.
TEST(TrackList, AHugeTitleIsCut)
{
    track_home h;
    h.write("tracks/a/terrain.hf", "x");
    h.write("tracks/a/desc.gz", gzip_line(size_t(32) << 20));
    ASSERT_EQ(h.scan(), 1);
    ASSERT_NE(track_list_title("tracks/a"), nullptr);
    EXPECT_EQ(strlen(track_list_title("tracks/a")), 4096u);
}

TEST(TrackList, NoHeightFieldNoTracks)
{
    track_home h;
    h.write("tracks/a/desc", "A title");
    EXPECT_EQ(h.scan(), 0);
    EXPECT_EQ(track_list.count, 0);
}

TEST(TrackList, SortKeepsFoldersWithTheirTitles)
{
    // Ignoring case, "ax" comes first and "Bx" equals "bX", so those two must stay in input order:
    // the folders go from a, b, c to b, a, c.
    char a[] = "a", b[] = "b", c[] = "c", x[] = "Bx", y[] = "ax", z[] = "bX";
    char* folders[] = {a, b, c};
    char* titles[] = {x, y, z};
    sort_tracks_by_title(folders, titles, 3);
    EXPECT_STREQ(titles[0], "ax");
    EXPECT_STREQ(folders[0], "b");
    EXPECT_STREQ(titles[1], "Bx");
    EXPECT_STREQ(folders[1], "a");
    EXPECT_STREQ(titles[2], "bX");
    EXPECT_STREQ(folders[2], "c");
}

TEST(TrackFolderNames, OnlyContainedNamesAreTaken)
{
    struct row {
        std::string folder;
        int safe;
    };
    // Two dots are refused as a whole path part but accepted at the start of a longer name, as in
    // "tracks/..x".
    const row rows[] = {
        {"tracks/stock", 1}, {"my track", 1}, {"tracks/..x", 1},
        {"", 0}, {"..", 0}, {"tracks/../../etc", 0}, {"/etc", 0}, {"C:/games", 0},
        {"tracks\\stock", 0}, {"..\\..\\x", 0}, {std::string(300, 'a'), 0},
    };
    for (const row& r : rows) EXPECT_EQ(track_folder_name_is_safe(r.folder.c_str()), r.safe) << r.folder;
}

TEST(TrackFolderFiles, OpensAndWritesInsideTheFolder)
{
    track_home h;
    h.write("tracks/t/notes", "read me");
    vfs_file* in = open_in_track_folder("tracks/t", "notes", "rb");
    ASSERT_NE(in, nullptr);
    // The zeroed buffer and a read of at most 15 bytes keep the text terminated for the string
    // comparison.
    char text[16] = {};
    EXPECT_EQ(vfs_read(in, text, sizeof text - 1), 7);
    EXPECT_STREQ(text, "read me");
    vfs_close(in);
    vfs_file* out = open_in_track_folder("tracks/t", "lastlap.qzdemo", "wb");
    ASSERT_NE(out, nullptr);
    vfs_puts(out, "QZ06");
    vfs_close(out);
    EXPECT_EQ(h.read("tracks/t/lastlap.qzdemo"), "QZ06");
    EXPECT_EQ(open_in_track_folder("tracks/t", "missing", "rb"), nullptr);
}

TEST(TrackFolderFiles, TextureWithSuffixReplacedOnlyWhenTheNameEndsWithIt)
{
    track_home h;
    h.write("statue_tnorm.ppm", std::string("P6\n2 2\n255\n") + std::string(12, '\x7f'));
    // The first name becomes "@statue_tnorm.ppm", which exists. The second lacks the suffix, and
    // the third becomes a name with no file, so both give 0.
    EXPECT_NE(load_texture_with_suffix("@statue_tcol.ppm", "_tcol.ppm", "_tnorm.ppm"), 0u);
    EXPECT_EQ(load_texture_with_suffix("@statue.ppm", "_tcol.ppm", "_tnorm.ppm"), 0u);
    EXPECT_EQ(load_texture_with_suffix("@other_tcol.ppm", "_tcol.ppm", "_tnorm.ppm"), 0u);
}

} // namespace

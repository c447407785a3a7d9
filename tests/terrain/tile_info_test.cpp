/*
 * Feeds small tile description texts to the tile kind reader and checks the tables that come out,
 * the warnings printed on the way, and the token helpers the reader's syntax rests on. A tile_file
 * turns one text into a filled record: it resets the shared track_terrain, passes the text on line
 * by line, ends the reader and keeps the captured console text. The tests then look at the tables
 * in track_terrain and at the full texture names, which stay with the reader. Because the record
 * is global, constructing a second tile_file replaces what the first one's count() and tables()
 * return.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include "core/alloc.h"
#include "terrain/tile_info.h"
#include "terrain/terrain_record.h"
#include "tests/terrain/console_capture.h"

namespace {

// Reads a whole "tileinfo" (or "texturelist") text into the terrain record.
struct tile_file {
    // Holds the full texture names after reading ends, so it has to live as long as the checks
    // that look at them.
    tile_kind_reader reader;
    std::string warnings;

    // All the reading happens here, so a test can check results right after construction. With
    // texturelist set, the same steps run with the other line function.
    explicit tile_file(const std::string& text, bool texturelist = false)
    {
        // The record must be cleared before the reader is attached, or kinds from an earlier
        // tile_file would still be counted.
        reset_terrain_record(&track_terrain);
        tile_reader_begin(&reader, &track_terrain);
        console_capture capture;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            // getline strips the newline, so it is put back to hand the reader lines that end as
            // they do in a file.
            line += "\n";
            if (texturelist) {
                tile_reader_texturelist_line(&reader, line.c_str());
            } else {
                tile_reader_tileinfo_line(&reader, line.c_str());
            }
        }
        tile_reader_end(&reader);
        // The text is taken while the capture is still alive; it goes out of scope with the
        // constructor, and the warnings are needed afterwards.
        warnings = capture.text();
    }
    // Names are held in two places: texture names in the reader, and treadmark names in the global
    // record.
    ~tile_file()
    {
        tile_reader_free_names(&reader);
        release_treadmark_names(&track_terrain);
    }
    int count() const { return track_terrain.tile_kind_count; }
    const tile_kind_tables& tables() const { return track_terrain.tiles; }
};

TEST(TileInfo, DefaultsOfAKind)
{
    // The texture line describes a kind still being built, and addtile is what adds it to the
    // table. With no name line the texture name also serves as the kind's name.
    tile_file file("texture @dirt.png\naddtile\n");
    ASSERT_EQ(file.count(), 1);
    const tile_kind_tables& t = file.tables();
    EXPECT_STREQ(t.names[0], "@dirt.png");
    EXPECT_STREQ(file.reader.texture_names[0], "@dirt.png");
    EXPECT_EQ(t.slip_function[0], 0);
    EXPECT_EQ(t.friction[0][0], 1.0f);
    EXPECT_EQ(t.friction_speed[0][0], 1.0f);
    for (int p = 1; p < 8; p++) {
        // Unused points get the speed 2^20, far above riding speeds, so they sort after the real
        // points.
        EXPECT_EQ(t.friction_speed[0][p], 1048576.0f);
        EXPECT_EQ(t.rolling_speed[0][p], 0.0f);
    }
    EXPECT_EQ(t.rolling[0][3][0], 5.0f);
    EXPECT_EQ(t.rolling[0][3][1], 15.0f);
    EXPECT_EQ(t.roost[0][0].mode, 0);
    EXPECT_EQ(t.roost[0][0].count, 10.0f);
    // A quarter turn in radians.
    EXPECT_FLOAT_EQ(t.roost[0][0].slow_angle, 1.5707963f);
    EXPECT_EQ(t.roost[0][0].fade[3], -2);
    EXPECT_EQ(t.treadmarks[0][0].in_use, 0);
    // An unused treadmark slot has front -1, which differs from both 0 and 1, the values a front=
    // token gives elsewhere in these tests.
    EXPECT_EQ(t.treadmarks[0][0].front, -1);
    const erosion_params& e = t.erosion[0];
    EXPECT_EQ(e.limit_count, 1);
    EXPECT_EQ(e.limit_depth[0], 0.0f);
    EXPECT_EQ(e.limit_second[0], 1.0f);
    EXPECT_EQ(e.limit_third[0], 1.0f);
    EXPECT_EQ(e.on_speed, 15.0f);
    EXPECT_EQ(e.slip_scale, 1.5f);
    EXPECT_EQ(e.front_scale, 1.0f);
    EXPECT_EQ(file.warnings, "");
}

// Points are given in falling speed order, 30 then 5, and must come out rising. Negative friction
// and resistance values become 0, and speeds are held between 2^-20 and 2^20, so 2000000 is stored
// as 1048576. Words after the third roll_resist number are ignored.
TEST(TileInfo, FrictionAndRollingPointsAreSortedAndLimited)
{
    tile_file file("friction 0.8 30\nfriction 1.2 5\n"
                   "roll_resist 1 2 0\nroll_resist 3 4 -1 trailing words\nroll_resist -1 -2 0.5\n"
                   "addtile\n"
                   "friction -0.5 2000000\naddtile\n");
    ASSERT_EQ(file.count(), 2);
    const tile_kind_tables& t = file.tables();
    EXPECT_EQ(t.friction[0][0], 1.2f);
    EXPECT_EQ(t.friction_speed[0][0], 5.0f);
    EXPECT_EQ(t.friction[0][1], 0.8f);
    EXPECT_EQ(t.friction_speed[0][1], 30.0f);
    for (int p = 2; p < 8; p++) {
        EXPECT_EQ(t.friction[0][p], 1.0f);
        EXPECT_EQ(t.friction_speed[0][p], 1048576.0f);
    }
    // Both tiny speeds become 2^-20; the sort keeps equal speeds in order.
    EXPECT_EQ(t.rolling_speed[0][0], 1.0f / 1048576);
    EXPECT_EQ(t.rolling[0][0][0], 1.0f);
    EXPECT_EQ(t.rolling_speed[0][1], 1.0f / 1048576);
    EXPECT_EQ(t.rolling[0][1][1], 4.0f);
    EXPECT_EQ(t.rolling_speed[0][2], 0.5f);
    EXPECT_EQ(t.rolling[0][2][0], 0.0f);
    EXPECT_EQ(t.rolling[0][2][1], 0.0f);
    // A point carried over from the first kind, at speed 5 or 30, would sort ahead of this one, so
    // slot 0 also shows that the second kind starts afresh.
    EXPECT_EQ(t.friction[1][0], 0.0f);
    EXPECT_EQ(t.friction_speed[1][0], 1048576.0f);
}

struct warning_case {
    const char* text;
    const char* warning;
};

// Each text must give exactly its one warning, so a case may not trip a second check. The nine
// erode limits therefore have rising depths 0 to 8: eight fit, and the ninth fails on the count
// alone.
TEST(TileInfo, WarningsAndWhatTheyLeave)
{
    // The cases below keep bare pointers into these strings, so the strings are named locals that
    // outlive the loop.
    const std::string nine_friction = [] {
        std::string s;
        for (int k = 0; k < 9; k++) s += "friction 1 " + std::to_string(k + 1) + "\n";
        return s;
    }();
    const std::string nine_rolls = [] {
        std::string s;
        for (int k = 0; k < 9; k++) s += "roll_resist 1 1 " + std::to_string(k + 1) + "\n";
        return s;
    }();
    const std::string nine_limits = [] {
        std::string s;
        for (int k = 0; k < 9; k++) s += "erode_limit " + std::to_string(k) + " 1 1\n";
        return s;
    }();
    const warning_case cases[] = {
        {nine_friction.c_str(), "tileinfo warning: too many friction points\n"},
        {"friction 1\n", "tileinfo warning: bad friction parameters\n"},
        {"slip_function x\n", "tileinfo warning: bad slip_function\n"},
        {"slip_function 3\n", "tileinfo warning: bad slip_function\n"},
        {nine_rolls.c_str(), "tileinfo warning: too many roll_resist points\n"},
        {"roll_resist 1 2\n", "tileinfo warning: bad roll_resist parameters\n"},
        {"roost\nroost\nroost\nroost\nroost\n", "tileinfo warning: too many roost types\n"},
        {nine_limits.c_str(), "tileinfo warning: too many erode limits\n"},
        {"erode_limit 1 2\n", "tileinfo warning: bad erode_limit\n"},
        {"erode_limit 1 2 3\nerode_limit 1 5 5\n", "tileinfo warning: erode_limit depth <= prev depth\n"},
        {"erode_depth deep\n", "tileinfo warning: bad erode_depth\n"},
        {"roost slow_angle=wide\n", "tileinfo warning: bad slow_angle\n"},
        {"roost r=red\n", "tileinfo warning: bad r\n"},
        {"roost dig=abc\n", "tileinfo warning: bad dig\n"},
        {"treadmark spacing=far\n", "tileinfo warning: bad tread spacing\n"},
        {"roost bounce=2\n", "tileinfo warning: unknown roost parameter 'bounce=2'\n"},
        {"treadmark colour=2\n", "tileinfo warning: unknown tread parameter 'colour=2'\n"},
        {"# a comment\n", "tileinfo warning: Unknown identifier '#'\n"},
        {"Name upper case\n", "tileinfo warning: Unknown identifier 'Name'\n"},
        {"roost texture=@mud.png splash=0\n", ""},
    };
    for (const warning_case& c : cases) {
        // A line that draws a warning does not spoil the kind: the addtile after it still adds
        // one.
        tile_file file(std::string(c.text) + "addtile\n");
        EXPECT_EQ(file.warnings, c.warning) << c.text;
        EXPECT_EQ(file.count(), 1);
    }
    const std::string treadmarks = [] {
        std::string s;
        for (int k = 0; k < 9; k++) s += "treadmark texture=@t" + std::to_string(k) + ".png\n";
        return s + "addtile\n";
    }();
    // Nine marks for eight slots: the ninth is dropped and the last slot keeps the eighth,
    // @t7.png, instead of being overwritten.
    tile_file marks(treadmarks);
    EXPECT_EQ(marks.warnings, "tileinfo warning: too many treadmark types\n");
    EXPECT_STREQ(marks.tables().treadmarks[0][7].texture_name, "@t7.png");
}

// A warning does not tell whether the value was stored. Slip function 3 is warned about in the
// table above yet kept, while the unreadable erode_depth leaves the earlier 2.5. The limit that
// repeats depth 1 is skipped, so depths 1, 2 and 3 fill slots 0 to 2 and replace the default
// limit.
TEST(TileInfo, ValuesKeptOrRefused)
{
    tile_file file("slip_function 3\nerode_depth 2.5\nerode_depth oops\n"
                   "erode_limit 1 2 3\nerode_limit 1 9 9\nerode_limit 2 4 5\nerode_limit 3 6 7\naddtile\n");
    const tile_kind_tables& t = file.tables();
    EXPECT_EQ(t.slip_function[0], 3);
    EXPECT_EQ(t.erosion[0].depth, 2.5f);
    EXPECT_EQ(t.erosion[0].limit_count, 3);
    EXPECT_EQ(t.erosion[0].limit_depth[1], 2.0f);
    EXPECT_EQ(t.erosion[0].limit_third[2], 7.0f);
}

// Every roost or treadmark line fills the next slot, starting from defaults and not from the line
// before: the third roost is back at mode 1 although the second had splash=1.
TEST(TileInfo, RoostAndTreadmarkTokens)
{
    tile_file file("roost\n"
                   "roost splash=1 count=20\n"
                   "roost r=300 fade_a=-256 fade_r=640 g=-1 dig=abc \"vscale=2\" size=0.5e1\n"
                   "treadmark texture=\"@my mark.png\" front=1 size=3 aspect=0.25 speed_threshold=-4\n"
                   "treadmark front=x\n"
                   "addtile\n");
    const tile_kind_tables& t = file.tables();
    const roost_type* roost = t.roost[0];
    EXPECT_EQ(roost[0].mode, 1);
    EXPECT_EQ(roost[0].count, 10.0f);
    EXPECT_EQ(roost[1].mode, 2);
    EXPECT_EQ(roost[1].count, 20.0f);
    EXPECT_EQ(roost[2].mode, 1);
    // Colours keep their low byte: 300 - 256 = 44, and -1 becomes 255.
    EXPECT_EQ(roost[2].colour[0], 44);
    EXPECT_EQ(roost[2].colour[1], 255);
    // Fades are divided by 128: -256 gives -2 and 640 gives 5.
    EXPECT_EQ(roost[2].fade[3], -2);
    EXPECT_EQ(roost[2].fade[0], 5);
    EXPECT_EQ(roost[2].dig, 0.0f);
    // The tokens after the bad dig are still read, and quotes around a whole token are dropped
    // before it is matched.
    EXPECT_EQ(roost[2].vscale, 2.0f);
    EXPECT_EQ(roost[2].size, 5.0f);
    EXPECT_EQ(roost[3].mode, 0);
    const treadmark_type* mark = t.treadmarks[0];
    EXPECT_EQ(mark[0].in_use, 1);
    EXPECT_STREQ(mark[0].texture_name, "@my mark.png");
    EXPECT_EQ(mark[0].front, 1);
    EXPECT_EQ(mark[0].size, 3.0f);
    EXPECT_EQ(mark[0].aspect, 0.25f);
    EXPECT_EQ(mark[0].speed_threshold, -4.0f);
    EXPECT_EQ(mark[0].spacing, 6.0f);
    EXPECT_EQ(mark[1].in_use, 1);
    // The unreadable front=x leaves 0, not the -1 of an untouched slot.
    EXPECT_EQ(mark[1].front, 0);
    EXPECT_EQ(mark[1].texture_name, nullptr);
    EXPECT_EQ(mark[2].in_use, 0);
    EXPECT_NE(file.warnings.find("tileinfo warning: bad dig\n"), std::string::npos);
}

TEST(TileInfo, NamesAndLineScanning)
{
    // 70 characters with the @, longer than a kind's name can be, to tell the shortened name from
    // the full texture name.
    const std::string long_texture = "@" + std::string(69, 't');
    const std::string long_name(60, 'n');
    tile_file file("  \t texture " + long_texture + "\naddtile\n"
                   "name " + long_name + "\ntexture x.png\naddtile\n"
                   "name\t  two  words  \r\naddtile\n"
                   "\n\n   \r\n"
                   "texture dropped.png\nname no addtile\n");
    ASSERT_EQ(file.count(), 3);
    const tile_kind_tables& t = file.tables();
    // A kind's name keeps 47 characters, while the reader keeps the whole texture name, which is
    // needed to find the picture.
    EXPECT_EQ(std::string(t.names[0]), long_texture.substr(0, 47));
    EXPECT_EQ(std::string(file.reader.texture_names[0]), long_texture);
    EXPECT_EQ(std::string(t.names[1]), long_name.substr(0, 47));
    // Blanks before the value are skipped, those inside and after it are kept, and the line ending
    // goes, carriage return included.
    EXPECT_STREQ(t.names[2], "two  words  ");
    // The third kind gives no texture and does not inherit the second one's. The lines after the
    // last addtile make no kind, hence the count of 3.
    EXPECT_EQ(file.reader.texture_names[2], nullptr);
}

// The pictures a track's tile kinds name are game names: an absolute path,
// a way out and a plain path of the working folder are left out (the kind
// stays, without its picture), in both file forms.
TEST(TileInfo, PicturesOutsideTheGameFoldersAreLeftOut)
{
    tile_file info("texture /etc/passwd\naddtile\ntexture @../x.png\naddtile\ntexture plain.png\naddtile\n"
                   "texture @ok.png\ntreadmark texture=/etc/x.png\ntreadmark texture=@mark.png\naddtile\n");
    ASSERT_EQ(info.count(), 4);
    for (int k = 0; k < 3; k++) EXPECT_EQ(info.reader.texture_names[k], nullptr) << k;
    EXPECT_STREQ(info.reader.texture_names[3], "@ok.png");
    // A treadmark whose picture is refused still takes its slot, so the good one lands in slot 1.
    EXPECT_EQ(info.tables().treadmarks[3][0].texture_name, nullptr);
    EXPECT_STREQ(info.tables().treadmarks[3][1].texture_name, "@mark.png");
    // This resets the shared record, so the checks on info's tables have to come before it. In
    // this form the names are written without the @, and the reader adds it.
    tile_file list("../x.png\n/etc/passwd\nok.png\n", true);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.reader.texture_names[0], nullptr);
    EXPECT_EQ(list.reader.texture_names[1], nullptr);
    EXPECT_STREQ(list.reader.texture_names[2], "@ok.png");
}

TEST(TileInfo, NoAddtileGivesNoKindsAndReadingStopsAt256)
{
    tile_file none("texture dirt.png\nfriction 1 2\n");
    EXPECT_EQ(none.count(), 0);
    std::string many;
    for (int k = 0; k < 300; k++) many += "name kind" + std::to_string(k) + "\naddtile\n";
    // An unknown word normally gives a warning. None is expected here, which shows that lines
    // after the 256th kind are no longer looked at.
    many += "bogus\n";
    tile_file full(many);
    EXPECT_EQ(full.count(), 256);
    EXPECT_STREQ(full.tables().names[255], "kind255");
    EXPECT_EQ(full.warnings, "");
}

// Each upper bound has to lie above its lower one, so equal pairs are moved apart by 1: 10 and 10
// give an on speed of 11, 2 and 2 give 3, 7 and 7 give 8. Radii are held to 64, and a NaN ends
// there too. The second kind's radius of 6 is within range and passes unchanged.
TEST(TileInfo, ErosionRangesAndRadiiAreMadeSafe)
{
    tile_file file("erode_on_speed 10\nerode_off_speed 10\nerode_slip_lower 2\nerode_slip_upper 2\n"
                   "erode_lower 7\nerode_upper 7\nerode_radius 1e9\nerode_inner_radius nan\naddtile\n"
                   "erode_radius 6\naddtile\n");
    const erosion_params& e = file.tables().erosion[0];
    EXPECT_EQ(e.on_speed, 11.0f);
    EXPECT_EQ(e.slip_upper, 3.0f);
    EXPECT_EQ(e.upper, 8.0f);
    EXPECT_EQ(e.radius, 64.0f);
    EXPECT_EQ(e.inner_radius, 64.0f);
    EXPECT_EQ(file.tables().erosion[1].radius, 6.0f);
    EXPECT_NE(file.warnings.find("erode_on_speed"), std::string::npos);
    EXPECT_NE(file.warnings.find("erode_slip_upper"), std::string::npos);
    EXPECT_NE(file.warnings.find("erode_upper"), std::string::npos);
    EXPECT_NE(file.warnings.find("erode_radius limited"), std::string::npos);
}

// A line is either a bare picture name or three numbers and a name: friction, then the two rolling
// values. Blank lines are skipped and make no kind.
TEST(TextureList, LinesWithAndWithoutNumbers)
{
    tile_file file("dirt.png\n  0.9 4 12 mud.png\r\n\n  \n1.5 grass.png\n", true);
    ASSERT_EQ(file.count(), 3);
    const tile_kind_tables& t = file.tables();
    EXPECT_STREQ(file.reader.texture_names[0], "@dirt.png");
    EXPECT_EQ(t.friction[0][5], 1.0f);
    EXPECT_EQ(t.rolling[0][5][0], 5.0f);
    EXPECT_EQ(t.rolling[0][5][1], 15.0f);
    EXPECT_STREQ(file.reader.texture_names[1], "@mud.png");
    // The one friction value fills all eight points, with the first at speed 1 and the next at
    // 2^20, so the result is the same at any speed.
    EXPECT_EQ(t.friction[1][7], 0.9f);
    EXPECT_EQ(t.friction_speed[1][0], 1.0f);
    EXPECT_EQ(t.friction_speed[1][1], 1048576.0f);
    EXPECT_EQ(t.rolling[1][0][0], 4.0f);
    EXPECT_EQ(t.rolling[1][7][1], 12.0f);
    EXPECT_EQ(t.rolling_speed[1][1], 0.0f);
    EXPECT_EQ(t.roost[1][0].mode, 1);
    EXPECT_EQ(t.roost[1][1].mode, 0);
    EXPECT_EQ(t.treadmarks[1][0].in_use, 0);
    EXPECT_EQ(t.erosion[1].limit_count, 1);
    EXPECT_STREQ(t.names[1], "");
    // One number is not enough for the numbered form, so the whole line is taken as the name,
    // number and blank included.
    EXPECT_STREQ(file.reader.texture_names[2], "@1.5 grass.png");
}

// split_tokens works in place: it packs the tokens at the front of the buffer, each ended by a
// zero byte, and returns how many there are. Quotes join rather than split, so "c d"e is one
// token, an empty pair adds nothing to f, and an unclosed quote runs to the end.
TEST(TileTokens, SplitPrefixAndSuffix)
{
    char text[] = "  a bb\t\"c d\"e\r\n\"\"f \"unclosed";
    ASSERT_EQ(split_tokens(text), 5);
    const char* token = text;
    const char* expected[] = {"a", "bb", "c de", "f", "unclosed"};
    for (const char* e : expected) {
        EXPECT_STREQ(token, e);
        // Steps over the token and its zero byte to the next one.
        token += strlen(token) + 1;
    }
    char empty[] = " \t ";
    EXPECT_EQ(split_tokens(empty), 0);

    const char* cursor = "count=20";
    // A failed match must leave the cursor where it was, or the next call could not find count=
    // from the same place.
    EXPECT_EQ(skip_prefix(&cursor, "dig="), 0);
    EXPECT_EQ(skip_prefix(&cursor, "count="), 1);
    EXPECT_STREQ(cursor, "20");

    char* replaced = replace_suffix("mark.png", ".png", "_tnorm.png");
    EXPECT_STREQ(replaced, "mark_tnorm.png");
    // The result is a new allocation that the caller frees; when the suffix does not match, null
    // comes back instead.
    checked_free(replaced);
    EXPECT_EQ(replace_suffix("mark.png", ".ppm", "x"), nullptr);
    // The suffix is longer than the text, so comparing from the text's end would start before its
    // first character.
    EXPECT_EQ(replace_suffix("g", "long", "x"), nullptr);
}

} // namespace

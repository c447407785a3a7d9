// Writing demo files: the header byte for byte, event blocks chained by
// their lengths, the rewrite of line 1, the default demo's numbered backups
// and the name `namedemo` gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bike/bike_info.h"
#include "core/console.h"
#include "core/vfs.h"
#include "race/demo_file.h"
#include "race/demo_record.h"
#include "race/race_grid.h"
#include "terrain/terrain_inputs.h"
#include "tests/race/demo_bytes.h"
#include "tests/race/race_fixture.h"

namespace {

// An offline race with the player in slot 2 and a robot in slot 5 (slot 4
// holds a replayed rider, which is not recorded) on track "tracks/a".
struct recording : race_fixture {
    std::string demos = folder + "/Velmoor/demos/";
    recording()
    {
        start_race(3, 1800);
        snprintf(track_folder, sizeof track_folder, "%s", "tracks/a");
        add_slot(2, SLOT_SIMULATED);
        add_slot(4, SLOT_FROM_HISTORY);
        add_slot(5, SLOT_ROBOT);
        snprintf(rider_names[2], sizeof rider_names[2], "%s", "Joe");
        snprintf(rider_names[5], sizeof rider_names[5], "%s", "Roborider");
        snprintf(slot_texture_names[2].rider, sizeof slot_texture_names[2].rider, "%s", "@rider|x.png");
        snprintf(slot_texture_names[2].wheel, sizeof slot_texture_names[2].wheel, "%s", "@wheels-a.png");
        demo_backup_count = 0;
        std::filesystem::create_directories(demos);
    }
    ~recording()
    {
        finish_demo_recording();
        track_folder[0] = 0;
        for (int s : {2, 5}) {
            rider_names[s][0] = 0;
            slot_texture_names[s] = slot_textures{};
        }
        demo_backup_count = 0;
    }
    std::string file(const std::string& name) const { return read_whole_file(demos + name); }
    void put(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(demos + name, std::ios::binary) << bytes;
    }
    static std::string header(const char* first_line)
    {
        const std::string bike = rider_get_bike_info(&rider_slots[0])->name;
        return std::string(first_line) + "tracks/a\n" + bike + "|@rider x.png||@wheels-a.png|\n3\nJoe\n\n" + bike +
               "||||\n6\nRoborider\n\n";
    }
};

TEST(DemoRecording, TheHeaderAndEventBlocksAreWrittenByteForByte)
{
    recording f;
    start_demo_recording();
    ASSERT_TRUE(demo_recording());
    EXPECT_EQ(demo.recorded_index[2], 0);
    EXPECT_EQ(demo.recorded_index[4], -1);
    EXPECT_EQ(demo.recorded_index[5], 1);
    race.current_tic = 5;
    write_demo_record(2, "hi", 2);
    race.current_tic = 6;
    write_demo_record(6, "script x", 8);
    write_demo_record(3, "erode 4", 7);
    // Same length: line 1 is written again with the race's values.
    race_status.laps = 4;
    finish_demo_recording();
    EXPECT_FALSE(demo_recording());
    demo_bytes expected(f.header("QZ06 2 0 4 1800\n"));
    expected.block(5, 2, "hi").block(6, 6, "script x").block(6, 3, "erode 4");
    EXPECT_EQ(f.file("default.qzdemo"), expected.bytes);
    EXPECT_FALSE(std::filesystem::exists(f.demos + "default.qzdemo.tmp"));
    // The first block's length field is its length; the next ones are
    // chained: 8 ^ 2, 7 ^ 8.
    const std::string& b = expected.bytes;
    const size_t at = f.header("QZ06 2 0 4 1800\n").size();
    EXPECT_EQ(b[at], 2);
    EXPECT_EQ(b[at + 11], 8 ^ 2);
    EXPECT_EQ(b[at + 11 + 17], 7 ^ 8);
}

TEST(DemoRecording, ALineOfAnotherLengthIsNotWrittenOverTheTrack)
{
    recording f;
    start_demo_recording();
    race_status.laps = 12345;
    finish_demo_recording();
    EXPECT_EQ(f.file("default.qzdemo"), f.header("QZ06 2 0 3 1800\n"));
}

TEST(DemoRecording, TheDefaultDemosBackupsRotateWhenARecordingFinishes)
{
    struct row {
        int32_t backups;
        std::vector<std::pair<std::string, std::string>> after;
    } rows[] = {
        {3, {{"default01.qzdemo", "b0"}, {"default02.qzdemo", "b1"}, {"default00.qzdemo", "old"}}},
        {0, {{"default00.qzdemo", "b0"}, {"default01.qzdemo", "b1"}}},
        {1, {{"default00.qzdemo", "old"}, {"default01.qzdemo", "b1"}}},
    };
    for (const row& r : rows) {
        recording f;
        f.put("default.qzdemo", "old");
        f.put("default00.qzdemo", "b0");
        f.put("default01.qzdemo", "b1");
        demo_backup_count = r.backups;
        start_demo_recording();
        // Until the recording finishes the old files stay.
        EXPECT_EQ(f.file("default.qzdemo"), "old");
        finish_demo_recording();
        EXPECT_EQ(f.file("default.qzdemo"), f.header("QZ06 2 0 3 1800\n")) << r.backups;
        for (const auto& [name, bytes] : r.after) EXPECT_EQ(f.file(name), bytes) << r.backups << " " << name;
    }
}

// A recording cut short by a kill leaves its temporary file: at the next
// start it is offered as a demo of its own, up to its last whole block,
// while the last whole demo stays.
TEST(DemoRecording, ARecordingCutShortIsKeptUpToItsLastWholeBlock)
{
    recording f;
    f.put("default.qzdemo", "old");
    start_demo_recording();
    race.current_tic = 5;
    write_demo_record(2, "hi", 2);
    race.current_tic = 6;
    write_demo_record(6, "script x", 8);
    vfs_flush(demo.write.stream);
    const std::string temporary = f.demos + "default.qzdemo.tmp";
    const uintmax_t whole = std::filesystem::file_size(temporary);
    // The kill comes while a block is being written: its head and part of
    // its payload reached the file.
    write_demo_record(2, std::string(100, 'c').c_str(), 100);
    vfs_flush(demo.write.stream);
    vfs_close(demo.write.stream);
    demo.write.stream = nullptr;
    demo.recording = 0;
    std::filesystem::resize_file(temporary, whole + 9 + 10);

    keep_cut_demo_recording();
    demo_bytes expected(f.header("QZ06 2 0 3 1800\n"));
    expected.block(5, 2, "hi").block(6, 6, "script x");
    EXPECT_EQ(f.file("unfinished.qzdemo"), expected.bytes);
    EXPECT_EQ(f.file("default.qzdemo"), "old");
    EXPECT_FALSE(std::filesystem::exists(temporary));

    // One cut inside its header holds nothing to play: it goes, and the
    // demo kept before stays.
    f.put("default.qzdemo.tmp", f.header("QZ06 2 0 3 1800\n").substr(0, 40));
    keep_cut_demo_recording();
    EXPECT_FALSE(std::filesystem::exists(temporary));
    EXPECT_EQ(f.file("unfinished.qzdemo"), expected.bytes);
    // Without a temporary file nothing happens.
    keep_cut_demo_recording();
    EXPECT_EQ(f.file("unfinished.qzdemo"), expected.bytes);
}

TEST(DemoRecording, NamedemoNamesTheRecordingAndRefusesPaths)
{
    recording f;
    const int32_t line = console.write_index;
    namedemo("late");
    EXPECT_STREQ(console.lines[line], "Not currently recording a demo");
    f.put("default.qzdemo", "old");
    demo_backup_count = 2;
    start_demo_recording();
    struct { const char* argument; const char* said; } rows[] = {
        {"../up", "Demo names are plain file names"},
        {"a/b", "Demo names are plain file names"},
        {"", "Demo names are plain file names"},
        {"  my race", "Demo name updated"},
        {"kept.qzdemo", "Demo name updated"},
    };
    for (const auto& r : rows) {
        const int32_t at = console.write_index;
        namedemo(r.argument);
        EXPECT_STREQ(console.lines[at], r.said) << r.argument;
    }
    EXPECT_STREQ(demo.demo_name, "kept.qzdemo");
    const std::string too_long(1020, 'n');
    const int32_t at = console.write_index;
    namedemo(too_long.c_str());
    EXPECT_STREQ(console.lines[at], "Name too long");
    finish_demo_recording();
    EXPECT_EQ(f.file("kept.qzdemo"), f.header("QZ06 2 0 3 1800\n"));
    // The default demo and its backups are left as they were.
    EXPECT_EQ(f.file("default.qzdemo"), "old");
    EXPECT_FALSE(std::filesystem::exists(f.demos + "default00.qzdemo"));
    EXPECT_EQ(demo.demo_name[0], 0);
}

TEST(DemoRecording, ATimeTrialRecordsTheLapInTheTrackFolder)
{
    recording f;
    race_status.time_trial = 1;
    start_demo_recording();
    finish_demo_recording();
    race_status.time_trial = 0;
    EXPECT_EQ(read_whole_file(f.folder + "/Velmoor/tracks/a/lastlap.qzdemo"), f.header("QZ06 2 0 3 1800\n"));
    EXPECT_FALSE(std::filesystem::exists(f.demos + "default.qzdemo"));
}

} // namespace

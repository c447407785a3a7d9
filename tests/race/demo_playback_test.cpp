// Reading demo files back: every block kind of version 6, the fixed records
// of versions 4 and 5, seeking along the chain of block lengths, and damaged
// files refused or cut off without a crash.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "bike/state_history.h"
#include "core/console.h"
#include "core/file_problems.h"
#include "race/demo_file.h"
#include "race/demo_playback.h"
#include "race/race_grid.h"
#include "race/race_tic.h"
#include "render/render_options.h"
#include "terrain/erode_queue.h"
#include "tests/race/demo_bytes.h"
#include "tests/race/race_fixture.h"

namespace {

// A race with no riders (so the race tic runs) playing a demo written by
// the test, its riders 0 and 1 replayed in slots 3 and 9.
struct playback : race_fixture {
    std::string path;
    playback() { clear_state_histories(); }
    ~playback()
    {
        forget_demo_playback();
        demo.playback_file = nullptr;
        clear_state_histories();
        erosion_queue_reset();
        race_erosion = 0;
    }
    int open(const std::string& bytes)
    {
        path = write("play.qzdemo", bytes);
        demo.playback_file = path.c_str();
        start_race(1);
        if (!open_demo_playback()) return 0;
        map_demo_rider(0, 3);
        map_demo_rider(1, 9);
        return 1;
    }
    // The tics stored for a slot, oldest first, each checked against the
    // fill of the rider's frame at that tic.
    static std::vector<int32_t> tics(int slot, int rider, int size = RIDER_FRAME_BYTES)
    {
        const state_history& h = state_histories[slot];
        std::vector<int32_t> out;
        for (int k = HISTORY_ENTRIES - 1; k >= 0; k--) {
            const int i = (h.newest - k + HISTORY_ENTRIES) % HISTORY_ENTRIES;
            if (h.tics[i] == -1) continue;
            const uint8_t fill = demo_bytes::fill_of(rider, h.tics[i]);
            EXPECT_EQ(h.frames[i][0], fill) << "slot " << slot << " tic " << h.tics[i];
            EXPECT_EQ(h.frames[i][size - 1], fill);
            out.push_back(h.tics[i]);
        }
        return out;
    }
};

std::string erosion_record()
{
    std::string r(17, '\0');
    r[0] = 1;
    return r;
}

TEST(DemoPlayback, TheHeaderSetsTheRaceAndDescribesTheRiders)
{
    playback f;
    ASSERT_TRUE(f.open(two_riders_v6()));
    EXPECT_EQ(demo.version, 6);
    EXPECT_EQ(demo_rider_count(), 2);
    EXPECT_EQ(race.gate_drop_tic, 1800);
    EXPECT_EQ(race_status.laps, 3);
    EXPECT_EQ(race_status.race_length, 0);
    EXPECT_STREQ(demo.track, "tracks/a");
    grid_rider r = {};
    ASSERT_TRUE(demo_rider_identity(1, &r));
    EXPECT_STREQ(r.bike, "rm125");
    EXPECT_EQ(r.rider_texture, nullptr);
    EXPECT_STREQ(r.bike_texture, "@b2.png");
    EXPECT_EQ(r.head_texture, nullptr);
    EXPECT_STREQ(r.number, "7");
    EXPECT_STREQ(r.name, "Bob");
    EXPECT_FALSE(demo_rider_identity(2, &r));
    EXPECT_EQ(demo.header_end, two_riders_v6().size());
    // Three values are enough: no laps, and the gate drops at 14 s.
    ASSERT_TRUE(f.open("QZ06 0 6400\ntracks/a\n"));
    EXPECT_EQ(race_status.race_length, 6400);
    EXPECT_EQ(race_status.laps, 0);
    EXPECT_EQ(race.gate_drop_tic, 14 * 128);
}

// A shared demo naming pictures outside the game folders: those names are
// refused (the rider takes the default look), each said once on standard
// error naming the demo, and the names inside the folders are kept.
TEST(DemoPlayback, TextureNamesLeadingOutsideTheGameFoldersAreRefused)
{
    playback f;
    ASSERT_TRUE(f.open(std::string("QZ06 2 0 3 1800\ntracks/a\n") +
                       "rm125|/etc/passwd|@../../outside.png|@ok/wheels.png|@a/../../../x.png\n12\nAnn\n\n" +
                       "rm125|!/etc/hostname|@b2.png\n7\nBob\n\n"));
    const unsigned before = file_problems_reported();
    testing::internal::CaptureStderr();
    grid_rider ann = {}, bob = {};
    ASSERT_TRUE(demo_rider_identity(0, &ann));
    ASSERT_TRUE(demo_rider_identity(1, &bob));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ann.rider_texture, nullptr);
    EXPECT_EQ(ann.bike_texture, nullptr);
    EXPECT_STREQ(ann.wheel_texture, "@ok/wheels.png");
    EXPECT_EQ(ann.head_texture, nullptr);
    EXPECT_EQ(bob.rider_texture, nullptr);
    EXPECT_STREQ(bob.bike_texture, "@b2.png");
    EXPECT_EQ(file_problems_reported() - before, 4u);
    for (const char* name : {"/etc/passwd", "@../../outside.png", "@a/../../../x.png", "/etc/hostname"})
        EXPECT_NE(said.find(f.path + ": refusing file name " + name), std::string::npos) << name << "\n" << said;
    // The next race's grid asks again: nothing more is said.
    ASSERT_TRUE(demo_rider_identity(0, &ann));
    EXPECT_EQ(ann.rider_texture, nullptr);
    EXPECT_EQ(file_problems_reported() - before, 4u);
}

// Each refused header is said with what is wrong with it, after the file's
// name.
TEST(DemoPlayback, HeadersThatAreNotADemosAreRefusedWithTheReason)
{
    const std::string long_text(2000, 'a');
    const struct {
        std::string header;
        std::string reason;
    } cases[] = {
        {"", "not a demo file (it is empty)"},
        {"XX06 0 0 3\ntracks/a\n", "not a demo file (its first line is not \"QZ\" with a version, a rider count and a race length)"},
        {"QZ06 1\ntracks/a\n", "not a demo file (its first line is not \"QZ\" with a version, a rider count and a race length)"},
        {"QZ03 0 0 3\ntracks/a\n", "its first line names demo version 3; versions 4 to 6 are read"},
        {"QZ07 0 0 3\ntracks/a\n", "its first line names demo version 7; versions 4 to 6 are read"},
        {"QZ06 161 0 3\ntracks/a\n", "it names 161 riders; a demo holds 0 to 160"},
        {"QZ06 200 0 3\ntracks/a\n", "it names 200 riders; a demo holds 0 to 160"},
        {"QZ06 -5 0 3\ntracks/a\n", "it names -5 riders; a demo holds 0 to 160"},
        {"QZ06 0 -1 3\ntracks/a\n", "its race length is negative (-1)"},
        {"QZ06 0 0 -2\ntracks/a\n", "its lap count is negative (-2)"},
        {"QZ06 0 0 3 -7\ntracks/a\n", "its gate-drop tic is negative (-7)"},
        {"QZ06 0 0 3", "the file ends inside its first line"},
        {"QZ06 0 0 3 " + long_text + "\ntracks/a\n", "its first line is longer than 1022 characters"},
        {"QZ06 0 0 3\n", "the file ends before the track line"},
        {"QZ06 0 0 3\ntracks/a", "the file ends inside the track line"},
        {"QZ06 0 0 3\n" + long_text + "\n", "the track line is longer than 1022 characters"},
        {"QZ06 0 0 3\n" + long_text.substr(0, 300) + "\n", "its track folder name is longer than 255 characters"},
        {"QZ06 1 0 3\ntracks/a\nbike|a|b|c|d\n12\nAnn\n", "the file ends inside the lines of rider 1 of 1"},
        {"QZ06 1 0 3\ntracks/a\nbike|a|b|c|d\n", "the file ends inside the lines of rider 1 of 1"},
        {"QZ06 2 0 3\ntracks/a\nbike\n1\nAnn\n\nbike|" + long_text + "\n", "a line of rider 2 of 2 is longer than 1022 characters"},
        {"QZ05 2 0 3\ntracks/a\nbike\n1\n", "the file ends inside the lines of rider 2 of 2"},
    };
    for (const auto& c : cases) {
        playback f;
        forget_file_problems();
        EXPECT_FALSE(f.open(c.header)) << c.header;
        EXPECT_EQ(std::string(latest_file_problem()), f.path + ": " + c.reason) << c.header;
        EXPECT_FALSE(demo_playing());
        EXPECT_EQ(demo_rider_count(), 0);
        EXPECT_STREQ(demo.track, "");
    }
    // Something that is not a file is not opened, and is said so.
    playback f;
    const std::string pipe = f.folder + "/pipe.qzdemo";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    demo.playback_file = pipe.c_str();
    forget_file_problems();
    EXPECT_FALSE(open_demo_playback());
    EXPECT_EQ(std::string(latest_file_problem()), pipe + ": Can't open it: it is not a regular file");
    // A demo that is not there is left to the caller to tell.
    const std::string missing = f.folder + "/missing.qzdemo";
    demo.playback_file = missing.c_str();
    forget_file_problems();
    EXPECT_FALSE(open_demo_playback());
    EXPECT_STREQ(latest_file_problem(), "");
}

TEST(DemoPlayback, EveryBlockKindIsReplayedAndErosionOncePerPlace)
{
    playback f;
    demo_bytes d(two_riders_v6());
    d.states(0, 2);
    d.block(16, 2, "hello there");
    d.block(16, 3, "erode 7");
    d.block(16, 5, erosion_record());
    d.block(16, 7, "zz");
    d.block(16, 1, std::string(45, 'x')); // not whole entries: skipped
    d.block(20, 1, demo_bytes::entry(5, 20, 0) + demo_bytes::entry(1, 20, demo_bytes::fill_of(1, 20)));
    d.states(32, 2);
    ASSERT_TRUE(f.open(d.bytes));
    const int32_t line = console.write_index;
    read_demo_tic();
    EXPECT_STREQ(console.lines[line], "hello there");
    EXPECT_EQ(race_erosion, 7);
    const int32_t queued = erosion_queue.count;
    EXPECT_GT(queued, 0);
    EXPECT_EQ(f.tics(3, 0), (std::vector<int32_t>{0, 32}));
    EXPECT_EQ(f.tics(9, 1), (std::vector<int32_t>{0, 20, 32}));
    EXPECT_EQ(demo.block_position, d.bytes.size());

    // Back to the start and through again: the erosion record is not
    // applied a second time.
    ASSERT_TRUE(reposition_demo_playback(0));
    EXPECT_EQ(demo.block_position, demo.header_end);
    clear_state_histories();
    demo.next_block_tic = 0;
    read_demo_tic();
    EXPECT_EQ(erosion_queue.count, queued);
    EXPECT_EQ(f.tics(9, 1), (std::vector<int32_t>{0, 20, 32}));
}

// States every 16 tics up to 4000 with one erosion record at tic 1500.
std::string long_demo()
{
    demo_bytes d(two_riders_v6());
    for (int32_t tic = 0; tic <= 4000; tic += 16) {
        d.states(tic, 2);
        if (tic == 1504) d.block(1504, 5, erosion_record());
    }
    return d.bytes;
}

TEST(DemoSeeking, BackTenSecondsAndForwardAgainAppliesNoErosionTwice)
{
    playback f;
    ASSERT_TRUE(f.open(long_demo()));
    read_demo_tic();
    while (race.current_tic < 2000) simulate_tic();
    const int32_t queued = erosion_queue.count;
    ASSERT_GT(queued, 0);
    erosion_queue_reset();

    seek_demo_playback(-10);
    EXPECT_EQ(race.current_tic, 2000 - 1 - 1280 + 1);
    // The histories hold from at least 64 tics before the target on.
    std::vector<int32_t> stored = f.tics(3, 0);
    ASSERT_FALSE(stored.empty());
    EXPECT_LE(stored.front(), 719 - 64);
    EXPECT_GE(stored.back(), 719 + 64);
    while (race.current_tic < 2000) simulate_tic();
    EXPECT_EQ(erosion_queue.count, 0);

    // A forward seek runs the race with no dirt thrown, then the setting
    // is back.
    render_options.roost_density = 321;
    seek_demo_playback(5);
    EXPECT_EQ(race.current_tic, 2000 + 640);
    EXPECT_EQ(render_options.roost_density, 321);
    render_options.roost_density = 1000;
    stored = f.tics(9, 1);
    EXPECT_GE(stored.back(), 2640);
}

TEST(DemoSeeking, SeekingWaitsForAPlaybackWithOnlyReplayedRiders)
{
    playback f;
    ASSERT_TRUE(f.open(long_demo()));
    read_demo_tic();
    race.current_tic = 500;
    f.add_slot(0, SLOT_SIMULATED);
    seek_demo_playback(-1);
    EXPECT_EQ(race.current_tic, 500);
    race.riders[0] = nullptr;
    close_demo_playback();
    seek_demo_playback(-1);
    EXPECT_EQ(race.current_tic, 500);
}

TEST(DemoPlayback, OldFilesHoldOneRecordPerTic)
{
    for (int version : {4, 5}) {
        playback f;
        const int size = rider_frame_size(version);
        std::string bytes = "QZ0" + std::to_string(version) + " 2 0 3\ntracks/a\nkx250f(2007)|a\n12\nrm125\n7\n";
        for (int32_t tic = 0; tic < 100; tic++)
            bytes += demo_bytes::frame(demo_bytes::fill_of(0, tic), size) + demo_bytes::frame(demo_bytes::fill_of(1, tic), size);
        ASSERT_TRUE(f.open(bytes)) << version;
        EXPECT_EQ(demo.header_end, bytes.size() - 100u * 2 * size);
        race.current_tic = 0;
        read_demo_tic();
        // Up to 8 tics ahead, every tic.
        std::vector<int32_t> expected;
        for (int32_t tic = 0; tic <= 8; tic++) expected.push_back(tic);
        EXPECT_EQ(f.tics(3, 0, size), expected);
        EXPECT_EQ(f.tics(9, 1, size), expected);

        // A position seek finds the record of its tic at once.
        ASSERT_TRUE(reposition_demo_playback(50));
        clear_state_histories();
        demo.next_block_tic = 50;
        race.current_tic = 50;
        read_demo_tic();
        expected.clear();
        for (int32_t tic = 50; tic <= 58; tic++) expected.push_back(tic);
        EXPECT_EQ(f.tics(9, 1, size), expected);
        // Past the end nothing is read.
        EXPECT_FALSE(reposition_demo_playback(1000));
    }
}

TEST(DemoPlayback, DamagedBlocksEndThePlaybackThere)
{
    // A good block follows each damaged one, unless the file ends inside
    // the damaged one.
    struct damage {
        const char* what;
        std::string tail;
        bool at_end;
    } cases[] = {
        {"length past the end", demo_bytes::int32(5000 ^ 88) + demo_bytes::int32(40) + "\x01" + "abc", false},
        {"negative length", demo_bytes::int32(-44 ^ 88) + demo_bytes::int32(40) + "\x01", false},
        {"negative tic", demo_bytes::int32(2 ^ 88) + demo_bytes::int32(-5) + "\x02" + "hi", false},
        {"cut inside the head", "\x01\x02\x03", true},
        {"cut inside the payload", demo_bytes::int32(88 ^ 88) + demo_bytes::int32(40) + "\x01" + std::string(50, 'x'),
         true},
    };
    for (const damage& c : cases) {
        playback f;
        demo_bytes d(two_riders_v6());
        d.states(0, 2).states(16, 2);
        const std::string good = demo_bytes::int32(44 ^ 88) + demo_bytes::int32(50) + "\x01" + demo_bytes::entry(0, 50, 1);
        ASSERT_TRUE(f.open(d.bytes + c.tail + (c.at_end ? "" : good)));
        race.current_tic = 0;
        read_demo_tic();
        read_demo_tic();
        EXPECT_EQ(f.tics(3, 0), (std::vector<int32_t>{0, 16})) << c.what;
        EXPECT_EQ(demo.block_position, d.bytes.size()) << c.what;
    }
}

TEST(DemoSeeking, ACraftedChainCannotWalkBeforeTheHeaderOrLoop)
{
    playback f;
    demo_bytes d(two_riders_v6());
    d.states(0, 2).states(16, 2);
    // A block whose length field leads the walk back into the header.
    const int32_t length = 88;
    d.bytes += demo_bytes::int32(length ^ 88 ^ 100000) + demo_bytes::int32(32) + "\x01" +
               demo_bytes::entry(0, 32, demo_bytes::fill_of(0, 32)) + demo_bytes::entry(1, 32, demo_bytes::fill_of(1, 32));
    // Forward, the third block's length reads as 88 ^ 100000: past the end.
    ASSERT_TRUE(f.open(d.bytes));
    read_demo_tic();
    EXPECT_EQ(f.tics(3, 0), (std::vector<int32_t>{0, 16}));
    // Walking back from the second block works; from a chain that points
    // before the header the walk stops.
    ASSERT_TRUE(reposition_demo_playback(0));
    EXPECT_EQ(demo.block_position, demo.header_end);
    demo.block_position = (uint32_t)d.bytes.size();
    demo.previous_read_length = 1 << 30;
    ASSERT_TRUE(reposition_demo_playback(0));
    EXPECT_EQ(demo.block_position, d.bytes.size());
}

} // namespace

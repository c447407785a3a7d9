/*
 * Resets races on small generated tracks and checks what is loaded, what is kept and what is
 * thrown away. A reset reads the chosen folder into global state such as track_terrain,
 * track_cameras, track_digest and race. A later reset of the same folder keeps that state unless
 * track_reload_pending is set, so the tests change globals or files between resets to tell the two
 * paths apart. Other tests cover damaged gate files, the race clock, the random gate drop, the
 * camera file's grammar, the order of files in the digest and the number of GL names held.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "bike/collision_shape.h"
#include "core/file_problems.h"
#include "core/random.h"
#include "race/billboards.h"
#include "race/race_grid.h"
#include "race/statues.h"
#include "race/track_cameras.h"
#include "race/track_digest.h"
#include "race/track_load.h"
#include "render/gl_direct.h"
#include "terrain/decals.h"
#include "terrain/height_queries.h"
#include "tests/race/stock_reset.h"
#include "tests/race/track_home.h"

namespace {

// Read at each call of fixed_seed, so a test can change the seed between two resets while the
// override stays in place.
time_t fixed_seed_value = 1;
time_t fixed_seed(time_t*)
{
    return fixed_seed_value;
}

// Replaces the clock that seeds a reset for the life of the object. The destructor puts time back
// even when a failed ASSERT leaves the test early, so later tests are not left with the fixed
// seed.
struct seed_override {
    seed_override() { reset_seed_clock = fixed_seed; }
    ~seed_override() { reset_seed_clock = time; }
};

TEST(TrackLoad, LoadsTheChosenTrackAndAKeptTrackOpensNoFile)
{
    track_home h;
    h.small_track("tracks/one", "First");
    h.write("tracks/one/cameras", "addcamera 10 5 20\n");
    ASSERT_EQ(h.scan(), 1);
    ASSERT_TRUE(h.choose("tracks/one"));

    // A multiset keeps repeated opens of one name, which the check for a single open of terrain.hf
    // depends on.
    std::multiset<std::string> opened;
    {
        // The inner block limits the watch to this one reset; the names are copied out because the
        // watch ends with the block.
        open_watch watch(h.root + "tracks/one");
        h.reset();
        opened = watch.opened();
    }
    ASSERT_STREQ(track_folder, "tracks/one");
    EXPECT_STREQ(track_load_state.track_title, "First");
    EXPECT_NE(track_terrain.heights, nullptr);
    EXPECT_EQ(track_cameras.count, 1);
    EXPECT_TRUE(track_has_timing());
    for (const char* name : {"terrain.hf", "tileinfo", "tilemap", "timing_gates", "cameras"})
        EXPECT_GE(opened.count(name), 1u) << name;
    // The heights hashed for the digest are the heights the terrain reads:
    // their file is opened once.
    EXPECT_EQ(opened.count("terrain.hf"), 1u);

    // Offline, same folder, nothing pending: the track, its wear and its
    // cameras stay, and not one of its files is opened again.
    std::string digest((const char*)track_digest, 20);
    // The height is worn by hand and the cameras file now holds two cameras instead of one. A kept
    // track must therefore still show the extra 1.5 and one camera, while a reload must show the
    // loaded height and two.
    track_terrain.heights[3] += 1.5f;
    h.write("tracks/one/cameras", "addcamera 1 1 1\naddcamera 2 2 2\n");
    {
        open_watch watch(h.root + "tracks/one");
        h.reset();
        EXPECT_TRUE(watch.opened().empty());
    }
    EXPECT_STREQ(track_folder, "tracks/one");
    EXPECT_EQ(track_cameras.count, 1);
    EXPECT_EQ(std::string((const char*)track_digest, 20), digest);
    EXPECT_FLOAT_EQ(track_terrain.heights[3], track_terrain.loaded_heights[3] + 1.5f);

    // Marked for reloading: every file is read again and the wear is gone.
    track_load_state.track_reload_pending = 1;
    {
        open_watch watch(h.root + "tracks/one");
        h.reset();
        std::multiset<std::string> again = watch.opened();
        EXPECT_GE(again.count("terrain.hf"), 1u);
        EXPECT_GE(again.count("cameras"), 1u);
    }
    EXPECT_EQ(track_load_state.track_reload_pending, 0);
    EXPECT_EQ(track_cameras.count, 2);
    EXPECT_FLOAT_EQ(track_terrain.heights[3], track_terrain.loaded_heights[3]);
}

// A kept track keeps its objects, the editor's additions among them, race
// after race; only what the track script made goes, since its next run
// makes it again.
TEST(TrackLoad, AKeptTrackKeepsItsObjectsButNotTheScriptsCopies)
{
    track_home h;
    h.small_track("tracks/one");
    ASSERT_EQ(h.scan(), 1);
    h.reset();
    // The counts after the first reset are the baseline; whatever later races add must come after
    // these entries.
    const int32_t from_files = billboard_list.count;
    const int32_t statues = statue_list.count;
    EXPECT_GE(from_files, 2000); // the dirt particles' billboards
    for (int race_number = 2; race_number <= 10; race_number++) {
        // Made by the script, then by the editor, then by the script again.
        billboard scripted = {};
        // The editor's billboard is placed between two scripted ones, so removal has to close gaps
        // on both sides of an entry that stays.
        billboard_origin_at(append_billboard(scripted))->scripted = 1;
        billboard edited = {};
        edited.x = (float)race_number;
        append_billboard(edited);
        billboard_origin_at(append_billboard(scripted))->scripted = 1;
        statue_art_at(create_statue(20, 0, 20, 0, nullptr, nullptr, nullptr))->scripted = 1;
        create_statue((float)race_number, 0, 30, 0, nullptr, nullptr, nullptr);
        h.reset();
        // One edited billboard and one edited statue survive from each race since the second, so
        // there are race_number - 1 of each by now.
        const int32_t added = race_number - 1;
        ASSERT_EQ(billboard_list.count, from_files + added) << race_number;
        // The sorting scratch list has two entries for each billboard and must shrink along with
        // the billboard list.
        EXPECT_EQ(depth_sort_scratch.count, 2 * (from_files + added)) << race_number;
        ASSERT_EQ(statue_list.count, statues + added) << race_number;
        EXPECT_EQ(statue_art_list.count, statues + added) << race_number;
        for (int32_t k = 0; k < added; k++) {
            // The x of an edited object is the race that made it, starting at 2. After the pass
            // for race 4 the kept ones read 2, 3, 4 for k = 0, 1, 2, which shows that order is
            // preserved as well as number.
            EXPECT_FLOAT_EQ(billboard_at(from_files + k)->x, (float)(k + 2)) << race_number;
            EXPECT_EQ(billboard_origin_at(from_files + k)->scripted, 0) << race_number;
            EXPECT_FLOAT_EQ(statue_at(statues + k)->position[0], (float)(k + 2)) << race_number;
            EXPECT_EQ(statue_art_at(statues + k)->scripted, 0) << race_number;
        }
    }
    EXPECT_EQ(race.statue_count, statue_list.count);
}

// Race after race on a kept track, the ruts stay but the treadmarks of the
// race before are taken off, so they do not pile up to the limit.
TEST(TrackLoad, AKeptTrackDropsTheTreadmarksOfTheRaceBefore)
{
    track_home h;
    h.small_track("tracks/one");
    ASSERT_EQ(h.scan(), 1);
    h.reset();
    if (!track_terrain.treadmark_atlas[0]) track_terrain.treadmark_atlas[0] = 4242; // the recorder's names are free
    decal painted = {};
    // Any colour other than the atlas name will do here: this decal stands for one that belongs to
    // the track and must survive the resets.
    painted.colour = track_terrain.treadmark_atlas[0] + 1;
    painted.size = painted.aspect = painted.cos_angle = 1;
    decal_insert(&track_terrain, painted, decal_count(&track_terrain));
    const int32_t from_files = decal_count(&track_terrain);
    for (int race_number = 2; race_number <= 4; race_number++) {
        decal mark = painted;
        // The mark differs from the painted decal in its colour alone, so that is what must tell a
        // treadmark from a decal that stays.
        mark.colour = track_terrain.treadmark_atlas[0];
        for (int k = 0; k < 50; k++) decal_insert(&track_terrain, mark, decal_count(&track_terrain));
        // The counter is raised by hand to agree with the 50 decals inserted directly above; the
        // reset must bring it back to 0.
        track_terrain.treadmarks_made += 50;
        track_terrain.heights[3] += 1.0f;
        h.reset();
        EXPECT_EQ(decal_count(&track_terrain), from_files) << race_number;
        EXPECT_EQ(decal_at(&track_terrain, from_files - 1)->colour, painted.colour) << race_number;
        EXPECT_EQ(track_terrain.treadmarks_made, 0) << race_number;
    }
    // Three passes each add 1.0 to the same height and no reset takes it off, hence 3.0 above the
    // loaded value.
    EXPECT_FLOAT_EQ(track_terrain.heights[3], track_terrain.loaded_heights[3] + 3.0f);
}

TEST(TrackLoad, AnotherFolderIsLoadedAndATerrainThatFailsLeavesNoTrack)
{
    track_home h;
    h.small_track("tracks/one", "One");
    h.small_track("tracks/two", "Two");
    // The file has the right name, so the folder can be chosen, but its content cannot be read as
    // terrain. The failure therefore comes during the load, not the scan.
    h.write("tracks/bad/terrain.hf", "not a height field");
    ASSERT_EQ(h.scan(), 1);

    ASSERT_TRUE(h.choose("tracks/one"));
    h.reset();
    ASSERT_STREQ(track_folder, "tracks/one");
    ASSERT_TRUE(h.choose("tracks/two"));
    h.reset();
    EXPECT_STREQ(track_folder, "tracks/two");
    EXPECT_STREQ(track_load_state.track_title, "Two");

    ASSERT_TRUE(h.choose("tracks/bad"));
    h.reset();
    // An empty folder name means that no track is loaded; the title and the heights of track two
    // must be gone too, not left from the earlier load.
    EXPECT_STREQ(track_folder, "");
    EXPECT_EQ(track_load_state.track_title, nullptr);
    EXPECT_EQ(track_terrain.heights, nullptr);

    // The next reset loads again.
    ASSERT_TRUE(h.choose("tracks/two"));
    h.reset();
    EXPECT_STREQ(track_folder, "tracks/two");
}

// A damaged gates file costs the track its timing, not the race: the
// starting positions read before the fault stay in use and the reader says
// what was wrong.
TEST(TrackLoad, DamagedTimingGatesLeaveARaceWithoutTiming)
{
    const std::string two_places = "startinggate:\n[10 4 10] 0\n[20 4 10] 0\n";
    const std::string gates = "checkpoints:\n10 [10 4 10] [1 0 0]\n10 [30 4 10] [1 0 0]\n10 [50 4 30] [0 0 1]\n";
    // The expected message names the section before the missing one: a file without a firstlap
    // line is reported under checkpoints, and one without a normallap line under firstlap. In the
    // "bad place" case the first place is complete and the second is not, so one place is kept.
    const struct {
        const char* what;
        std::string text;
        int32_t places;
        const char* said;
    } cases[] = {
        {"garbage", "\x7f\x45 no gates [ here\n", 0, "Error reading starting gate"},
        {"bad place", "startinggate:\n[10 4 10] 0\n[ x\n" + gates, 1, "Error reading starting gate"},
        {"no first lap", two_places + gates + "normallap: 0 1 2\n", 2, "Error reading checkpoints"},
        {"no normal lap", two_places + gates + "firstlap: 0 1 2\n", 2, "Error reading firstlap"},
    };
    for (const auto& c : cases) {
        // Each case gets a home of its own, so its reset loads the damaged file afresh.
        track_home h;
        h.small_track("tracks/one");
        h.write("tracks/one/timing_gates", c.text);
        ASSERT_EQ(h.scan(), 1);
        h.reset();
        ASSERT_STREQ(track_folder, "tracks/one") << c.what;
        EXPECT_NE(track_terrain.heights, nullptr) << c.what;
        EXPECT_FALSE(track_has_timing()) << c.what;
        EXPECT_EQ(race_status.start_gate_count, c.places) << c.what;
        EXPECT_EQ(std::string(latest_file_problem()), std::string("tracks/one/timing_gates: ") + c.said) << c.what;
    }
}

TEST(TrackLoad, RaceClockAndLapsAfterAReset)
{
    track_home h;
    h.small_track("tracks/one");
    ASSERT_EQ(h.scan(), 1);
    struct row {
        int32_t race_tics, laps, half_way, finishing;
    };
    // A race with a time limit fixes neither lap in advance. With laps alone, half way is half the
    // count rounded up: 5 laps give 3 and 4 give 2.
    const row rows[] = {{1200, 3, LAP_NOT_FIXED, LAP_NOT_FIXED}, {0, 5, 3, 5}, {0, 4, 2, 4}};
    int32_t grid[RIDER_SLOTS] = {2};
    for (const row& r : rows) {
        // A value other than 0 makes the check below prove that the reset sets the clock.
        race.current_tic = 999;
        reset_and_load_track(grid, 0, 0, r.race_tics, r.laps, 1);
        EXPECT_EQ(race.current_tic, 0);
        // Five seconds at 128 tics a second: 5 * 128 = 640.
        EXPECT_EQ(race_status.five_seconds, 640);
        EXPECT_EQ(race_status.half_way_lap, r.half_way);
        EXPECT_EQ(race_status.finishing_lap, r.finishing);
        EXPECT_EQ(race_status.time_trial, 0);
        EXPECT_EQ(track_load_state.lines_skill, 1);
    }
    // No grid: a time trial.
    reset_and_load_track(nullptr, 0, 0, 0, 1000, 2);
    EXPECT_EQ(race_status.time_trial, 1);
    EXPECT_EQ(track_load_state.lines_skill, 2);
    // The track's untitled folder is its own title.
    EXPECT_STREQ(track_load_state.track_title, "tracks/one");
}

TEST(GateDrop, UniformTimeFromThirteenToFifteenSeconds)
{
    struct row {
        uint32_t r;
        int32_t tic;
    };
    // The top bit of the random number is ignored, so 0x80000000 gives the same tic as 0. The
    // other 31 bits are a fraction of the two seconds after 13: 0 gives 13 * 128 = 1664,
    // 0x20000000 is a quarter and gives 13.5 * 128 = 1728, and 0x40000000 is a half and gives 14 *
    // 128 = 1792. The fraction stays below 1, so the last tic is 1919 and not 1920.
    const row rows[] = {{0, 1664},           {0x80000000u, 1664}, {0x40000000u, 1792},
                        {0x7fffffffu, 1919}, {0xffffffffu, 1919}, {0x20000000u, 1728}};
    for (const row& r : rows) EXPECT_EQ(offline_gate_drop_tic(r.r, 1.0 / 128), r.tic) << r.r;
}

TEST(GateDrop, ResetsDrawTheDropFromTheirSeed)
{
    track_home h;
    h.small_track("tracks/one");
    ASSERT_EQ(h.scan(), 1);
    seed_override seeded;
    std::set<int32_t> drops;
    for (time_t seed = 1; seed <= 40; seed++) {
        fixed_seed_value = seed;
        h.reset();
        int32_t drop = race.gate_drop_tic;
        EXPECT_GE(drop, 1664);
        EXPECT_LE(drop, 1919);
        drops.insert(drop);
        // A second reset with the same seed must repeat the drop; a draw that depended on anything
        // left from the reset before would show up here.
        h.reset();
        EXPECT_EQ(race.gate_drop_tic, drop) << "seed " << seed;
    }
    // Forty seeds over 256 possible tics may collide now and then, so the check asks for more than
    // 20 different drops and not for 40.
    EXPECT_GT(drops.size(), 20u);
}

TEST(TrackCameras, TheExampleFileOverTheTerrain)
{
    track_home h;
    h.small_track("tracks/one");
    h.write("tracks/one/cameras", "fov 70\ngate 3 4\naddcamera 10 5 20\naddcamera 30 5 40\n");
    ASSERT_EQ(h.scan(), 1);
    h.reset();
    ASSERT_EQ(track_cameras.count, 2);
    const track_camera* first = track_camera_at(0);
    const track_camera* second = track_camera_at(1);
    // The fov line applies to the next addcamera and is then used up: the second camera is back at
    // the default of 90.
    EXPECT_FLOAT_EQ(first->fov, 70);
    EXPECT_FLOAT_EQ(second->fov, 90);
    EXPECT_FLOAT_EQ(first->position[0], 10);
    EXPECT_FLOAT_EQ(first->position[2], 20);
    // The middle number of addcamera is a height above the ground at that x and z, not an absolute
    // one: the terrain's 4 plus 5 gives 9.
    EXPECT_NEAR(first->position[1], terrain_height(&track_terrain, 10, 20) + 5, 1e-4);
    EXPECT_NEAR(second->position[1], terrain_height(&track_terrain, 30, 40) + 5, 1e-4);
    EXPECT_NEAR(first->position[1], 9.0, 0.01); // the field stands at 4 ft
    EXPECT_EQ(first->yaw, 0);
    EXPECT_EQ(first->auto_fov_size, 0);
    // A gate line comes before the camera it belongs to, so gates 3 and 4 map to camera 0.
    EXPECT_EQ(gate_camera_map[3], 0);
    EXPECT_EQ(gate_camera_map[4], 0);
    int mapped = 0;
    // Adds 1 for each gate with a camera; a total of 2 shows that no gate besides 3 and 4 was
    // mapped.
    for (int32_t camera : gate_camera_map) mapped += camera != -1;
    EXPECT_EQ(mapped, 2);
}

TEST(TrackCameras, LineForms)
{
    track_home h;
    // Negative sizes are taken without their sign. A gate line is read up to its first bad number,
    // so "8 x 9" maps gate 8 but not 9, and a bare "gate" or "gateway 7" maps nothing. An indented
    // gate line counts but an indented addcamera does not, which is why gate 8 belongs to the
    // camera at 4 1 6.
    h.write("tracks/c/cameras", "fov -40\nautofovsize -12\ngate 2 2000 5\naddcamera 1 2 3\n"
                                "gate\ngateway 7\n  gate 8 x 9\n  addcamera 5 5 5\n"
                                "autofovsize 3\naddcamera 4 1 6\ngate 10\n");
    read_track_cameras("tracks/c", nullptr);
    ASSERT_EQ(track_cameras.count, 2);
    EXPECT_FLOAT_EQ(track_camera_at(0)->fov, 40);
    EXPECT_FLOAT_EQ(track_camera_at(0)->auto_fov_size, 12);
    // With a null second argument there is no ground to add, so the height stays 2 as written in
    // the file.
    EXPECT_FLOAT_EQ(track_camera_at(0)->position[1], 2);
    EXPECT_FLOAT_EQ(track_camera_at(1)->fov, 90);
    EXPECT_FLOAT_EQ(track_camera_at(1)->auto_fov_size, 3);
    EXPECT_FLOAT_EQ(track_camera_at(1)->position[0], 4);
    EXPECT_EQ(gate_camera_map[2], 0);
    EXPECT_EQ(gate_camera_map[5], -1); // after 2000 the line ends
    EXPECT_EQ(gate_camera_map[7], -1);
    EXPECT_EQ(gate_camera_map[8], 1);
    EXPECT_EQ(gate_camera_map[9], -1);
    // Mapped after the last camera: no camera of that index exists.
    EXPECT_EQ(gate_camera_map[10], -1);

    // A folder without a cameras file must also clear what the last read left, both the cameras
    // and the gate map.
    read_track_cameras("tracks/missing", nullptr);
    EXPECT_EQ(track_cameras.count, 0);
    EXPECT_EQ(gate_camera_map[2], -1);
    free_track_cameras();
}

// Shutdown frees the cameras: no gate may still name one of them for the
// camera code of a later run.
TEST(TrackCameras, FreeingLeavesEveryGateWithoutACamera)
{
    track_home h;
    h.write("tracks/c/cameras", "gate 0 1 2\naddcamera 1 2 3\ngate 3\naddcamera 4 5 6\n");
    read_track_cameras("tracks/c", nullptr);
    ASSERT_EQ(track_cameras.count, 2);
    // Both gates must name a camera first, or the loop below would pass without the free having
    // cleared anything.
    ASSERT_EQ(gate_camera_map[0], 0);
    ASSERT_EQ(gate_camera_map[3], 1);
    free_track_cameras();
    EXPECT_EQ(track_cameras.count, 0);
    for (int32_t gate = 0; gate < GATE_CAMERA_MAP_SIZE; gate++)
        ASSERT_EQ(gate_camera_map[gate], -1) << gate;
}

TEST(TrackDigest, RipemdOverTheGameplayFilesInOrder)
{
    track_home h;
    h.small_track("tracks/one");
    h.write("tracks/one/nofrills.js", "qz.nothing();\n");
    h.write("tracks/one/statues", "# no statues\n");
    h.write("tracks/one/lighting", "sun 0 1 0\n");
    ASSERT_EQ(h.scan(), 1);
    h.reset();
    const std::string f = "tracks/one/";
    // The digest depends on the order of the files as well as their bytes; joining them in another
    // order would give a different value. It covers the file contents alone, with no names or
    // separators between them.
    std::string expected = h.digest_of(h.read(f + "terrain.hf") + h.read(f + "tilemap") + h.read(f + "tileinfo") +
                                       h.read(f + "nofrills.js") + h.read(f + "timing_gates") + h.read(f + "statues"));
    // Copied because the next load writes track_digest again. A RIPEMD-160 digest is 20 bytes and
    // may contain a NUL, so the length is given explicitly.
    const std::string first((const char*)track_digest, 20);
    EXPECT_EQ(first, expected);
    EXPECT_EQ(track_load_state.script_is_nofrills, 1);

    // Files outside the digest change nothing.
    h.write(f + "lighting", "sun 1 0 0\n");
    h.write(f + "frills.js", "changed();\n");
    h.write(f + "cameras", "addcamera 1 1 1\n");
    h.write(f + "desc", "A new title\n");
    // Without this the reset would keep the track and its old digest, and the comparison below
    // would pass without any file being read.
    track_load_state.track_reload_pending = 1;
    h.reset();
    EXPECT_EQ(std::string((const char*)track_digest, 20), first);

    h.write(f + "nofrills.js", "qz.something();\n");
    track_load_state.track_reload_pending = 1;
    h.reset();
    EXPECT_NE(std::string((const char*)track_digest, 20), first);
}

TEST(TrackDigest, AShapeFileSharedByStatuesIsHashedOnce)
{
    track_home h;
    h.write("shapes/a.shp", "sphere a\n");
    h.write("shapes/b.shp", "sphere b\n");
    // Two separate shape sets carry the same name, as when two statues each own a copy, so the
    // repeat has to be recognised by name and not by address.
    shape_set a = {}, b = {}, a_again = {};
    a.name = (char*)"@shapes/a.shp";
    a_again.name = (char*)"@shapes/a.shp";
    b.name = (char*)"@shapes/b.shp";
    statue statues[4] = {};
    statues[0].shape = &a;
    // A statue without a shape adds nothing to the hash and must not end the walk, since b comes
    // after it.
    statues[1].shape = nullptr;
    statues[2].shape = &b;
    statues[3].shape = &a_again;
    race.statues = statues;
    race.statue_count = 4;
    ripemd160_context context;
    ripemd160_init(&context);
    hash_statue_shapes(&context);
    ripemd160_final(&context);
    // The array lives on this function's stack, so the global must let go of it before the test
    // returns.
    race.statues = nullptr;
    race.statue_count = 0;
    EXPECT_EQ(std::string((const char*)context.digest, 20), h.digest_of("sphere a\nsphere b\n"));
}


// Race after race, and through a reload of the same track, the GL names the
// track and the riders hold stay as many: a texture, buffer, vertex array or
// framebuffer made again at every reset without the old one deleted would
// keep its driver storage for the rest of the run.
TEST(TrackLoad, ResetsAndReloadsHoldAsManyGlNamesAsTheFirstRace)
{
    seed_override seed;
    stock_reset stock;
    int32_t grid[RIDER_SLOTS] = {GRID_ROBOT_125, GRID_ROBOT_250, GRID_ROBOT, GRID_ROBOT};
    ASSERT_TRUE(stock.reset(grid));
    // A copy of the counts, not a reference, because gl_names_made goes on changing with the
    // resets below.
    const gl_names_record first = gl_names_made;
    // Counts above zero make the later comparisons mean something: 0 equal to 0 would pass even if
    // nothing were being recorded.
    EXPECT_GT(first.textures, 0);
    EXPECT_GT(first.buffers, 0);
    EXPECT_GT(first.vertex_arrays, 0);
    EXPECT_GT(first.framebuffers, 0);
    for (int race_number = 2; race_number <= 5; race_number++) {
        // Races 2, 3 and 5 run on a kept track and race 4 reloads it, so both paths are held to
        // the counts of the first race.
        if (race_number == 4) track_load_state.track_reload_pending = 1;
        ASSERT_TRUE(stock.reset(grid)) << race_number;
        EXPECT_EQ(gl_names_made.textures, first.textures) << race_number;
        EXPECT_EQ(gl_names_made.buffers, first.buffers) << race_number;
        EXPECT_EQ(gl_names_made.vertex_arrays, first.vertex_arrays) << race_number;
        EXPECT_EQ(gl_names_made.framebuffers, first.framebuffers) << race_number;
    }
}

} // namespace

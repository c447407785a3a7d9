// Statues (heading rules, the grid and the collision candidates), billboards
// (the colour prefix, the file written and read back) and flaggers (the
// headers and the gate clamps).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "bike/collision_shape.h"
#include "core/alloc.h"
#include "core/vfs_stream.h"
#include "race/billboards.h"
#include "race/results_file.h"
#include "race/flaggers.h"
#include "race/lighting.h"
#include "race/statues.h"
#include "race/timing_gates.h"
#include "race/track_cameras.h"
#include "render/texture_registry.h"
#include "terrain/heightfield.h"
#include "terrain/terrain.h"
#include "terrain/terrain_inputs.h"
#include "terrain/terrain_record.h"
#include "tests/bike/driving_harness.h"
#include "tests/bike/ground_world.h"
#include "tests/race/gl_context.h"
#include "tests/race/race_fixture.h"
#include "tests/terrain/stock_data_root.h"

namespace {

// 100 ft a side (5 x 5 heights 25 ft apart), rising 0.5 ft per foot in x.
struct sloped_ground {
    terrain* t = new terrain{};
    sloped_ground()
    {
        reset_terrain_record(t);
        set_heightfield_geometry(t, 1, 25, 0, 0);
        allocate_heights(t);
        for (int32_t r = 0; r < t->n; r++)
            for (int32_t c = 0; c < t->n; c++) t->heights[r * t->n + c] = 12.5f * c;
        keep_loaded_heights(t);
        height_range(t, &t->min_height, &t->max_height);
        race.ground = t;
    }
    ~sloped_ground()
    {
        race.ground = nullptr;
        free_terrain(t);
        delete t;
    }
    sloped_ground(const sloped_ground&) = delete;
    sloped_ground& operator=(const sloped_ground&) = delete;
};

TEST(Statues, HeadingRules)
{
    race_fixture fixture;
    sloped_ground ground;
    int32_t facing = create_statue(50, 1, 50, 7, nullptr, nullptr, nullptr);
    int32_t turned = create_statue(50, 0, 50, -7, nullptr, nullptr, nullptr);
    int32_t tilted = create_statue(50, 0, 50, 3, nullptr, nullptr, nullptr);
    ASSERT_EQ(statue_count(), 3);
    EXPECT_EQ(race.statue_count, 3);

    const statue* f = statue_at(facing);
    EXPECT_FLOAT_EQ(f->upright, 128);
    EXPECT_FLOAT_EQ(f->position[1], 26);
    for (int k = 0; k < 9; k++) EXPECT_FLOAT_EQ(f->orientation[k], k % 4 == 0 ? 1 : 0) << k;

    // Upright, turned by -7 about y: x axis (cos c, 0, -sin c).
    const statue* u = statue_at(turned);
    EXPECT_FLOAT_EQ(u->upright, 0);
    EXPECT_NEAR(u->orientation[0], std::cos(-7.0f), 1e-6);
    EXPECT_NEAR(u->orientation[6], -std::sin(-7.0f), 1e-6);
    EXPECT_NEAR(u->orientation[4], 1, 1e-6);

    // Along the ground's normal (-0.5, 1, 0) normalised, as its y axis.
    const statue* t = statue_at(tilted);
    const float n = 1 / std::sqrt(1.25f);
    EXPECT_NEAR(t->orientation[1], -0.5f * n, 1e-5);
    EXPECT_NEAR(t->orientation[4], n, 1e-5);
    EXPECT_NEAR(t->orientation[7], 0, 1e-5);
    // The axes stay at right angles and of unit length.
    for (int a = 0; a < 3; a++)
        for (int b = 0; b < 3; b++) {
            float dot = 0;
            for (int r = 0; r < 3; r++) dot += t->orientation[r * 3 + a] * t->orientation[r * 3 + b];
            EXPECT_NEAR(dot, a == b ? 1 : 0, 1e-5) << a << b;
        }
}

TEST(Statues, GridCells)
{
    race_fixture fixture;
    sloped_ground ground;
    const struct {
        float v;
        int32_t cell;
    } cases[] = {{-50, 0}, {0, 0}, {12.5f, 0}, {22, 1}, {50, 4}, {87.4f, 7}, {100, 7}, {1e9f, 7}};
    for (const auto& c : cases) EXPECT_EQ(statue_grid_cell(c.v), c.cell) << c.v;
}

TEST(Statues, CandidatesComeFromNearbyCellsOnce)
{
    race_fixture fixture;
    sloped_ground ground;
    const collision_sphere big = {{0, 0, 0}, 50, 1, 1, 1}, small = {{0, 0, 0}, 1, 1, 1, 1};
    int32_t a = create_statue(50, 0, 50, 0, nullptr, nullptr, nullptr); // 100 ft wide, at the centre
    int32_t none = create_statue(52, 0, 52, 0, nullptr, nullptr, nullptr); // no shape: never a candidate
    int32_t b = create_statue(10, 0, 10, 0, nullptr, nullptr, nullptr);
    statue_at(a)->shape = make_shape("big", &big, 1);
    statue_at(b)->shape = make_shape("small", &small, 1);
    build_statue_grid();
    EXPECT_EQ(statue_grid[0].count, 2);
    EXPECT_EQ(statue_grid[63].count, 1);

    // At the centre four cells are merged and the wide statue comes once.
    const growable_array* list = statue_candidates(50, 50);
    ASSERT_EQ(list->count, 1);
    EXPECT_EQ(array_items<int32_t>(list)[0], a);
    // Beyond the grid's edge the edge cell's statues are tested, ascending.
    list = statue_candidates(-30, -30);
    ASSERT_EQ(list->count, 2);
    EXPECT_EQ(array_items<int32_t>(list)[0], a);
    EXPECT_EQ(array_items<int32_t>(list)[1], b);
    (void)none;
}

TEST(Statues, DroppingTheScriptsKeepsEveryOtherInOrder)
{
    race_fixture fixture;
    sloped_ground ground;
    create_statue(50, 0, 50, 0, nullptr, nullptr, nullptr);
    fixture.track_file("statues", "[ 10 0 10 ] 0 null null null\n[20 0 20] 4\n null x.png\tnull\n");
    ASSERT_EQ(read_statues("t"), 1);
    EXPECT_EQ(statue_marks.file_end, 3);
    EXPECT_FLOAT_EQ(statue_art_at(2)->heading, 4);
    statue_art_at(create_statue(30, 0, 30, 0, nullptr, nullptr, nullptr))->scripted = 1;
    create_statue(40, 0, 40, 0, nullptr, nullptr, nullptr);
    statue_art_at(create_statue(45, 0, 45, 0, nullptr, nullptr, nullptr))->scripted = 1;
    drop_scripted_statues();
    ASSERT_EQ(statue_count(), 4);
    EXPECT_EQ(race.statue_count, 4);
    const float xs[] = {50, 10, 20, 40};
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(statue_at(i)->position[0], xs[i]) << i;
    EXPECT_EQ(statue_marks.file_end, 3);
}

// Names inside a track file are game names: an absolute path, a way out with
// "..", a plain path, a FIFO and the standard input device are all left out at once (the
// FIFO and the device would block an ordinary open), while a good name in
// the same file loads.
TEST(Statues, NamesLeadingOutsideOrToSpecialFilesAreLeftOut)
{
    race_fixture fixture;
    sloped_ground ground;
    const std::string shape = "1\n0 0 0 1 1 1 1\n";
    fixture.track_file("good.shp", shape);
    const std::string outside = fixture.folder + "/outside.shp";
    FILE* file = fopen(outside.c_str(), "wb");
    fwrite(shape.data(), 1, shape.size(), file);
    fclose(file);
    ASSERT_EQ(mkfifo((fixture.folder + "/Velmoor/t/pipe.shp").c_str(), 0600), 0);
    // A plain name would be a path of the working folder (here the fixture's).
    const char* names[] = { "@t/good.shp", outside.c_str(), "@t/../../outside.shp", "t/../../outside.shp",
                            "@t/pipe.shp", "/dev/stdin", "Velmoor/t/good.shp" };
    std::string text;
    for (const char* name : names)
        text += std::string("[ 10 0 10 ] 0 null null ") + name + "\n";
    fixture.track_file("statues", text);
    const std::filesystem::path working = std::filesystem::current_path();
    std::filesystem::current_path(fixture.folder);
    const int read = read_statues("t");
    std::filesystem::current_path(working);
    ASSERT_EQ(read, 1);
    ASSERT_EQ(statue_count(), 7);
    EXPECT_NE(statue_at(0)->shape, nullptr);
    for (int i = 1; i < 7; i++)
        EXPECT_EQ(statue_at(i)->shape, nullptr) << names[i];
    std::filesystem::remove_all(fixture.folder);
}

// A damaged track object file is read past: the records before the fault
// are kept, and the file is named once on standard error however many of
// its records are bad (the log keeps a line for each).
TEST(TrackObjects, ADamagedFileIsNamedOnceOnStandardError)
{
    race_fixture fixture;
    sloped_ground ground;
    clear_billboards();
    track_course.laps.gate_count = 40;
    struct damaged_case {
        const char* file;
        std::string text;
        int (*read)(const char* folder);
        int32_t (*kept)();
    };
    const std::string headers = "[1 0 2] [3 0 4] 6 0.5 2.5 @s1 @s2 @s3 @s4 @s5\n[5 0 6] 6 0.5 @f1 @f2 @f3 @f4\n";
    const damaged_case cases[] = {
        {"statues", "[ 10 0 10 ] 0 null null null\n[ nan 0 0 ] 0 null null null\n[ inf 0 0 ] 0 null null null\n[ 1 2",
         read_statues, [] { return statue_count(); }},
        {"statues", "[ 10 0 10 ] 0 null null null\n[ 20 0 20 ) 0 null null null\n[ 30 0 30 ] 0 null null null\n",
         read_statues, [] { return statue_count(); }},
        {"billboards", "[ 1 0 1 ] 5 1 @x.png\n[ nan 0 0 ] 5 1 @x.png\n[ 1 0 1 ] 5 oops @x.png\n", read_billboards,
         [] { return billboard_list.count; }},
        {"flaggers", headers + "[7 1 8] 6 0.5 5000 -7 3 -1 @p1 @p2\n[9 0 9] 6 0.5 1 2\n", read_flaggers,
         [] { return flagger_list.count; }},
        {"flaggers", "[1 0 2] [3 0 4] 6 0.5", read_flaggers, [] { return flagger_list.count; }},
        {"cameras", "addcamera nan 0 0\nfov nan\naddcamera 1 2 3\nautofovsize inf\n",
         [](const char* folder) {
             read_track_cameras(folder, nullptr);
             return 1;
         },
         [] { return track_cameras.count; }},
    };
    const int32_t kept[] = {1, 1, 1, 1, 0, 1};
    int n = 0;
    for (const damaged_case& c : cases) {
        // A folder of its own: a file is named once in a process.
        const std::string folder = "damaged" + std::to_string(n);
        std::filesystem::create_directories(fixture.folder + "/Velmoor/" + folder);
        FILE* file = fopen((fixture.folder + "/Velmoor/" + folder + "/" + c.file).c_str(), "wb");
        fwrite(c.text.data(), 1, c.text.size(), file);
        fclose(file);
        free_statues();
        free_flaggers();
        clear_billboards();
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.read(folder.c_str()), 1);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.kept(), kept[n]) << c.file << " " << n;
        const std::string named = folder + "/" + c.file + ": ";
        size_t lines = 0;
        for (size_t at = said.find(named); at != std::string::npos; at = said.find(named, at + 1)) lines++;
        EXPECT_EQ(lines, 1u) << said;
        // Read again: said in the log alone.
        testing::internal::CaptureStderr();
        free_statues();
        free_flaggers();
        clear_billboards();
        c.read(folder.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.file;
        n++;
    }
    free_flaggers();
    free_billboards();
    free_statues();
}

// Every statue naming a model that is missing or damaged goes without it;
// the file is named once on standard error, however many statues name it.
TEST(Statues, AMissingOrDamagedModelIsNamedOnce)
{
    race_fixture fixture;
    sloped_ground ground;
    fixture.track_file("damaged.wq", "WQ 1 this is no model\n");
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; i++) {
        create_statue(10, 0, 10, 0, "@t/missing_model.wq", nullptr, nullptr);
        create_statue(20, 0, 20, 0, "@t/damaged.wq", nullptr, nullptr);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(statue_art_at(0)->shown, nullptr);
    EXPECT_EQ(statue_art_at(1)->shown, nullptr);
    EXPECT_EQ(said, "Warning: missing model @t/missing_model.wq; the statue is not drawn\n"
                    "t/damaged.wq: damaged model, not used\n");
    free_statues();
}

TEST(Results, AFailedSaveKeepsTheOldResults)
{
    race_fixture fixture;
    const std::string path = fixture.folder + "/Velmoor/results.txt";
    std::filesystem::create_directories(fixture.folder + "/Velmoor");
    fixture.write("Velmoor/results.txt", "the last race's results\r\n");
    vfs_fail_writes_after(8);
    EXPECT_EQ(save_results(nullptr, 0), 0);
    vfs_fail_writes_after(-1);
    EXPECT_EQ(read_whole_file(path), "the last race's results\r\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_EQ(save_results(nullptr, 0), 1);
    EXPECT_NE(read_whole_file(path), "the last race's results\r\n");
}

TEST(Billboards, ColourPrefix)
{
    const struct {
        const char* word;
        int coloured;
        uint8_t rgb[3];
        const char* name;
    } cases[] = {
        {"#ff0000#crowd.png", 1, {255, 0, 0}, "crowd.png"},
        {"#0a0B0c#x", 1, {10, 11, 12}, "x"},
        {"#ff0000crowd.png", 0, {}, "#ff0000crowd.png"},
        {"#ff00g0#crowd.png", 0, {}, "#ff00g0#crowd.png"},
        {"#ff000#", 0, {}, "#ff000#"},
        {"crowd.png", 0, {}, "crowd.png"},
    };
    for (const auto& c : cases) {
        uint8_t rgb[3] = {255, 255, 255};
        const char* name = nullptr;
        EXPECT_EQ(parse_colour_prefix(c.word, rgb, &name), c.coloured) << c.word;
        EXPECT_STREQ(name, c.name) << c.word;
        if (c.coloured) {
            for (int k = 0; k < 3; k++) EXPECT_EQ(rgb[k], c.rgb[k]) << c.word;
        }
    }
}

TEST(Billboards, WriteAndReadBack)
{
    race_fixture fixture;
    sloped_ground ground;
    gl_context gl;
    ASSERT_NO_FATAL_FAILURE(gl.open());
    clear_billboards();
    register_texture("@t/sign.png", 9001, 0, nullptr);
    append_billboard({}); // before the script base: not written
    billboard_marks.script_base = 1;
    billboard white = {10, 0, 20, 4, 2, 1.5f, 0, 9001, {255, 255, 255, 255}};
    billboard red = {30, 0, 40, 5, 0.5f, 2, 0, 9001, {255, 0, 0, 128}};
    billboard unnamed = {1, 0, 1, 1, 0, 1, 0, 0, {255, 255, 255, 255}};
    append_billboard(white);
    append_billboard(red);
    append_billboard(unnamed);
    snprintf(track_folder, track_folder_bytes, "t");
    ASSERT_EQ(write_billboards(), 1);
    std::string text = read_whole_file(fixture.folder + "/Velmoor/t/billboards");
    EXPECT_EQ(text, "[10.000000 2.000000 20.000000] 4.000000 1.500000 @t/sign.png\n"
                    "[30.000000 0.500000 40.000000] 5.000000 2.000000 #ff0000#@t/sign.png\n");
    // A write that fails part way is reported and leaves the saved file.
    append_billboard(white);
    vfs_fail_writes_after(70);
    EXPECT_EQ(write_billboards(), 0);
    vfs_fail_writes_after(-1);
    EXPECT_EQ(read_whole_file(fixture.folder + "/Velmoor/t/billboards"), text);
    EXPECT_FALSE(std::filesystem::exists(fixture.folder + "/Velmoor/t/billboards.tmp"));
    billboard_list.count--;

    clear_billboards();
    ASSERT_EQ(read_billboards("t"), 1);
    ASSERT_EQ(billboard_list.count, 2);
    EXPECT_EQ(depth_sort_scratch.count, 4);
    const billboard* b = billboard_at(1);
    EXPECT_EQ(b->texture, 9001u);
    EXPECT_EQ(b->colour[0], 255);
    EXPECT_EQ(b->colour[1], 0);
    EXPECT_EQ(b->colour[3], 255);
    EXPECT_FLOAT_EQ(b->height_above_terrain, 0.5f);
    EXPECT_FLOAT_EQ(b->y, 0.5f + 15); // on the slope at x = 30
    EXPECT_FLOAT_EQ(b->aspect, 2);
    free_billboards();
    track_folder[0] = 0;
}

TEST(Flaggers, HeadersRowsAndGateClamps)
{
    race_fixture fixture;
    clear_billboards();
    track_course.laps.gate_count = 40;
    std::string headers = "[1 0 2] [3 0 4] 6 0.5 2.5 s1 s2 s3 s4 s5\n"
                          "[5 0 6] 6 0.5 f1 f2 f3 f4\n";
    fixture.track_file("flaggers", headers + "[7 1 8] 6 0.5 5000 -7 3 -1 p1 p2\n[9 0 9] 6 0.5 1 2\n");
    ASSERT_EQ(read_flaggers("t"), 1);
    EXPECT_EQ(start_flagger.billboard, 0);
    EXPECT_FLOAT_EQ(start_flagger.walk_duration, 2.5f);
    EXPECT_FLOAT_EQ(start_flagger.to[2], 4);
    EXPECT_EQ(finish_flagger.billboard, 1);
    // The unfinished last row is left out.
    ASSERT_EQ(flagger_list.count, 1);
    const flagger* f = array_items<flagger>(&flagger_list);
    EXPECT_EQ(f->billboard, 2);
    const int32_t gates[4] = {39, -1, 3, -1};
    for (int k = 0; k < 4; k++) EXPECT_EQ(f->gates[k], gates[k]) << k;
    EXPECT_FLOAT_EQ(billboard_at(2)->height_above_terrain, 1);

    // Only the headers: both header flaggers, no rows.
    free_flaggers();
    clear_billboards();
    fixture.track_file("flaggers", headers);
    ASSERT_EQ(read_flaggers("t"), 1);
    EXPECT_EQ(finish_flagger.billboard, 1);
    EXPECT_EQ(flagger_list.count, 0);
    // Ending inside the start header makes nothing.
    free_flaggers();
    clear_billboards();
    fixture.track_file("flaggers", "[1 0 2] [3 0 4] 6 0.5");
    ASSERT_EQ(read_flaggers("t"), 1);
    EXPECT_EQ(start_flagger.billboard, -1);
    EXPECT_EQ(billboard_list.count, 0);
    free_flaggers();
    free_billboards();
}

} // namespace

namespace {

// The stock track's files as the generator writes them read as the game
// reads them.
TEST(StockTrackObjects, LightingStatuesBillboardsAndFlaggersRead)
{
    race_fixture fixture;
    stock_data_root root;
    ASSERT_TRUE(root.written);
    gl_context gl;
    ASSERT_NO_FATAL_FAILURE(gl.open());
    const char* folder = stock_track::folder_name;

    read_lighting(folder);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(lighting.sun[k], stock_track::sun[k], 1e-5) << k;
    EXPECT_GT(track_sky.fog_density, 0);
    EXPECT_EQ(track_sky.flare_list.count, 1);

    read_timing_gates((std::string("@") + folder + "/timing_gates").c_str());
    ASSERT_TRUE(track_has_timing());
    const int32_t gate_statues = statue_count();
    ASSERT_EQ(read_statues(folder), 1);
    EXPECT_EQ(statue_count() - gate_statues, 4);
    EXPECT_FLOAT_EQ(statue_at(statue_count() - 1)->upright, 128);

    clear_billboards();
    ASSERT_EQ(read_flaggers(folder), 1);
    EXPECT_EQ(start_flagger.billboard, 0);
    EXPECT_EQ(finish_flagger.billboard, 1);
    ASSERT_EQ(flagger_list.count, 1);
    EXPECT_EQ(array_items<flagger>(&flagger_list)[0].gates[1], 2);
    ASSERT_EQ(read_billboards(folder), 1);
    EXPECT_EQ(billboard_list.count, 3 + 4);
    EXPECT_EQ(billboard_at(3)->colour[0], 0xd0);

    free_flaggers();
    free_billboards();
    free_lighting();
    reset_lighting();
}

} // namespace

namespace {

// A rider standing inside a statue's sphere touches it; one across the
// terrain does not, and a statue without a shape is never tested.
TEST(StatueCollision, TheRiderTouchesTheStatueBesideIt)
{
    free_statues();
    ground_world ground([](int32_t, int32_t) { return 0.0f; }, 5, 4); // 256 ft a side
    driving_harness harness(ground.t);
    rider_slot* slot = harness.add_rider("kx250f(2007)", 0, 128, 128, 0);
    const dReal* p = dBodyGetPosition(slot->bodies[BODY_FRAME]);
    const collision_sphere sphere = {{0, 0, 0}, 2, 1, 1, 1};
    int32_t near = create_statue((float)p[0] + 1, (float)p[1], (float)p[2], 0, nullptr, nullptr, nullptr);
    int32_t far = create_statue(20, (float)p[1], 20, 0, nullptr, nullptr, nullptr);
    // The statues own copies of a master, as loaded shapes are.
    shape_set* master = make_shape("ball", &sphere, 1);
    statue_at(near)->shape = copy_shape(master);
    statue_at(far)->shape = copy_shape(master);
    build_statue_grid();
    race.current_tic = 77;
    collide_rider_statues(slot);
    EXPECT_EQ(statue_at(near)->contact_tic, 77);
    EXPECT_EQ(statue_at(far)->contact_tic, 0);
    dJointGroupEmpty(race.contact_group);
    free_statues();
    checked_free(master);
    race.current_tic = 0;
}

} // namespace

namespace {

// A list that cannot grow gives -1 and leaves both lists as they were.
TEST(TrackObjects, CreationReportsAListThatCannotGrow)
{
    race_fixture fixture;
    create_statue(1, 0, 1, 0, nullptr, nullptr, nullptr);
    const int32_t real = statue_list.capacity;
    // Doubling this many would pass the storage limit, so the append fails
    // before it touches the (small) storage.
    statue_list.count = statue_list.capacity = 20000000;
    EXPECT_EQ(create_statue(2, 0, 2, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(statue_art_list.count, 1);
    statue_list.count = 1;
    statue_list.capacity = real;

    clear_billboards();
    append_billboard({});
    const int32_t real_billboards = billboard_list.capacity;
    billboard_list.count = billboard_list.capacity = 40000000;
    EXPECT_EQ(create_billboard(1, 0, 1, 1, 1, nullptr), -1);
    EXPECT_EQ(depth_sort_scratch.count, 2);
    billboard_list.count = 1;
    billboard_list.capacity = real_billboards;
    EXPECT_EQ(create_billboard(1, 0, 1, 1, 1, nullptr), 1);
    free_billboards();
}

} // namespace

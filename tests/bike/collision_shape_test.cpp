/*
 * Checks sphere-set collision shapes from text file to placed copy. Loading parses a file, keeps a
 * master in a cache shared by the process and keyed by name, and hands the caller a separate copy
 * to release with checked_free. Placing writes world centres into such a copy from its master, and
 * the reach is then measured from a given point. The loading tests share a fixture that writes
 * files and empties the cache; the placing tests build their master in memory and free it
 * themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <string>

#include "bike/collision_shape.h"
#include "core/alloc.h"
#include "tests/support/subprocess.h"

namespace {

class ShapeFiles : public ::testing::Test {
protected:
    std::string folder = make_temp_folder();

    // Creates or overwrites a file under the folder and returns its full path, which the tests
    // also use as the shape's name. A subfolder in the name must already exist.
    std::string write(const char* name, const char* text)
    {
        std::string path = folder + "/" + name;
        FILE* file = fopen(path.c_str(), "wb");
        fputs(text, file);
        fclose(file);
        return path;
    }

    // The cache outlives a test, so it is emptied here; otherwise the exact cache counts would
    // include shapes from earlier tests.
    void TearDown() override { free_shapes(); }
};

// A sphere takes seven numbers in the text: centre x, y, z, then radius, friction, spring and
// damping.
struct parse_case {
    const char* text;
    int count; // -1: unreadable
};

TEST_F(ShapeFiles, ParseTable)
{
    const parse_case cases[] = {
        {"0", 0},
        {"1\n0 1 2\n0.5 0.8 20000 2000\n", 1},
        {"2 0 0 0 1 1 1 1  3 4 0 1 1 1 1", 2}, // white space is free
        {"2\n0 0 0\n1 1 1 1\n", -1}, // a sphere missing
        {"1\n0 0 0\n1 1 1\n", -1}, // a short sphere line
        {"1\n0 0\n", -1},
        {"", -1}, // no count
        {"x 1 2", -1},
        {"-1\n", -1}, // negative count
        {"2000000000\n0 0 0 1 1 1 1\n", -1}, // absurd count: unreadable, not out of memory
    };
    int k = 0;
    for (const parse_case& c : cases) {
        // Every case gets its own file name, because a name that has loaded once is answered from
        // the cache and the new text would not be parsed.
        std::string path = write(("case" + std::to_string(k++) + ".shp").c_str(), c.text);
        shape_set* shape = load_shape(path.c_str());
        if (c.count < 0) {
            EXPECT_EQ(shape, nullptr) << c.text;
        } else {
            // An assertion that stops the test, since the lines below dereference the pointer.
            ASSERT_NE(shape, nullptr) << c.text;
            EXPECT_EQ(shape->count, c.count);
            EXPECT_STREQ(shape_name(shape), path.c_str());
            checked_free(shape);
        }
    }
    // Unreadable files leave nothing in the cache.
    EXPECT_EQ(cached_shape_count(), 3);
}

TEST_F(ShapeFiles, SpheresAndBoundingRadius)
{
    std::string path = write("two.shp", "2\n0 1 2\n0.5 0.8 20000 2000\n3 4 0\n1 0.25 100 10\n");
    shape_set* shape = load_shape(path.c_str());
    ASSERT_NE(shape, nullptr);
    const collision_sphere& s = shape->spheres[0];
    EXPECT_FLOAT_EQ(s.centre[1], 1);
    EXPECT_FLOAT_EQ(s.centre[2], 2);
    EXPECT_FLOAT_EQ(s.radius, 0.5f);
    EXPECT_FLOAT_EQ(s.friction, 0.8f);
    EXPECT_FLOAT_EQ(s.spring, 20000);
    EXPECT_FLOAT_EQ(s.damping, 2000);
    // Sphere 0 reaches only sqrt(5) + 0.5, about 2.74, so sphere 1 decides.
    EXPECT_FLOAT_EQ(shape_radius(shape), 6); // |(3, 4, 0)| + 1
    float centre[3], radius;
    EXPECT_EQ(shape_sphere(shape, 1, centre, &radius), 1);
    EXPECT_FLOAT_EQ(centre[0], 3);
    EXPECT_FLOAT_EQ(radius, 1);
    // Valid indices run from 0 to count - 1; anything else returns 0.
    EXPECT_EQ(shape_sphere(shape, 2, centre, &radius), 0);
    EXPECT_EQ(shape_sphere(shape, -1, centre, &radius), 0);
    checked_free(shape);
}

TEST_F(ShapeFiles, EmptyShapeHasNoReach)
{
    shape_set* shape = load_shape(write("empty.shp", "0\n").c_str());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape_radius(shape), 0);
    float centre[3], radius;
    EXPECT_EQ(shape_sphere(shape, 0, centre, &radius), 0);
    checked_free(shape);
}

TEST_F(ShapeFiles, OneReadPerName)
{
    std::string path = write("once.shp", "1 0 0 0 1 1 1 1");
    shape_set* first = load_shape(path.c_str());
    // Whatever changes on disk, the name is never read again.
    write("once.shp", "1 9 9 9 2 1 1 1");
    shape_set* second = load_shape(path.c_str());
    remove(path.c_str());
    shape_set* third = load_shape(path.c_str());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    // One master behind all three, yet the set, the sphere array and the name are separate
    // allocations, so a caller can move or free its copy alone.
    EXPECT_EQ(first->master, second->master);
    EXPECT_EQ(first->master, third->master);
    EXPECT_NE(first, second);
    EXPECT_NE(first->spheres, second->spheres);
    EXPECT_NE(first->name, second->name);
    // The first text gave radius 1 and the overwritten one 2, so 1 shows that the cache answered.
    EXPECT_FLOAT_EQ(third->spheres[0].radius, 1);
    EXPECT_EQ(cached_shape_count(), 1);
    for (shape_set* s : {first, second, third}) checked_free(s);
}

TEST_F(ShapeFiles, MissingFileIsNotCached)
{
    std::string path = folder + "/late.shp";
    // A failed load must not be remembered, or the file written next would never be found.
    EXPECT_EQ(load_shape(path.c_str()), nullptr);
    write("late.shp", "1 0 0 0 1 1 1 1");
    shape_set* shape = load_shape(path.c_str());
    EXPECT_NE(shape, nullptr);
    checked_free(shape);
}

TEST_F(ShapeFiles, FreeShapesEmptiesTheCache)
{
    checked_free(load_shape(write("a.shp", "0").c_str()));
    free_shapes();
    EXPECT_EQ(cached_shape_count(), 0);
    // Same name with different text: a count of 1 instead of 0 proves that the file was read
    // again.
    shape_set* again = load_shape(write("a.shp", "1 0 0 0 1 1 1 1").c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->count, 1);
    checked_free(again);
}

TEST_F(ShapeFiles, AtNamesComeFromTheGameData)
{
    // The roots are decided once per process: look them up in a child.
    std::string data = folder + "/data", home = folder + "/home";
    mkdir(data.c_str(), 0755);
    mkdir(home.c_str(), 0755);
    write("data/stock.shp", "1 0 0 0 0.75 1 1 1");
    auto result = run_in_subprocess([&] {
        setenv("QZ_HOME", data.c_str(), 1);
        // Points at an empty folder, so the shape can only come from the data folder.
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        shape_set* shape = load_shape("@stock.shp");
        if (!shape) return 1;
        int ok = shape->count == 1 && shape->spheres[0].radius == 0.75f && !strcmp(shape_name(shape), "@stock.shp");
        checked_free(shape);
        // The exit code tells the parent what failed: 1 for no shape, 2 for wrong contents or
        // name.
        return ok ? 0 : 2;
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

TEST(PlaceShape, RotatesMasterCentresAndMoves)
{
    collision_sphere spheres[2] = {{{1, 0, 0}, 0.5f, 1, 1, 1}, {{0, 2, 0}, 0.25f, 1, 1, 1}};
    shape_set* master = make_shape("m", spheres, 2);
    shape_set* copy = copy_shape(master);
    // A quarter turn about Y: x goes to -z.
    const float rotation[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    const float position[3] = {10, 20, 30};
    place_shape(copy, position, rotation);
    place_shape(copy, position, rotation); // from the master, not compounded
    EXPECT_FLOAT_EQ(copy->spheres[0].centre[0], 10);
    EXPECT_FLOAT_EQ(copy->spheres[0].centre[1], 20);
    // The matrix is stored by rows: (1, 0, 0) turns to (0, 0, -1), giving 30 - 1. Read by columns
    // it would give 31.
    EXPECT_FLOAT_EQ(copy->spheres[0].centre[2], 29);
    EXPECT_FLOAT_EQ(copy->spheres[1].centre[1], 22);
    EXPECT_FLOAT_EQ(copy->spheres[1].radius, 0.25f);
    EXPECT_FLOAT_EQ(master->spheres[0].centre[0], 1);
    checked_free(copy);
    checked_free(master);
}

// Placing again at the pose already held is skipped; any other pose, even
// the one held before last, places anew, and the reach follows it.
TEST(PlaceShape, KeptPoseOnlyWhileThePoseIsTheSame)
{
    collision_sphere spheres[2] = {{{1, 0, 0}, 0.5f, 1, 1, 1}, {{0, 2, 0}, 0.25f, 1, 1, 1}};
    shape_set* master = make_shape("m", spheres, 2);
    shape_set* copy = copy_shape(master);
    const float turn[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0}, still[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float here[3] = {10, 20, 30}, there[3] = {-4, 1, 2};
    place_shape(copy, here, turn);
    // The larger of 1 + 0.5 and 2 + 0.25, centre distance plus radius.
    EXPECT_FLOAT_EQ(placed_shape_reach(copy, here), 2.25f);
    place_shape(copy, here, still);
    // Only the rotation changed, so comparing positions alone would wrongly keep z at 29.
    EXPECT_FLOAT_EQ(copy->spheres[0].centre[0], 11);
    EXPECT_FLOAT_EQ(copy->spheres[0].centre[2], 30);
    place_shape(copy, there, still);
    EXPECT_FLOAT_EQ(copy->spheres[1].centre[1], 3);
    // Measured from elsewhere, the reach is measured afresh.
    EXPECT_FLOAT_EQ(placed_shape_reach(copy, here), std::sqrt(13.0f * 13 + 19 * 19 + 28 * 28) + 0.5f);
    // Back at the placing point the answer is 2.25 again, so a reach measured from another point
    // must not be reused.
    EXPECT_FLOAT_EQ(placed_shape_reach(copy, there), 2.25f);
    place_shape(copy, here, turn);
    EXPECT_FLOAT_EQ(copy->spheres[0].centre[2], 29);
    EXPECT_FLOAT_EQ(copy->spheres[1].centre[1], 22);
    // A negative radius may touch anything.
    copy->spheres[1].radius = -1;
    // The radius was changed directly, without a new placing, so the stored reach has to be
    // dropped by hand.
    copy->reach_known = 0;
    EXPECT_EQ(placed_shape_reach(copy, here), INFINITY);
    checked_free(copy);
    checked_free(master);
}

} // namespace

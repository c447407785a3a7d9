// The robot lines through the track load: the skill's file is read at a
// reset with every last-picked tic reset, and with learning on the next reset
// writes the library back, only into a listed track folder and only through a
// complete temporary file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "race/line_library.h"
#include "race/lines_file.h"
#include "tests/race/track_home.h"

namespace {

// The small track's course: three timed gates a lap, six segments.
std::string small_lines(int32_t successes)
{
    return "ct03 6\n1\n3 100 200 " + std::to_string(successes) +
           " 90 180 500 1000 1\n[10 4 10] 20 0\n[15 4 10] 21 0\n[20 4 10] 22 0\n0\n0\n2\n"
           "2 1 2 0 1000000 1000000 0 0 0\n[30 4 10] 5 0\n[31 4 11] 5 0\n"
           "2 1 2 0 1000000 1000000 0 0 0\n[40 4 10] 5 0\n[41 4 11] 5 0\n0\n0\n";
}

struct learning {
    explicit learning(int32_t on) { robot_lines_learning = on; }
    ~learning() { robot_lines_learning = 0; }
};

TEST(RobotLinesAtLoad, TheSkillsFileIsReadAndWrittenBackOnlyWhenLearning)
{
    track_home home;
    home.small_track("tracks/a");
    const std::string file = "tracks/a/lines_novice";
    home.write(file, small_lines(5));
    ASSERT_GT(home.scan(), 0);
    ASSERT_TRUE(track_home::choose("tracks/a"));
    track_home::reset();
    ASSERT_TRUE(line_library_ready());
    ASSERT_EQ(line_segment_count(), 6);
    EXPECT_EQ(library_line(0, 0)->count, 3);
    EXPECT_EQ(library_line(0, 0)->successes, 5);
    EXPECT_EQ(library_line(3, 1)->count, 2);
    EXPECT_EQ(library_line(0, 0)->last_picked, -1000000);
    EXPECT_EQ(library_line(5, 44)->last_picked, -1000000);

    // Without learning nothing is written.
    library_line(0, 0)->successes = 9;
    library_line(3, 0)->last_picked = 77;
    track_home::reset();
    EXPECT_EQ(home.read(file), small_lines(5));
    EXPECT_EQ(library_line(0, 0)->successes, 5);
    EXPECT_EQ(library_line(3, 0)->last_picked, -1000000);

    learning on(1);
    library_line(0, 0)->successes = 9;
    track_home::reset();
    const std::string written = home.read(file);
    EXPECT_NE(written.find("3 100 200 9 90 180 500 1000 1\n"), std::string::npos) << written;
    EXPECT_EQ(library_line(0, 0)->successes, 9);
    EXPECT_FALSE(std::filesystem::exists(home.root + file + ".tmp"));

    // A temporary file that cannot be made keeps the old lines.
    std::filesystem::create_directories(home.root + file + ".tmp");
    library_line(0, 0)->successes = 11;
    track_home::reset();
    EXPECT_EQ(home.read(file), written);
    std::filesystem::remove(home.root + file + ".tmp");

    // A folder the track list does not hold (a server's or a demo's) is
    // never written to.
    snprintf(track_folder, sizeof track_folder, "%s", "tracks/elsewhere");
    write_robot_lines(0);
    EXPECT_FALSE(std::filesystem::exists(home.root + "tracks/elsewhere"));
    snprintf(track_folder, sizeof track_folder, "%s", "tracks/a");
}

} // namespace

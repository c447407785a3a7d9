// The installed program: `cmake --install` puts the program in bin/ and its
// game data, and nothing of the build beside it, in share/velmoor/ under a
// prefix of its own; started from another working folder with no QZ_HOME,
// the installed program finds that data and races on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/frontend/build_artefacts.h"
#include "tests/frontend/program_run.h"
#include "tests/support/subprocess.h"

namespace {

namespace fs = std::filesystem;

// Every file under `folder`, by its path inside it.
std::set<std::string> files_under(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code e;
    for (fs::recursive_directory_iterator it(folder, e), end; !e && it != end; it.increment(e))
        if (it->is_regular_file())
            names.insert(fs::relative(it->path(), folder).string());
    return names;
}

TEST(Install, TheInstalledProgramFindsItsDataFromAnyFolder)
{
    const std::string prefix = make_temp_folder() + "/games", elsewhere = make_temp_folder();
    const subprocess_result install = run_in_subprocess([&] {
        execl(VELMOOR_CMAKE_COMMAND, VELMOOR_CMAKE_COMMAND, "--install", VELMOOR_BUILD_FOLDER, "--prefix",
              prefix.c_str(), (char*)nullptr);
        return 127;
    });
    ASSERT_EQ(install.exit_code, 0) << install.output;

    // The program alone in bin/, the game data alone in share/velmoor/.
    EXPECT_EQ(files_under(prefix + "/bin"), std::set<std::string>{ "velmoor" });
    std::set<std::string> top;
    for (const fs::directory_entry& entry : fs::directory_iterator(prefix))
        top.insert(entry.path().filename().string());
    EXPECT_EQ(top, (std::set<std::string>{ "bin", "share" }));
    const std::set<std::string> data = files_under(prefix + "/share/velmoor");
    for (const char* needed : { "zzzz.saf", "scramble.key", "font.png", "numbers.png", "about.txt",
                                "tracks/stock/lines_expert", "tracks/field/lines_novice" })
        EXPECT_EQ(data.count(needed), 1u) << needed;
    for (const std::string& name : data)
        EXPECT_FALSE(is_build_artefact(name)) << name;
    EXPECT_EQ(data, files_under(stock_game_data_folder()));

    // Run from an unrelated folder, on the installed data only.
    program_run run;
    run.program = prefix + "/bin/velmoor";
    run.working_folder = elsewhere;
    const int w = 160, h = 120;
    const size_t frame_bytes = std::string("P6\n160 120\n255\n").size() + (size_t)w * h * 3;
    run.start({ "--record-video", "--nosound", "--width", std::to_string(w), "--height", std::to_string(h),
                "--track", "tracks/stock" });
    ASSERT_TRUE(run.wait_for([&] { return run.out().size() >= 2 * frame_bytes; })) << run.log() << run.err();
    EXPECT_EQ(run.finish(), 0) << run.err();
    EXPECT_NE(run.log().find("Stock collision shapes: yes"), std::string::npos) << run.log();
    // Nothing was written beside the installed program or into its data.
    EXPECT_EQ(files_under(prefix + "/share/velmoor"), data);
    EXPECT_EQ(files_under(elsewhere), std::set<std::string>{});
}

} // namespace

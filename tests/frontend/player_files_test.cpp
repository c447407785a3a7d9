// The player's files: a failed write keeps the old file, a line too long
// for the reader is skipped whole, and writers keep within the reader's line.
#include "core/array.h"
#include "core/vfs_save.h"
#include "frontend/bindings.h"
#include "frontend/camera_keyframes.h"
#include "frontend/config_file.h"
#include "frontend/menu_items.h"
#include "frontend/rider_setup.h"
#include "frontend/screenshot.h"
#include "frontend/settings.h"
#include "frontend/settings_files.h"
#include "settings_fixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

namespace {

int save_keyframes()
{
    if (!camera_keyframes.items)
        array_init(&camera_keyframes, (int32_t)sizeof(camera_keyframe), 16);
    camera_keyframe key = { { 1, 2, 3 }, { 1, 0, 0, 0 }, 60, 5 };
    array_append(&camera_keyframes, &key);
    return write_camera_keyframes("mine");
}

struct writer_case {
    const char* file;  // under the home folder
    std::function<int()> write;
};

const writer_case writers[] = {
    { "config", [] { return write_config(); } },
    { "setups/mine", [] { return write_setup_file("mine"); } },
    { "keycam/mine", save_keyframes },
};

TEST(PlayerFiles, AFailedWriteKeepsTheOldFileAndAGoodOneReplacesIt)
{
    for (const writer_case& c : writers) {
        for (int64_t budget : { int64_t(0), int64_t(10), int64_t(-1) }) {
            std::string home = make_temp_folder();
            std::filesystem::create_directories(home + "/Velmoor/setups");
            std::filesystem::create_directories(home + "/Velmoor/keycam");
            const std::string path = home + "/Velmoor/" + c.file;
            const std::string old_bytes = "old bytes of the player's file\n";
            write_text_file(path, old_bytes);
            auto r = run_in_subprocess([&] {
                use_home_folder(home);
                vfs_fail_writes_after(budget);
                int saved = c.write();
                vfs_fail_writes_after(-1);
                return saved;
            });
            const bool fails = budget >= 0;
            EXPECT_EQ(r.exit_code, fails ? 0 : 1) << c.file << " " << budget;
            std::string now = read_whole_file(path);
            if (fails)
                EXPECT_EQ(now, old_bytes) << c.file << " " << budget;
            else
                EXPECT_TRUE(now != old_bytes && !now.empty()) << c.file;
            EXPECT_FALSE(std::filesystem::exists(path + ".tmp")) << c.file;
            std::filesystem::remove_all(home);
        }
    }
}

// A screenshot that cannot be written whole leaves no partial picture and
// keeps one of the same name that was there.
TEST(PlayerFiles, AFailedScreenshotLeavesNoPartialFile)
{
    std::string home = make_temp_folder();
    std::filesystem::create_directories(home + "/Velmoor");
    write_text_file(home + "/Velmoor/screenshot002.png", "older picture");
    auto r = run_in_subprocess([&] {
        use_home_folder(home);
        std::vector<uint8_t> pixels(64 * 48 * 3);
        for (size_t i = 0; i < pixels.size(); i++)
            pixels[i] = (uint8_t)(i * 7919 % 251); // noise, so the picture does not pack small
        vfs_fail_writes_after(200);
        int first = save_screenshot_file("@screenshot001.png", "screenshot001.png", pixels.data(), 64, 48);
        int second = save_screenshot_file("@screenshot002.png", "screenshot002.png", pixels.data(), 64, 48);
        vfs_fail_writes_after(-1);
        return first + second;
    });
    EXPECT_EQ(r.exit_code, 0);
    for (const char* name : { "screenshot001.png", "screenshot001.png.tmp", "screenshot002.png.tmp" })
        EXPECT_FALSE(std::filesystem::exists(home + "/Velmoor/" + name)) << name;
    EXPECT_EQ(read_whole_file(home + "/Velmoor/screenshot002.png"), "older picture");
    std::filesystem::remove_all(home);
}

// A value longer than the line buffer, followed on the same line by text
// that looks like a key right where the buffer ends: the whole line is
// skipped, nothing of it is read as a setting, and the next line still is.
TEST(PlayerFiles, ALongLineIsSkippedWholeNotSplit)
{
    std::string home = make_temp_folder();
    const std::string text = "xres=640\nserver_name=" + std::string(settings_line_bytes - 13, 'a') + "xres=77\nyres=480\n" +
                             "server_name=" + std::string(3000, 'b') + "\r\nfov=71\n";
    auto r = run_in_subprocess([&] {
        std::filesystem::create_directories(home + "/Velmoor");
        write_text_file(home + "/Velmoor/config", text);
        use_home_folder(home);
        screen_xres = 1;
        screen_yres = 1;
        fov_slider.value = 1;
        if (!read_config())
            return 1;
        printf("%d %d %g\n", screen_xres, screen_yres, fov_slider.value);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.output.find("640 480 71\n"), std::string::npos) << r.output;
    std::filesystem::remove_all(home);
}

// A binding read from a full-length line, with numbers that "%f" prints
// wide, and a key binding that gains its "(k)": written back, every line
// still fits the reader, and what is read back writes the same file again.
TEST(PlayerFiles, WrittenLinesFitTheReader)
{
    std::string folder = make_temp_folder();
    auto r = run_in_subprocess([&] {
        std::string value = "(1e38,-1e38)" + std::string(settings_line_bytes, 'n');
        value.resize(settings_line_bytes - 2 - strlen("throttle="));
        read_binding(&control_bindings[binding_throttle], value.c_str());
        read_binding(&control_bindings[binding_chat], std::string(settings_line_bytes - 10, 'k').c_str());
        if (!write_config_file(folder + "/first"))
            return 1;
        control_bindings[binding_throttle] = control_binding{};
        control_bindings[binding_chat] = control_binding{};
        if (!read_config_file(folder + "/first") || !write_config_file(folder + "/second"))
            return 2;
        const control_binding& b = control_bindings[binding_throttle];
        printf("%g %g %d\n", b.axis_low, b.axis_high, b.axis_name != nullptr);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("1e+38 -1e+38 1\n"), std::string::npos) << r.output;
    const std::string first = read_whole_file(folder + "/first");
    EXPECT_EQ(read_whole_file(folder + "/second"), first);
    std::istringstream lines(first);
    std::string line;
    while (std::getline(lines, line))
        EXPECT_LT(line.size() + 1, (size_t)settings_line_bytes) << line.substr(0, 40);
    std::filesystem::remove_all(folder);
}

} // namespace

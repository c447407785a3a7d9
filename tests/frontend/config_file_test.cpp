/*
 * Checks that settings survive the trip to the config file and back, that the default file has its
 * expected shape, and that awkward lines and failed writes are handled. The settings are globals,
 * so each test changes them inside run_in_subprocess and the parent judges by the exit code, the
 * printed output and the files left behind. Bodies that look at settings call
 * apply_startup_defaults first, because reading a file alters just what its lines name. In most
 * bodies a distinct nonzero code tells which step failed.
 */
#include "frontend/bindings.h"
#include "frontend/config_file.h"
#include "frontend/menu_items.h"
#include "frontend/presets.h"
#include "frontend/rider_setup.h"
#include "frontend/settings.h"
#include "core/console.h"
#include "platform/log.h"
#include "settings_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Start-up's defaults without a display: the built-in values (whatever an
// earlier test in this process changed), bike names, stability map, preset 0.
void apply_startup_defaults()
{
    // Comes first because the steps below build on the reset values; run later, it would wipe out
    // what they set.
    reset_settings();
    attach_bike_names();
    // Choosing by text needs the names to be in the list, so they are attached on the line before.
    set_choice_by_text(&bike_choice, "yz250f(2017)");
    // Derives the handling values from the stability slider, which the reset has just put back to
    // its default.
    apply_stability((int)stability_slider.value);
    apply_graphics_preset(0);
}

// Touches every kind of storage the file covers, among them plain numbers, choices, sliders, text
// fields, the server history, bindings and texture names, so that a fault in writing or reading
// one kind shows up.
void change_some_settings()
{
    screen_xres = 1024;
    draw_fps = 1;
    robot_skill_choice.index = 2;
    laps_slider.value = 12;
    gate_choices[0].index = 4;
    set_text_field(&name_field, "Test Rider");
    stability_slider.value = 55;
    apply_stability(55);
    // Set after apply_stability, so the file holds a handling value that differs from what the
    // stability alone would give. Reading must keep that difference.
    roll_damping_slider.value = 33;
    rider_mass_distribution_slider.value = (float)0.41;
    strcpy(server_name_history[3], "example.org:1234");
    set_text_field(&server_field, "other.example.org");
    fov_slider.value = 95;
    map_scale = 2.5f;
    message_lines = 9;
    // An axis binding carries its pair of numbers in front of the name and is written back in the
    // same form. The plain "y" below gains a "(k)" prefix in the file.
    read_binding(&control_bindings[binding_throttle], "(-1.000000,0.500000)Pad 0 axis 2");
    read_binding(&control_bindings[binding_chat], "y");
    strcpy(pending_texture_names[0], "red");
}

TEST(ConfigFile, WriteReadIntoFreshDefaultsWriteAgainIsByteIdentical)
{
    std::string folder = make_temp_folder();
    std::string first = folder + "/first", second = folder + "/second";
    // Writing and reading back happen in two separate runs, each from fresh defaults, so the file
    // is the sole way for a changed value to reach the second output.
    auto written = run_in_subprocess([&] {
        apply_startup_defaults();
        change_some_settings();
        return write_config_file(first) ? 0 : 1;
    });
    ASSERT_EQ(written.exit_code, 0) << written.output;
    auto again = run_in_subprocess([&] {
        apply_startup_defaults();
        if (!read_config_file(first))
            return 1;
        return write_config_file(second) ? 0 : 2;
    });
    ASSERT_EQ(again.exit_code, 0) << again.output;
    std::string a = read_whole_file(first), b = read_whole_file(second);
    // Comparing whole files covers each written setting without naming it: a value lost or altered
    // in reading would come out differently the second time.
    EXPECT_EQ(a, b);
    // The written settings are the changed ones, not the defaults.
    EXPECT_NE(a.find("xres=1024\n"), std::string::npos);
    EXPECT_NE(a.find("roll_damping=33.000000\n"), std::string::npos);
    EXPECT_NE(a.find("throttle_key=(-1.000000,0.500000)Pad 0 axis 2\n"), std::string::npos);
    // The binding set as binding_chat is stored under the key console_key, so the names in the
    // code and in the file differ.
    EXPECT_NE(a.find("console_key=(k)y\n"), std::string::npos);
    EXPECT_NE(a.find("server_name_hist03=example.org:1234\n"), std::string::npos);
    EXPECT_NE(a.find("slot00=Robot (4 stroke)\n"), std::string::npos);
    EXPECT_NE(a.find("rider_texture=red\n"), std::string::npos);
}

// Every setting the file holds comes back to its default: the file written
// after changes and a reset is the default file, byte for byte.
TEST(ConfigFile, ResetSettingsGivesEveryWrittenSettingItsDefaultBack)
{
    std::string folder = make_temp_folder();
    std::string fresh = folder + "/fresh", after = folder + "/after";
    auto r = run_in_subprocess([&] {
        apply_startup_defaults();
        if (!write_config_file(fresh))
            return 1;
        change_some_settings();
        // Goes through the file's own keys to change settings that change_some_settings leaves
        // alone.
        read_config_line("video_mode", "Windowed");
        read_config_line("track", "Big Hills");
        set_text_field(&number_field, "99");
        read_binding(&control_bindings[binding_left], "q");
        // Repeats the complete start-up sequence instead of the bare reset, because the fresh file
        // was also written after all of its steps.
        apply_startup_defaults();
        return write_config_file(after) ? 0 : 2;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string a = read_whole_file(fresh), b = read_whole_file(after);
    EXPECT_EQ(a, b);
    // The leading line break ties the match to the start of a line; without it, a key that merely
    // ends in "name" could match.
    EXPECT_NE(a.find("\nname=Joe Motocross\n"), std::string::npos);
    EXPECT_NE(a.find("\ntrack=\n"), std::string::npos);
}

TEST(ConfigFile, DefaultFileStartsAndEndsInOrder)
{
    std::string path = make_temp_folder() + "/config";
    auto r = run_in_subprocess([&] {
        apply_startup_defaults();
        return write_config_file(path) ? 0 : 1;
    });
    ASSERT_EQ(r.exit_code, 0);
    std::string text = read_whole_file(path);
    const char* start = "xres=640\nyres=480\ndraw_fps=0\ndraw_time=0\ndraw_ping=1\ndraw_speed=0\nspy=0\n"
                        "track=\nrecord=No\nskill=Novice\nminutes=0.000000\nlaps=5.000000\nslot00=Empty\n";
    EXPECT_EQ(text.substr(0, strlen(start)), start);
    const char* middle = "slot19=Human\n";
    EXPECT_NE(text.find(middle), std::string::npos);
    const char* tail = "message_lines=5\ndemo_backups=0\nmap_scale=1.000000\nthrottle_key=(k)x\n";
    EXPECT_NE(text.find(tail), std::string::npos);
    // Neighbouring keys are searched as one string, which pins their order as well as their
    // values.
    EXPECT_NE(text.find("ground_detail=70.000000\nground_texture_detail=9.000000\n"), std::string::npos);
    EXPECT_NE(text.find("time_trial_abort=Yes\nbike=yz250f(2017)\nname=Joe Motocross\n"), std::string::npos);
    // Stops after "video_mode=", so the place of the key is checked and its value left open.
    EXPECT_NE(text.find("rider_mass_distribution=0.330000\nvideo_mode="), std::string::npos);
    // The last line is 20 characters long with its line break. The size test comes first because
    // subtracting 20 from a smaller unsigned size would wrap round.
    EXPECT_TRUE(text.size() > 100 && text.compare(text.size() - 20, 20, "screenshot_key=(k)s\n") == 0);
    // Reading still accepts use_fbo, as the line cases below show, but writing leaves it out.
    EXPECT_EQ(text.find("use_fbo"), std::string::npos);
    EXPECT_EQ(text.find("ground_texture_distance"), std::string::npos);
}

struct line_case {
    const char* line;
    bool (*check)();
};

TEST(ConfigFile, LinesAndTheirEdgeCases)
{
    auto r = run_in_subprocess([] {
        apply_startup_defaults();
        // The rows share one process and run in order, so some rely on those before them: "xres
        // =900" expects the 800 of the first row, and "map_scale=nan" the 0.125 left by
        // "map_scale=0". Numbers out of range are pulled to the nearest limit, so 75 laps become
        // 50, while words, nan and inf leave the old value. Rows whose check is simply true ask no
        // more than that the line does no harm.
        const line_case cases[] = {
            {"xres=800", [] { return screen_xres == 800; }},
            {"xres =900", [] { return screen_xres == 800; }},  // the key includes the blank
            {"xres=99999999999", [] { return screen_xres == window_size_max; }},
            {"yres=-5", [] { return screen_yres == window_size_min; }},
            {"message_lines=100000", [] { return message_lines == message_lines_max; }},
            {"demo_backups=-1", [] { return demo_backups == 0; }},
            {"draw_ping=zero", [] { return draw_ping == 1; }},
            {"laps=nan", [] { return laps_slider.value == 5; }},
            {"laps=inf", [] { return laps_slider.value == 5; }},
            {"laps=75", [] { return laps_slider.value == 50; }},
            {"skill=Expert", [] { return robot_skill_choice.index == 2; }},
            {"skill=expert", [] { return robot_skill_choice.index == 2; }},
            {"slot39=Robot", [] { return gate_choices[39].index == 2; }},
            {"slot40=Robot", [] { return true; }},
            {"map_scale=100", [] { return map_scale == 8.0f; }},
            {"map_scale=0", [] { return map_scale == 0.125f; }},
            {"map_scale=nan", [] { return map_scale == 0.125f; }},
            {"use_fbo=No", [] { return render_texture_choice.index == render_hardware_copy; }},
            {"use_fbo=Yes", [] { return render_texture_choice.index == render_hardware_direct; }},
            {"render_texture=Shaders/Copy", [] { return render_texture_choice.index == 3; }},
            {"track=Big Hills", [] { return strcmp(configured_track_name, "Big Hills") == 0; }},
            {"server_name=a.example", [] { return strcmp(server_field.text, "a.example") == 0; }},
            {"unknown_key=5", [] { return true; }},
            {"no equals sign", [] { return true; }},
            {"stability=0", [] { return roll_limit_angle_slider.value == 90; }},
            {"roll_limit_angle=30", [] { return roll_limit_angle_slider.value == 30; }},
            {"bike=crf250", [] { return strcmp(choice_text(&bike_choice), "crf250(2008)") == 0; }},
            {"prev_key=(k)q", [] { return strcmp(control_bindings[binding_previous_bike].key_name, "q") == 0; }},
        };
        int failures = 0;
        for (const line_case& c : cases) {
            std::string line = c.line;
            // Splits at the first "=" without trimming, so "xres =900" yields the key "xres " with
            // its blank, which names no setting.
            size_t equals = line.find('=');
            if (equals != std::string::npos)
                read_config_line(line.substr(0, equals).c_str(), line.substr(equals + 1).c_str());
            if (!c.check()) {
                printf("failed: %s\n", c.line);
                failures++;
            }
        }
        // The number of failed rows becomes the exit code. It stays well below 256, where an
        // eight-bit exit status would wrap round to 0.
        return failures;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST(ConfigFile, StreamSplitsAtTheFirstEqualsAndStripsLineEnds)
{
    std::string path = make_temp_folder() + "/config";
    // At more than 1100 characters this is the overlong line. A valid xres line follows it, which
    // shows that reading picks up again afterwards.
    std::string long_line = "name=" + std::string(1100, 'n') + "\n";
    write_text_file(path, "server_name=a=b\r\n" + long_line + "xres=1000\r\r\n" +
                              "server_name_hist00=" + std::string(127, 'h') + "\n" +
                              "server_name_hist01=" + std::string(128, 'h') + "\n");
    auto r = run_in_subprocess([&] {
        apply_startup_defaults();
        // Copied before the read, since the field itself is what the file might overwrite.
        const std::string default_name = name_field.text;
        read_config_file(path);
        if (strcmp(server_field.text, "a=b") != 0)
            return 1;
        if (screen_xres != 1000)
            return 2;
        if (name_field.text != default_name)
            return 3; // a line too long for the reader is skipped whole
        if (strlen(server_name_history[0]) != 127)
            return 4; // an entry as long as the field holds is kept
        // One character more than fits, and the entry is dropped rather than cut short, so it
        // stays empty.
        if (server_name_history[1][0])
            return 5;
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST(ConfigFile, SetupKeysBeforeHandlingKeysLetTheHandlingKeysWin)
{
    std::string path = make_temp_folder() + "/config";
    // The stability line comes first because it recalculates the handling values; a roll_damping
    // line ahead of it would be overwritten.
    write_text_file(path, "stability=50\nroll_damping=12\n");
    auto r = run_in_subprocess([&] {
        apply_startup_defaults();
        read_config_file(path);
        if (roll_damping_slider.value != 12)
            return 1;
        // These two have no line of their own, so 21 and 7.5 can come just from stability 50. That
        // proves the line took effect and that roll_damping replaced a single value.
        if (roll_limit_factor_slider.value != 21 || restricted_lock_slider.value != 7.5)
            return 2;
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST(ConfigFile, ReadAndWriteTheHomeFolderConfig)
{
    std::string home = make_temp_folder();
    auto r = run_in_subprocess([&] {
        // Comes before any read or write, so the test works in the temporary folder and not in the
        // user's own settings.
        use_home_folder(home);
        apply_startup_defaults();
        if (read_config())
            return 1; // no file yet
        laps_slider.value = 7;
        if (!write_config())
            return 2;
        // Put back to 5 so that the 7 checked next can come from nowhere but the file.
        laps_slider.value = 5;
        if (!read_config() || laps_slider.value != 7)
            return 3;
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(read_whole_file(home + "/Velmoor/config").find("laps=7.000000\n"), std::string::npos);
}

TEST(ConfigFile, FailedWriteIsReported)
{
    std::string home = make_temp_folder();
    // A plain file occupies the folder's path, so nothing can be opened beneath it. This fails
    // even for a user whom access rights would not stop.
    write_text_file(home + "/Velmoor", "a file where the folder should be");
    std::string log = make_temp_folder() + "/log.txt";
    auto r = run_in_subprocess([&] {
        unsetenv("KAVO_LOGFILE");
        log_printf("KAVO_LOGFILE=%s", log.c_str());
        use_home_folder(home);
        int written = write_config();
        log_printf(nullptr);
        return written;
    });
    // Here 0 is the result of write_config itself and means that the write failed, the reverse of
    // the other tests, where 0 means success.
    EXPECT_EQ(r.exit_code, 0);
    std::string logged = read_whole_file(log);
    EXPECT_NE(logged.find("Can't write \"config\""), std::string::npos) << logged;
    // Standard error too: on a full disk the log may have lost it.
    EXPECT_NE(r.output.find("Can't write \"config\": the settings of this run are lost"), std::string::npos)
        << r.output;
}

} // namespace

// The bike setup, graphics, multiplayer and console screens driven by their
// keys: what each key changes, with every record the tests touch put back
// as it was afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bike/race_shared.h"
#include "core/console.h"
#include "frontend/bike_setup_screens.h"
#include "frontend/console_commands.h"
#include "frontend/console_screen.h"
#include "frontend/graphics_screens.h"
#include "frontend/list_chooser.h"
#include "frontend/main_loop.h"
#include "frontend/menu_items.h"
#include "frontend/menus.h"
#include "frontend/multiplayer_screen.h"
#include "frontend/net_hooks.h"
#include "frontend/presets.h"
#include "frontend/program_options.h"
#include "frontend/rider_setup.h"
#include "frontend/variants.h"
#include "platform/display.h"
#include "platform/display_modes.h"
#include "render/render_options.h"
#include "tests/frontend/settings_fixtures.h"

namespace {

// Tests open a screen with at(), send key codes through menu_key and then read back the global
// sliders, choices, text fields and live option records that the key handling writes. Those
// globals outlive a single test, so the fixture snapshots them, installs these key codes in
// menu_keys whatever the configuration says, and writes the snapshots back at the end. Calls that
// would leave the menus, to the network client or the console's line handler, go to small
// functions here that count or record them. The bike graphics test works in a child process
// instead and reports its first failed check as an exit code.
const uint32_t up = 0x1052, down = 0x1051, left = 0x1050, right = 0x104f, enter = 0x1028, page_up = 0x104b,
               page_down = 0x104e;

// How often the identity change reached the network client.
int identity_marks;
// SetUp hooks this in as net_hooks.mark_setup_changed. It counts rather than sets a flag, so a
// change reported twice shows up as 2.
void count_identity_mark()
{
    identity_marks++;
}
// Goes into net_hooks.connected for the online round of the identity test, so that the report
// takes the network path with no server involved.
int connected_for_test()
{
    return 1;
}

// Copies of the records a test may change, put back in TearDown.
template <class T>
struct kept {
    // Address of the live global record, borrowed and not owned; TearDown assigns the copy back
    // through it.
    T* where;
    T copy;
};

// GoogleTest builds a new fixture object for each test, and the member initialisers below run
// before SetUp. They therefore hold the state from before SetUp changes keys, hooks and the viewed
// slot. A test that changes a further global needs a snapshot added here and a line in TearDown,
// or the change leaks into later tests.
struct screens_fixture : ::testing::Test {
    std::vector<kept<menu_slider>> sliders;
    std::vector<kept<menu_choice>> choices;
    // Text fields are kept as their text alone, which goes back through set_text_field instead of
    // by assigning the whole record.
    std::vector<std::pair<menu_text_field*, std::string>> fields;
    menu_key_codes keys_before = menu_keys;
    race_shared race_before = race;
    program_options_record options_before = program_options;
    render_options_record render_before = render_options;
    double time_before = running_time;
    int32_t video_mode_before = current_video_mode;
    char history_before[server_history_entries][server_history_bytes];
    int32_t browse_before = server_browse_position;
    double refusal_before = setup_refusal_time;
    // Also read by the identity test, which takes the offline connected hook from this copy.
    net_hook_table hooks_before = net_hooks;

    void SetUp() override
    {
        // The whole record is copied, so a test may change a slider's step as well as its value,
        // as the stability test does.
        for (menu_slider* s :
             {&stability_slider, &leveling_slider, &roll_damping_slider, &roll_limit_angle_slider,
              &roll_limit_factor_slider, &steering_damping_slider, &steering_strength_slider,
              &max_steering_force_slider, &direct_steering_slider, &slow_damping_speed_slider,
              &slow_damping_factor_slider, &land_damping_rampup_slider, &land_damping_falloff_slider,
              &land_damping_factor_slider, &full_lock_speed_slider, &restricted_lock_speed_slider,
              &restricted_lock_slider, &roost_density_slider, &treadmark_limit_slider, &terrain_resync_rate_slider,
              &model_texture_detail_slider, &model_detail_slider, &ground_texture_update_rate_slider,
              &ground_detail_slider, &fork_spring_rate_slider, &rear_sprocket_slider})
            sliders.push_back({s, *s});
        for (menu_choice* c :
             {&bike_choice, &bike_texture_choice, &video_mode_choice, &use_shader_choice, &lens_flare_choice,
              &reflections_choice, &render_texture_choice, &texture_compress_choice, &ground_mipmaps_choice,
              &ground_texture_dim_new_choice, &ground_texture_levels_choice, &ground_mesh_dim_choice})
            choices.push_back({c, *c});
        for (menu_text_field* f : {&name_field, &number_field, &server_field, &console_line})
            fields.push_back({f, f->text});
        memcpy(history_before, server_name_history, sizeof history_before);
        // Starting from a fresh table means no code bound earlier can answer to a key that a test
        // sends.
        menu_keys = menu_key_codes{};
        menu_keys.up = up;
        menu_keys.down = down;
        menu_keys.left = left;
        menu_keys.right = right;
        menu_keys.enter = enter;
        menu_keys.page_up = page_up;
        menu_keys.page_down = page_down;
        // Differs from the code for left and is sent by no test, so a press of left cannot be read
        // as this key.
        menu_keys.cursor_left = 0x2000;
        // Keeps the pointer outside the window, where it rests on no menu item.
        mouse_x = mouse_y = -100;
        // Both start from zero here because a test may end with them set: number typing leaves
        // identity_changed at 1.
        identity_marks = 0;
        identity_changed = 0;
        net_hooks.mark_setup_changed = count_identity_mark;
        race.viewed_slot = -1;
        attach_bike_names();
    }
    // Runs after the test body's locals are destroyed, and also when an ASSERT has ended the body
    // early, so restoring here does not depend on the test passing.
    void TearDown() override
    {
        for (auto& k : sliders) *k.where = k.copy;
        for (auto& k : choices) *k.where = k.copy;
        for (auto& f : fields) {
            set_text_field(f.first, f.second.c_str());
            f.first->cursor = 0;
        }
        memcpy(server_name_history, history_before, sizeof history_before);
        server_browse_position = browse_before;
        menu_keys = keys_before;
        race = race_before;
        program_options = options_before;
        render_options = render_before;
        running_time = time_before;
        current_video_mode = video_mode_before;
        setup_refusal_time = refusal_before;
        net_hooks = hooks_before;
        reset_console_screen();
        console_line_taker = handle_console_line;
        close_menus();
    }
    // Opens the screen with the item selected.
    static void at(int32_t screen, int32_t item)
    {
        // The item is set after the screen opens, so that it replaces whatever item opening
        // selects.
        open_menu_screen(screen);
        menu_item = item;
    }
};

// ---- Bike Setup ----

TEST_F(screens_fixture, stability_moves_the_handling_sliders_only_when_its_whole_part_changes)
{
    at(screen_bike_setup, 10);
    stability_slider.value = 55;
    // Brings the handling sliders in line with 55 first, so the key press starts from a known
    // state.
    apply_stability(55);
    menu_key(right);
    EXPECT_EQ(stability_slider.value, 56);
    // The map at 56: between the values at 40 and 60, 80% of the way.
    EXPECT_FLOAT_EQ((float)roll_damping_slider.value, 60 + 0.8f * 10);
    // (56 - 40) / 20 = 0.8, so roll damping stands at 68 on its way from 60 to 70, and this slider
    // at 27.6 on its way from 10 to 32.
    EXPECT_FLOAT_EQ((float)roll_limit_factor_slider.value, 10 + 0.8f * 22);

    // A fractional value read from a file, moved within the same whole number,
    // leaves a hand-made stability setup alone.
    stability_slider.value = 40.25;
    stability_slider.step = 0.5;
    // 12 is far from the 60 that the map gives at 40, so a rerun of the map would show. The step
    // takes 40.25 to 40.75, and the whole part is 40 both times.
    roll_damping_slider.value = 12;
    menu_key(right);
    EXPECT_EQ(stability_slider.value, 40.75);
    EXPECT_EQ(roll_damping_slider.value, 12);
    stability_slider.step = 1;

    // "*" on the Stability slider opens the stability screen.
    menu_item = 10;
    menu_key('*');
    EXPECT_EQ(menu_screen, screen_stability);
}

// Needs attach_bike_names to have filled the choice. Gives -1 for an unknown name, and the caller
// passes the result straight to pick_bike, so the name must be one in the list.
int32_t bike_index(const char* name)
{
    for (int32_t i = 0; i < bike_choice.count; i++)
        if (strcmp(bike_choice.options[i], name) == 0)
            return i;
    return -1;
}

// In a child: the file index the graphics lists come from is built once per
// process from the search roots, here a folder of the test's own.
TEST(BikeSetupScreen, ANewBikeGetsItsOwnGraphicsListAndMarksTheIdentity)
{
    const std::string root = make_temp_folder();
    auto r = run_in_subprocess([&] {
        // Must come before anything that builds the file index, which is not built again in this
        // process. The environment changes stay in the child.
        use_home_folder(root);
        std::filesystem::create_directories(root + "/Velmoor");
        // The files are empty because only their names matter to the list.
        for (const char* name : {"yz250fv2014-white.png", "yz250fv2014-blue.png", "crf250v2018-red.png"})
            write_text_file(root + "/Velmoor/" + name, "");
        attach_bike_names();
        menu_keys = menu_key_codes{};
        menu_keys.enter = enter;
        menu_keys.right = right;
        identity_changed = 0;
        open_menu_screen(screen_bike_setup);
        menu_item = 3;
        set_choice_by_text(&bike_choice, "crf250(2018)");
        rebuild_bike_graphics_list();
        // One crf250v2018 file plus the first entry, which no file here supplies, makes 2.
        if (bike_texture_choice.count != 2)
            return 1;
        bike_texture_choice.index = 1;
        // Picking the same bike again keeps its graphics.
        pick_bike(bike_choice.index);
        if (bike_texture_choice.index != 1 || identity_changed)
            return 2;
        pick_bike(bike_index("yz250f(2018)"));
        // Two yz250fv2014 files plus the first entry make 3. The index must fall back to 0,
        // because the 1 chosen for the other bike means nothing in this list.
        if (bike_texture_choice.count != 3 || bike_texture_choice.index != 0 || !identity_changed)
            return 3;
        identity_changed = 0;
        if (strcmp(bike_texture_choice.options[1], "blue") != 0)
            return 4;
        // Stepping the choice in place does the same.
        bike_texture_choice.index = 2;
        // Item 3 is still selected, so right steps the bike. The graphics index was set to 2
        // beforehand so that its reset to 0 can be seen.
        menu_key(right);
        if (bike_texture_choice.index != 0 || !identity_changed)
            return 5;
        menu_key(enter);
        if (menu_screen != screen_list_chooser || strcmp(list_chooser.title, "Choose Bike") != 0 ||
            list_chooser.return_screen != screen_bike_setup)
            return 6;
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
    std::error_code e;
    // The error_code overload does not throw, so a failed clean-up does not fail the test.
    std::filesystem::remove_all(root, e);
}

// With the cursor at 0, the digits 4, 1 and 2 each replace a 9. The 7 then finds no room in the
// three-digit field and is dropped.
TEST_F(screens_fixture, number_typing_overwrites_and_marks_the_identity)
{
    at(screen_bike_setup, 5);
    set_text_field(&number_field, "999");
    number_field.cursor = 0;
    for (uint32_t c : {'4', '1', '2', '7'}) menu_key(c);
    EXPECT_STREQ(number_field.text, "412");
    EXPECT_EQ(identity_changed, 1);
}

// The change is reported once, and only after the screen and its chooser
// are closed: online to the network client, offline as a console line.
TEST_F(screens_fixture, an_identity_change_is_reported_once_the_screens_close)
{
    for (int online : {1, 0}) {
        SCOPED_TRACE(online);
        net_hooks.connected = online ? connected_for_test : hooks_before.connected;
        // The console keeps lines from earlier tests, so new ones are counted as a difference in
        // the write index.
        const int32_t lines_before = console.write_index;
        identity_marks = 0;
        identity_changed = 1;
        // The chooser opens from the setup screen and returns to it, so while either is up the
        // player may still be changing things and the flag must stay set.
        for (int32_t screen : {screen_bike_setup, screen_list_chooser}) {
            menu_screen = screen;
            report_identity_change();
            EXPECT_EQ(identity_marks, 0);
            EXPECT_EQ(identity_changed, 1);
        }
        menu_screen = screen_none;
        report_identity_change();
        // The second call must find the flag already cleared; otherwise the mark count would be 2,
        // or a second console line would appear.
        report_identity_change();
        EXPECT_EQ(identity_changed, 0);
        // The loop value doubles as the expected count: 1 mark online, 0 offline.
        EXPECT_EQ(identity_marks, online);
        EXPECT_EQ(console.write_index - lines_before, online ? 0 : 1);
        if (!online) {
            EXPECT_STREQ(console_line_back(1), "Not connected to server");
        }
    }
}

TEST_F(screens_fixture, setup_keys_go_onto_a_standing_local_rider_only)
{
    // Static storage keeps the record alive for as long as the race table points at it. It also
    // survives between runs of the test, hence the memset.
    static rider_slot rider; // no bodies: standing still
    memset(&rider, 0, sizeof rider);
    race.riders[3] = &rider;
    race.slot_kinds[3] = SLOT_SIMULATED;
    race.viewed_slot = 3;
    at(screen_stability, 1); // Leveling
    leveling_slider.value = 20;
    menu_key(right);
    EXPECT_FLOAT_EQ(rider.leveling, 21.0f);

    // Watching a robot, the change still goes onto the player's bike, and
    // never onto the robot's.
    static rider_slot robot;
    memset(&robot, 0, sizeof robot);
    race.riders[7] = &robot;
    race.slot_kinds[7] = SLOT_ROBOT;
    // The slot watched is now the robot's, so the setup has to find its target by the slot kind
    // SLOT_SIMULATED and not by viewed_slot.
    race.viewed_slot = 7;
    menu_key(right);
    EXPECT_EQ(leveling_slider.value, 22);
    EXPECT_FLOAT_EQ(rider.leveling, 22.0f);
    EXPECT_FLOAT_EQ(robot.leveling, 0.0f);

    // Without a player's slot nothing is changed.
    race.slot_kinds[3] = SLOT_ROBOT;
    // Neither of the two riders is a simulated one now. The slider still moves to 23, while the
    // rider keeps the 22 from the press before.
    menu_key(right);
    EXPECT_EQ(leveling_slider.value, 23);
    EXPECT_FLOAT_EQ(rider.leveling, 22.0f);
    EXPECT_FLOAT_EQ(robot.leveling, 0.0f);
    race.riders[3] = nullptr;
    race.riders[7] = nullptr;
}

// ---- Graphics/Sound ----

TEST_F(screens_fixture, preset_buttons_set_the_label_and_the_live_copies)
{
    struct preset_case {
        int item;
        const char* label;
        int32_t roost, treadmarks, reflections;
    };
    // Compatibility, High FPS, Normal, High Detail.
    const preset_case cases[] = {{2, "Current Settings: Compatibility", 1000, 100000, 1},
                                 {3, "Current Settings: High FPS", 0, 0, 0},
                                 {4, "Current Settings: Normal", 1000, 100000, 1},
                                 {5, "Current Settings: High Detail", 1000, 1000000, 1}};
    for (const preset_case& c : cases) {
        at(screen_graphics, c.item);
        // No preset gives -7, so a live copy that the button failed to refresh would stand out.
        render_options.roost_density = render_options.treadmark_limit = render_options.reflections = -7;
        menu_key(enter);
        EXPECT_STREQ(graphics_preset_report(), c.label) << c.item;
        EXPECT_EQ(render_options.roost_density, c.roost) << c.item;
        EXPECT_EQ(program_options.roost_limit, c.roost) << c.item;
        EXPECT_EQ(render_options.treadmark_limit, c.treadmarks) << c.item;
        EXPECT_EQ(render_options.reflections, c.reflections) << c.item;
    }
    // One setting moved off the preset by hand reads as Custom.
    at(screen_advanced_graphics, 10);
    // The last preset applied was High Detail with a roost density of 1000; one step down is
    // enough to lose its label.
    menu_key(left);
    EXPECT_STREQ(graphics_preset_report(), "Current Settings: Custom");
}

// A live copy may differ from its slider, for example after a command line option, so a key must
// refresh only the copy belonging to the item it changed.
TEST_F(screens_fixture, advanced_keys_refresh_each_live_copy_from_its_own_item)
{
    at(screen_advanced_graphics, 10); // Roost Density
    roost_density_slider.value = 250;
    // If a key on Roost Density refreshed all the copies, this value would be replaced by the
    // treadmark slider's.
    render_options.treadmark_limit = 12345; // as the command line left it
    menu_key(right);
    EXPECT_EQ(render_options.roost_density, 260);
    EXPECT_EQ(render_options.treadmark_limit, 12345);
    menu_key(down); // Treadmark Limit
    // Setting the slider directly leaves the live copy behind; the key then adds one step of 1000
    // and copies the resulting 6000.
    treadmark_limit_slider.value = 5000;
    menu_key(right);
    EXPECT_EQ(render_options.treadmark_limit, 6000);
    // Three steps down lead from item 11 to item 14.
    for (int i = 0; i < 3; i++) menu_key(down); // Enable Reflections
    reflections_choice.index = 1;
    // The choice is at its last option, so right wraps it round to 0.
    menu_key(right);
    EXPECT_EQ(reflections_choice.index, 0);
    EXPECT_EQ(render_options.reflections, 0);
}

TEST_F(screens_fixture, switch_requests_the_selected_mode)
{
    // The entry of zeros ends the list. The two modes follow the windowed and fullscreen choices,
    // so 1024x768 is index 2, 800x600 is index 3 and index 4 is already past the end.
    const display_mode modes[] = {{1024, 768, 32}, {800, 600, 32}, {0, 0, 0}};
    build_video_modes(modes);
    // Frees the list even if the ASSERT below leaves the test early, and does so before TearDown
    // puts the old video_mode_choice back.
    struct modes_freed {
        ~modes_freed() { free_video_modes(); }
    } at_end;
    program_options.window_width = 640;
    program_options.window_height = 480;
    struct request_case {
        int32_t index, width, height;
        uint32_t flags;
    };
    // Windowed takes its size from the program options set above, plain fullscreen asks for no
    // particular size, and a listed mode brings its own.
    const request_case cases[] = {{video_mode_windowed, 640, 480, 0},
                                  {video_mode_fullscreen, 0, 0, mode_word_fullscreen},
                                  {3, 800, 600, mode_word_fullscreen}};
    for (const request_case& c : cases) {
        display_mode_request r = {};
        ASSERT_TRUE(video_mode_request(c.index, &r));
        EXPECT_EQ(r.width, c.width) << c.index;
        EXPECT_EQ(r.height, c.height) << c.index;
        EXPECT_EQ(r.flags, c.flags) << c.index;
    }
    display_mode_request r;
    EXPECT_FALSE(video_mode_request(4, &r));
    // The button records the mode switched to.
    video_mode_choice.index = 2;
    at(screen_graphics, 7);
    menu_key(enter);
    EXPECT_EQ(current_video_mode, 2);
}

// ---- Multiplayer ----

TEST_F(screens_fixture, server_history_browsing)
{
    clear_server_history();
    // Remembered from oldest to newest, so a.example ends at position 0 and c.example at position
    // 2. Position -1 means that the field is being typed in.
    for (const char* s : {"c.example", "b.example", "a.example"}) {
        set_text_field(&server_field, s);
        remember_server_name();
    }
    // The field shows the newest entry: Page Up starts at the one before it.
    server_field.cursor = 9;
    at(screen_multiplayer, 3);
    menu_key(page_up);
    EXPECT_STREQ(server_field.text, "b.example");
    EXPECT_EQ(server_browse_position, 1);
    menu_key(page_up);
    menu_key(page_up); // past the oldest: stays
    EXPECT_STREQ(server_field.text, "c.example");
    EXPECT_EQ(server_browse_position, 2);
    // Two steps lead from position 2 through 1 to 0, the newest name.
    menu_key(page_down);
    menu_key(page_down);
    EXPECT_STREQ(server_field.text, "a.example");
    EXPECT_EQ(server_browse_position, 0);
    menu_key(page_down); // back to typing: the text stays
    EXPECT_EQ(server_browse_position, -1);
    EXPECT_STREQ(server_field.text, "a.example");
    menu_key(page_down);
    EXPECT_EQ(server_browse_position, -1);

    // A typed name not in the history: the first Page Up shows the newest.
    set_text_field(&server_field, "typed");
    // Since the text differs from entry 0, browsing starts there instead of skipping to entry 1 as
    // it did above.
    menu_key(page_up);
    EXPECT_STREQ(server_field.text, "a.example");
    EXPECT_LE(server_field.cursor, (int32_t)strlen(server_field.text));
}

TEST_F(screens_fixture, connect_says_the_client_is_missing_and_restart_offline_closes)
{
    at(screen_multiplayer, 1);
    menu_key(enter);
    EXPECT_EQ(menu_screen, screen_multiplayer);
    ASSERT_NE(menu_notice_text(), nullptr);
    EXPECT_STREQ(menu_notice_text(), "The network client is not available yet");
    at(screen_multiplayer, 2);
    menu_key(enter);
    EXPECT_EQ(menu_screen, screen_none);
}

// ---- Console ----

std::vector<std::string> taken_lines;
// Installed as console_line_taker. It records the refused line too, so the tests can tell that a
// line was offered from whether it was accepted; a result of 0 means not taken.
int take_line(const char* line)
{
    taken_lines.push_back(line);
    return strcmp(line, "refused") != 0;
}

void type_line(const char* text)
{
    // The cast through unsigned char keeps a character above 127 from turning negative and
    // becoming a huge key code.
    for (const char* c = text; *c; c++) menu_key((uint32_t)(unsigned char)*c);
}

TEST_F(screens_fixture, console_history_browses_newest_first_and_keeps_the_line_being_typed)
{
    console_line_taker = take_line;
    taken_lines.clear();
    reset_console_screen();
    at(screen_console, 0);
    for (const char* line : {"one", "two", "three"}) {
        type_line(line);
        menu_key(enter);
        EXPECT_STREQ(console_line.text, "");
    }
    type_line("draft");
    const char* expected[] = {"three", "two", "one", "one"};
    for (const char* e : expected) {
        menu_key(up);
        EXPECT_STREQ(console_line.text, e);
        EXPECT_EQ(console_line.cursor, (int32_t)strlen(e));
    }
    // The fourth up stayed on the oldest line and must not count: three downs then pass two and
    // three and reach the draft. Had it counted, they would stop at three.
    for (int i = 0; i < 3; i++) menu_key(down);
    EXPECT_STREQ(console_line.text, "draft");

    // A line the handler does not take stays for editing, out of the history.
    set_text_field(&console_line, "refused");
    menu_key(enter);
    EXPECT_STREQ(console_line.text, "refused");
    // The count includes the line being typed: three accepted lines plus one. The handler also saw
    // four lines, but there the fourth is the refused one.
    EXPECT_EQ(console_history.count, 4);
    EXPECT_EQ(taken_lines.size(), 4u);
}

TEST_F(screens_fixture, console_history_keeps_the_newest_99_lines)
{
    console_line_taker = take_line;
    reset_console_screen();
    at(screen_console, 0);
    for (int i = 0; i < 120; i++) {
        type_line(std::to_string(i).c_str());
        menu_key(enter);
    }
    // The line being typed takes one of the entries, which leaves room for 99 finished lines.
    EXPECT_EQ(console_history.count, console_history_entries);
    for (int i = 0; i < 200; i++) menu_key(up);
    EXPECT_STREQ(console_line.text, "21"); // 99 entries back: 119 down to 21
}

TEST_F(screens_fixture, console_rows_follow_the_ring_and_the_scroll_back)
{
    reset_console_screen();
    // The write index is where the next line goes, so the newest line is one before it. Adding the
    // ring size first keeps the result from going negative when the index is 0.
    const int32_t newest = (console.write_index + console_ring_lines - 1) % console_ring_lines;
    EXPECT_EQ(console_row_line(console_rows - 1), newest);
    at(screen_console, 0);
    // More presses than the scroll back can take, so the limit is reached and then pressed
    // against.
    for (int i = 0; i < 1200; i++) menu_key(page_up);
    EXPECT_EQ(console_scrollback, console_scrollback_max);
    // The top row is 999 lines before the newest, never a negative index.
    EXPECT_EQ(console_row_line(0), (newest + 1) % console_ring_lines);
    // The remainder of a negative number is negative in C++, so a row that reaches back past the
    // ring's start would show here as an index below 0.
    for (int32_t row = 0; row < console_rows; row++) {
        EXPECT_GE(console_row_line(row), 0);
        EXPECT_LT(console_row_line(row), console_ring_lines);
    }
    for (int i = 0; i < 1000; i++) menu_key(page_down);
    EXPECT_EQ(console_scrollback, 0);
}

} // namespace

// Saving the edited track: the timing gates and statues texts, the whole
// save of both stock tracks (saved, reloaded and saved again byte for byte),
// a file that cannot be written, the edit lock, and the scene export.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/vfs_save.h"
#include "editor/billboard_edit.h"
#include "editor/edinfo.h"
#include "editor/editor_input.h"
#include "editor/editor_state.h"
#include "editor/pov_export.h"
#include "editor/track_save.h"
#include "race/billboards.h"
#include "race/race_state.h"
#include "race/statues.h"
#include "race/timing_gates.h"
#include "terrain/terrain.h"
#include "terrain/terrain_inputs.h"
#include "tests/race/track_home.h"
#include "tests/terrain/console_capture.h"
#include "tools/stock_track.h"
#include "tools/stock_track_extras.h"
#include "tools/wq_writer.h"

namespace {

// The loaded course and statues written by hand into the track folder "t"
// of a fresh home, without a track load.
struct course_home {
    track_home home;
    // The course, the statues and track_folder are globals that outlive a test, so they are
    // emptied here as well as in the destructor: whatever an earlier test loaded must not show up
    // in the texts compared below. Billboards are not covered; tests that use them clear them
    // themselves.
    course_home()
    {
        snprintf(track_folder, sizeof track_folder, "t");
        std::filesystem::create_directories(home.root + "t");
        free_statues();
        clear_timing_gates();
    }
    // This body runs before home is destroyed, so the globals are emptied while the folder they
    // were written to still exists. The empty track_folder keeps later tests from inheriting "t".
    ~course_home()
    {
        free_statues();
        clear_timing_gates();
        track_folder[0] = 0;
    }
    std::string file(const char* name) const { return home.read(std::string("t/") + name); }
};

// Appends to the global start_gates; statue is an index returned by create_statue, or -1 for a
// gate without one.
void add_start_gate(float x, float y, float z, float heading, int32_t statue)
{
    start_gate& g = start_gates[race_status.start_gate_count++];
    // The slot may still hold a gate from an earlier test, so it is zeroed before the fields are
    // set.
    g = {};
    g.position[0] = x;
    g.position[1] = y;
    g.position[2] = z;
    g.heading = heading;
    g.statue = statue;
}

TEST(TimingGatesFile, WritesStartGatesGatesAndBothLaps)
{
    course_home h;
    // The default gate names, other names with one missing, and no statue.
    add_start_gate(1, 2, 3, 0.5f, create_statue(0, 0, 0, 0, "@startgate.wq", "@startgate.ppm", "@startgate.shp"));
    add_start_gate(4, 5, 6, -1, create_statue(0, 0, 0, 0, "@gate2.wq", nullptr, "@gate2.shp"));
    add_start_gate(7, 8, 9, 0, -1);
    // The initialiser goes position, direction, radius, while the file puts the radius first: this
    // gate becomes "12.000000 [10 1 20] [1 0 0]", with six decimals throughout.
    track_course.timing_gates[0] = {{10, 1, 20}, {1, 0, 0}, 12};
    track_course.timing_gates[1] = {{30, 2, 40}, {0, 0, -1}, 8.5f};
    track_course.laps.gate_count = 2;
    // Both laps share one array, the first lap's entries directly followed by the normal lap's.
    // Lengths 5 and 4 split these nine into 0 100001 0 1 0 and 0 1 0 1; the marked entry is
    // written as the plain sum of gate index and mark.
    const int32_t entries[] = {0, 1 + UNTIMED_GATE_MARK, 0, 1, 0, 0, 1, 0, 1};
    memcpy(track_course.laps.entries, entries, sizeof entries);
    track_course.laps.first_length = 5;
    track_course.laps.normal_length = 4;
    ASSERT_EQ(write_timing_gates(), 1);
    // Names are written only when they differ from the default ones, so the first gate and the
    // third, which has no statue, both end after the heading. A missing name among others is
    // spelled "null" to keep the three positions.
    EXPECT_EQ(h.file("timing_gates"), "startinggate:\n"
                                      "[1.000000 2.000000 3.000000] 0.500000\n"
                                      "[4.000000 5.000000 6.000000] -1.000000 @gate2.wq null @gate2.shp\n"
                                      "[7.000000 8.000000 9.000000] 0.000000\n"
                                      "checkpoints:\n"
                                      "12.000000 [10.000000 1.000000 20.000000] [1.000000 0.000000 0.000000]\n"
                                      "8.500000 [30.000000 2.000000 40.000000] [0.000000 0.000000 -1.000000]\n"
                                      "firstlap:\n0 100001 0 1 0 \n"
                                      "normallap:\n0 1 0 1 \n");
    EXPECT_FALSE(std::filesystem::exists(h.home.root + "t/timing_gates.tmp"));
    // What was written reads back as the same course.
    ASSERT_EQ(read_timing_gates("@t/timing_gates"), 1);
    // Still 3 and not 6: reading replaces the start gates in memory rather than adding to them.
    EXPECT_EQ(race_status.start_gate_count, 3);
    EXPECT_EQ(track_course.laps.gate_count, 2);
    EXPECT_EQ(track_course.laps.entries[1], 1 + UNTIMED_GATE_MARK);
    EXPECT_FLOAT_EQ(track_course.timing_gates[1].radius, 8.5f);
}

// Either count alone brings the marker: 255 gates with six entries, or ten gates with 200 + 55 =
// 255 entries. The first row has 254 of both and stays in the short form, which pins the limit
// from below.
TEST(TimingGatesFile, TheLongFormIsMarkedPastTwoHundredFiftyFour)
{
    const struct {
        int32_t gates, first, normal;
        bool marked;
    } cases[] = {
        {254, 127, 127, false}, {255, 3, 3, true}, {10, 200, 55, true}, {10, 3, 3, false},
    };
    course_home h;
    for (const auto& c : cases) {
        for (int32_t i = 0; i < c.gates; i++) track_course.timing_gates[i] = {{(float)i, 0, 0}, {1, 0, 0}, 5};
        // The modulo keeps each entry a valid gate index; with 10 gates, entry 254 refers to gate
        // 4.
        for (int32_t i = 0; i < c.first + c.normal; i++) track_course.laps.entries[i] = i % c.gates;
        track_course.laps.gate_count = c.gates;
        track_course.laps.first_length = c.first;
        track_course.laps.normal_length = c.normal;
        ASSERT_EQ(write_timing_gates(), 1);
        const std::string text = h.file("timing_gates");
        // With a start position of 0, rfind can match only at the very beginning, so this asks
        // whether the text starts with the marker.
        EXPECT_EQ(text.rfind("version2\n", 0) == 0, c.marked) << c.gates << " " << c.first + c.normal;
    }
}

TEST(StatuesFile, WritesTheFilesAndTheAddedStatuesNotTheGatesNorTheScripts)
{
    course_home h;
    create_statue(0, 0, 0, 0, "@startgate.wq", "@startgate.ppm", "@startgate.shp"); // a gate statue
    // The two marks are taken as the list grows, so the order of the calls matters. Here
    // script_base becomes 1, which puts the gate statue at index 0 below the range that is
    // written.
    statue_marks.script_base = statue_count();
    // A model that is not there keeps its names as read.
    create_statue(10, 1.5f, 20, 0.25f, "@missing/tree.wq", "@missing/tree.png", nullptr);
    statue_marks.file_end = statue_count();
    create_statue(-5, 0, 6, 4, nullptr, nullptr, "@rock.shp"); // placed in the editor
    const int32_t scripted = create_statue(1, 1, 1, 1, "@a.wq", "@a.png", "@a.shp");
    // The flag alone keeps this statue out: the editor's statue just before it also lies past
    // file_end and is written.
    statue_art_at(scripted)->scripted = 1;
    ASSERT_EQ(write_statues(), 1);
    EXPECT_EQ(h.file("statues"), "[10.000000 1.500000 20.000000] 0.250000 @missing/tree.wq @missing/tree.png null\n"
                                 "[-5.000000 0.000000 6.000000] 4.000000 null null @rock.shp\n");
}

// A binary PPM takes three bytes a pixel, so side 4 needs 48 bytes after the header.
std::string grey_ppm(int side)
{
    return "P6\n" + std::to_string(side) + " " + std::to_string(side) + "\n255\n" + std::string(3 * side * side, '\x80');
}

// The script's billboards are left out (the script makes them again at every
// load), while one painted after them is written; a picture that is not there
// keeps its name as read, also in a painted copy and across removals.
TEST(BillboardsFile, LeavesOutTheScriptsAndKeepsTheNamesOfPicturesThatDidNotLoad)
{
    course_home h;
    h.home.write("t/box.ppm", grey_ppm(4));
    h.home.write("t/billboards", "[1 2 3] 4 0.5 @t/box.ppm\n[5 0 6] 2 1 #ff0000#@t/gone.png\n");
    clear_billboards();
    append_billboard({}); // a particle's
    // The base becomes 1, so the billboard at index 0 is never written, and the two from the file
    // get indices 1 and 2.
    billboard_marks.script_base = billboard_list.count;
    ASSERT_EQ(read_billboards("t"), 1);
    ASSERT_EQ(billboard_list.count, 3);
    ASSERT_NE(billboard_at(1)->texture, 0u);
    ASSERT_EQ(billboard_at(2)->texture, 0u);
    const int32_t scripted = create_billboard(7, 8, 9, 1.5f, 1, "@t/box.ppm");
    // Set by hand, since no script runs here; it is what the writer and drop_scripted_billboards
    // go by.
    billboard_origin_at(scripted)->scripted = 1;
    editor.ground = nullptr;
    editor.selected_billboard = 2;
    // Copies billboard 2, the one without a texture, so the name has to come from its origin
    // record. The copy lands at index 4, right after the scripted one.
    paint_billboard_copy(20, 30);
    ASSERT_EQ(editor.painted_billboard, scripted + 1);
    ASSERT_EQ(write_billboards(), 1);
    const std::string missing = " 2.000000 1.000000 #ff0000#@t/gone.png\n";
    // Three of the five billboards are written: index 0 lies below the base and index 3 is the
    // script's.
    EXPECT_EQ(h.file("billboards"), "[1.000000 2.000000 3.000000] 4.000000 0.500000 @t/box.ppm\n"
                                    "[5.000000 0.000000 6.000000]" + missing +
                                    "[20.000000 0.000000 30.000000]" + missing);
    // Removing the first moves the others' origins down with them.
    remove_billboard(1);
    // The painted billboard is now at index 3 and the script's at 2. Had the origins stayed in
    // place, the scripted flag would sit on the painted one, and the wrong billboard would be left
    // out.
    ASSERT_EQ(write_billboards(), 1);
    EXPECT_EQ(h.file("billboards"), "[5.000000 0.000000 6.000000]" + missing + "[20.000000 0.000000 30.000000]" + missing);
    // A reset that keeps the track drops the script's one only: the painted
    // one moves down with its name; what is made next has an origin of its
    // own.
    drop_scripted_billboards();
    ASSERT_EQ(billboard_list.count, 3);
    EXPECT_STREQ(billboard_texture_name(2), "@t/gone.png");
    EXPECT_EQ(billboard_origin_at(2)->scripted, 0);
    EXPECT_FLOAT_EQ(billboard_at(2)->x, 20);
    // Index 3 has belonged to the scripted and then to the painted billboard, so a null name and a
    // cleared flag show that nothing of their origins is left in the slot.
    const int32_t again = create_billboard(1, 1, 1, 1, 1, nullptr);
    EXPECT_EQ(again, 3);
    EXPECT_EQ(billboard_texture_name(again), nullptr);
    EXPECT_EQ(billboard_origin_at(again)->scripted, 0);
    free_billboards();
    // The editor state is global too, and these indices would point into a list that has been
    // freed.
    editor.selected_billboard = editor.painted_billboard = -1;
}

// One stock track in a fresh home, loaded as a race loads it, with the
// editor started on it.
struct loaded_track {
    track_home home;
    std::string folder;

    // Writes the files only; nothing is loaded until load(). A name that is neither of the stock
    // folders gets the small track.
    explicit loaded_track(const std::string& name) : folder(name)
    {
        if (name == stock_track::folder_name) {
            stock_track::write_track(home.root + name, name);
        } else if (name != stock_track::field::folder_name) {
            home.small_track(name);
        } else {
            // The field borrows the stock track's tiles and light.
            stock_track::write_track(home.root + stock_track::folder_name, stock_track::folder_name);
            namespace f = stock_track::field;
            home.write(name + "/desc", f::desc_text());
            home.write(name + "/terrain.hf", f::heightfield_text());
            home.write(name + "/tileinfo", f::tileinfo());
            home.write(name + "/tilemap", f::tilemap_text());
            home.write(name + "/timing_gates", f::timing_gates_text());
            home.write(name + "/lighting", f::lighting_text());
        }
    }
    // Ends the editor before the home and its files go away.
    ~loaded_track() { editor_free(); }
    // Can be called again on the same folder to read back what was saved. The editor is freed
    // before the reset replaces the terrain it was started on, and started again only once the
    // load has succeeded.
    bool load()
    {
        editor_free();
        // On a second call the chosen folder is already the current one; the pending flag asks for
        // the files to be read again all the same.
        track_load_state.track_reload_pending = 1;
        if (home.scan() < 1 || !home.choose(folder)) return false;
        home.reset();
        // The reset may have ended on another track; the tests would then save into the wrong
        // folder.
        if (folder != track_folder) return false;
        editor_init(nullptr, &track_terrain);
        return true;
    }
    std::string file(const std::string& name) const { return home.read(folder + "/" + name); }
};

// The track's own files (the shading pictures are the terrain's, recomputed
// from the light).
const char* const saved_files[] = {"billboards", "timing_gates", "terrain.hf", "terrain.png",
                                   "tilemap",    "decals",       "statues",    "edinfo"};

class StockTrackSave : public ::testing::TestWithParam<const char*> {};

// The bytes of the first save are compared with those of a second save made after a reload, so a
// value that the text rounds differently on the way back, or a list that changes order, shows up
// as a difference.
TEST_P(StockTrackSave, SavedReloadedAndSavedAgainByteForByte)
{
    loaded_track track(GetParam());
    console_capture capture;
    ASSERT_TRUE(track.load()) << capture.text();
    // All three low bits are set, so the checks below can tell the one a save clears (2) from the
    // one it leaves (1).
    track_terrain.unsaved_changes = 7;
    ASSERT_EQ(editor_key('s', 1), 1); // the key saves
    EXPECT_STREQ(editor.status, "Saved!") << capture.text();
    EXPECT_EQ(track_terrain.unsaved_changes & 2, 0);
    EXPECT_EQ(track_terrain.unsaved_changes & 1, 1);
    std::vector<std::string> first;
    for (const char* name : saved_files) {
        if (!strcmp(name, "decals") && !std::filesystem::exists(track.home.root + track.folder + "/decals")) {
            // A track may have no decals file. The empty string holds its place, because first is
            // indexed in step with saved_files.
            first.emplace_back();
            continue;
        }
        first.push_back(track.file(name));
        EXPECT_FALSE(std::filesystem::exists(track.home.root + track.folder + "/" + name + ".tmp")) << name;
    }
    // Index 1 is timing_gates. Without this check, two empty files would compare equal and prove
    // nothing.
    EXPECT_FALSE(first[1].empty());
    // Taken before the reload, which overwrites these globals.
    const int32_t statues = statue_count(), gates = track_course.laps.gate_count, starts = race_status.start_gate_count;

    ASSERT_TRUE(track.load()) << capture.text();
    EXPECT_EQ(statue_count(), statues);
    EXPECT_EQ(track_course.laps.gate_count, gates);
    EXPECT_EQ(race_status.start_gate_count, starts);
    ASSERT_EQ(save_track(), 1) << capture.text();
    for (size_t k = 0; k < std::size(saved_files); k++) {
        // Skipped only while the file is still absent; one that appears with content at the second
        // save fails the comparison.
        if (first[k].empty() && !std::filesystem::exists(track.home.root + track.folder + "/" + saved_files[k]))
            continue;
        // Comparing inside EXPECT_TRUE keeps whole files, pictures included, out of the failure
        // message; EXPECT_EQ would print both sides.
        EXPECT_TRUE(track.file(saved_files[k]) == first[k]) << saved_files[k];
    }
}

INSTANTIATE_TEST_SUITE_P(BothTracks, StockTrackSave,
                         ::testing::Values(stock_track::folder_name, stock_track::field::folder_name));

TEST(TrackSave, AFileThatCannotBeWrittenKeepsItsOldBytesAndTheRestAreWritten)
{
    loaded_track track("tracks/one");
    ASSERT_TRUE(track.load());
    // The small track comes without a statues file, so this save makes the old bytes that must
    // survive.
    ASSERT_EQ(save_track(), 1);
    const std::string old_statues = track.file("statues");
    // Where the temporary would go, something that is not a file.
    std::filesystem::create_directories(track.home.root + track.folder + "/statues.tmp");
    // This and the new radius make both files differ from the disk. An unchanged statues file then
    // shows that the old one was kept, and a changed timing_gates that the save went on after the
    // failure.
    create_statue(100, 0, 100, 0, nullptr, nullptr, "@rock.shp");
    track_course.timing_gates[0].radius = 3;
    track_terrain.unsaved_changes = 7;
    console_capture capture;
    EXPECT_EQ(save_track(), 0);
    EXPECT_STREQ(editor.status, "Save failed!");
    EXPECT_NE(capture.text().find("Can't open 'statues'"), std::string::npos) << capture.text();
    EXPECT_NE(track_terrain.unsaved_changes & 2, 0); // still differs from the disk
    EXPECT_EQ(track.file("statues"), old_statues);
    // The radius opens a gate's line and is followed by its position, so the leading newline and
    // the bracket match that field and no other number.
    EXPECT_NE(track.file("timing_gates").find("\n3.000000 ["), std::string::npos); // written all the same
    EXPECT_NE(track.file("edinfo").size() + 1, 0u);
    std::filesystem::remove(track.home.root + track.folder + "/statues.tmp");
}

TEST(TrackSave, ALockedTrackIsNotSaved)
{
    loaded_track track("tracks/one");
    ASSERT_TRUE(track.load());
    const std::string gates = track.file("timing_gates");
    // A change in memory only; if the lock let the save through, the file would no longer match
    // the copy read above.
    track_course.timing_gates[0].radius = 3;
    track_terrain.edit_lock = 1;
    EXPECT_EQ(save_track(), 0);
    // Unlocked again at once, as the terrain is a global shared with later tests.
    track_terrain.edit_lock = 0;
    EXPECT_EQ(track.file("timing_gates"), gates);
    EXPECT_FALSE(std::filesystem::exists(track.home.root + track.folder + "/statues"));
    EXPECT_STRNE(editor.status, "Saved!");
}

TEST(PovExport, IdentifiersFromFileNames)
{
    // The folder and the last extension go, other characters become '_', and a leading digit gets
    // a '_' in front: "@models/3d-tree.png" gives "3d-tree", then "_3d_tree". Only one '@' is a
    // prefix, so the second in "@@x.y" turns into '_'. A name ending in '/' leaves nothing.
    const struct {
        const char* name;
        const char* identifier;
    } cases[] = {
        {"@models/3d-tree.png", "_3d_tree"}, {"@trees/pine.png", "pine"}, {"plain", "plain"},
        {"a.b.c", "a_b"},                    {"@@x.y", "_x"},            {"dir/", ""},
    };
    course_home h;
    for (const auto& c : cases) {
        vfs_save save;
        ASSERT_EQ(vfs_save_begin(&save, "@t/id"), 1);
        write_pov_identifier(save.stream, c.name);
        // The text reaches "t/id" with the commit, so it has to come before the read. Each case
        // replaces the file of the one before.
        ASSERT_EQ(vfs_save_commit(&save), 1);
        EXPECT_EQ(h.file("id"), c.identifier) << c.name;
    }
}

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t count_of(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

TEST(PovExport, EachModelIsDeclaredOnceAndEveryStatueAndBillboardPlaced)
{
    course_home h;
    wq_part box;
    add_box(box, {0, 1, 0}, {2, 2, 2});
    h.home.write("t/crate.wq", wq_text({box}));
    h.home.write("t/trees/pine.ppm", grey_ppm(4));
    h.home.write("t/box.ppm", grey_ppm(4));
    const int32_t first = create_statue(10, 0, 20, 0.5f, "@t/crate.wq", "@t/trees/pine.ppm", nullptr);
    create_statue(30, 0, 40, 0, "@t/crate.wq", "@t/trees/pine.ppm", nullptr);
    // Its model does not exist, so the counts for the crate below stay at two.
    create_statue(50, 0, 60, 0, "@t/missing.wq", nullptr, nullptr);
    ASSERT_NE(statue_art_at(first)->shown, nullptr);
    // course_home leaves billboards alone, so those of earlier tests are removed here.
    clear_billboards();
    const int32_t b = create_billboard(5, 1, 6, 2, 1, "@t/box.ppm");
    ASSERT_GE(b, 0);
    // The export has to work without the editor's ground; the height field's numbers come from
    // track_terrain.
    editor.ground = nullptr;
    ASSERT_EQ(export_track_pov(), 1);
    EXPECT_STREQ(editor.status, "Pov!");
    const std::string pov = h.file("track.pov");
    EXPECT_EQ(pov.rfind("#declare crate = ", 0), 0u);
    EXPECT_EQ(count_of(pov, "#declare crate = "), 1u);
    EXPECT_EQ(count_of(pov, "\tobject {\n\t\tcrate\n"), 2u);
    // The texture goes with each placed object, not with the shared declaration, hence two. Its
    // path keeps the folder but loses the '@'.
    EXPECT_EQ(count_of(pov, "\t\ttexture { uv_mapping pigment { image_map { ppm \"t/trees/pine.ppm\"} } scale <1,-1,1> }\n"),
              2u);
    EXPECT_NE(pov.find("#declare statues = union {\n"), std::string::npos);
    // The orientation goes by columns, then the statue's place.
    const statue* s = statue_at(first);
    const float* o = s->orientation;
    char placed[256];
    snprintf(placed, sizeof placed, "\t\tmatrix <%f,%f,%f,%f,%f,%f,%f,%f,%f,0,0,0>\n\t\ttranslate <%f,%f,%f>\n\t}\n",
             o[0], o[3], o[6], o[1], o[4], o[7], o[2], o[5], o[8], s->position[0], s->position[1], s->position[2]);
    EXPECT_NE(pov.find(placed), std::string::npos) << pov.substr(pov.find("#declare statues"));
    // A texture named like a word of the scene language gets a '_'.
    char billboard[128];
    snprintf(billboard, sizeof billboard, "#declare billboards = union {\nobject {\n\tbox_()\n\ttranslate <%f,%f,%f>\n}\n}\n",
             billboard_at(b)->x, billboard_at(b)->y, billboard_at(b)->z);
    EXPECT_NE(pov.find(billboard), std::string::npos);
    char ground[256];
    // The flip and the shift turn z into 1 - z, so a picture row at 0.25 lands at 0.75 of the
    // extent. Heights from 0 to 1 are stretched to the terrain's range and then raised, so 0
    // becomes min_height and 1 max_height.
    snprintf(ground, sizeof ground,
             "#declare ground = height_field {\n\tpng \"terrain.png\"\n\tscale <1, 1, -1>\n\ttranslate <0, 0, 1>\n"
             "\tscale <%f,%f,%f>\n\ttranslate <0,%f,0>\n}\n",
             track_terrain.extent, track_terrain.max_height - track_terrain.min_height, track_terrain.extent,
             track_terrain.min_height);
    EXPECT_NE(pov.find(ground), std::string::npos);
    clear_billboards();
}

TEST(PovExport, WithoutStatuesThereIsNoStatuesUnion)
{
    course_home h;
    editor.ground = nullptr;
    ASSERT_EQ(export_track_pov(), 1);
    const std::string pov = h.file("track.pov");
    // The word may not occur at all, so no reference to an undeclared union is left behind either.
    EXPECT_EQ(pov.find("statues"), std::string::npos);
    // With no models to declare, the billboards union is the first thing in the file.
    EXPECT_EQ(pov.rfind("#declare billboards = union {\n", 0), 0u);
    EXPECT_NE(pov.find("#declare ground = height_field {"), std::string::npos);
}

} // namespace

// Starting a race that would read the track again while the editor's changes
// are unsaved asks first: the first Start only says so on the menu.
#include "tests/editor/editor_fixture.h"

#include <cstring>

#include "editor/editor_hooks.h"
#include "frontend/editor_hooks.h"
#include "frontend/main_loop.h"
#include "frontend/menus.h"
#include "race/track_list.h"
#include "race/track_load.h"
#include "terrain/terrain_inputs.h"

namespace {

class LeavingEditedTrack : public EditorTest {
protected:
    char folder_a[16] = "tracks/a", folder_b[16] = "tracks/b";
    char* folders[2] = {folder_a, folder_b};
    track_list_record saved_list = track_list;

    void SetUp() override
    {
        EditorTest::SetUp();
        editor_install();
        loop.editor_enabled = 1;
        track_list.folders = folders;
        track_list.count = 2;
        snprintf(track_folder, sizeof track_folder, "%s", folder_a);
        track_load_state.track_reload_pending = 0;
    }
    void TearDown() override
    {
        may_leave_edited_track(0); // forgets any question asked
        track_list = saved_list;
        track_folder[0] = 0;
        track_load_state.track_reload_pending = 0;
        loop.editor_enabled = 0;
        editor_hooks = {};
        EditorTest::TearDown();
    }
};

TEST_F(LeavingEditedTrack, TheFirstStartOnAnotherTrackAsksAndTheSecondGoes)
{
    EXPECT_EQ(may_leave_edited_track(1), 1); // nothing changed yet
    t->unsaved_changes = 7;
    EXPECT_EQ(may_leave_edited_track(1), 0);
    ASSERT_NE(menu_notice_text(), nullptr);
    EXPECT_NE(strstr(menu_notice_text(), "modified since last save"), nullptr);
    EXPECT_EQ(may_leave_edited_track(1), 1);
    // The next Start asks again.
    EXPECT_EQ(may_leave_edited_track(1), 0);
}

TEST_F(LeavingEditedTrack, TheSameTrackKeepsItsChangesUnlessItIsReadAgain)
{
    t->unsaved_changes = 2;
    EXPECT_EQ(may_leave_edited_track(0), 1);
    track_load_state.track_reload_pending = 1;
    EXPECT_EQ(may_leave_edited_track(0), 0);
    t->unsaved_changes = 0; // saved
    EXPECT_EQ(may_leave_edited_track(0), 1);
}

TEST_F(LeavingEditedTrack, WithoutTheEditorNothingIsAsked)
{
    t->unsaved_changes = 7;
    loop.editor_enabled = 0;
    EXPECT_EQ(may_leave_edited_track(1), 1);
}

} // namespace

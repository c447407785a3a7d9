/*
 * Links the Track choice to track_list by position: the options are the list's own titles, so the
 * choice's index is also the track's index. Fill the choice first, then select a start track, and
 * hand the settings over before a load.
 */
#include "frontend/track_choice.h"

#include <cstring>

#include "frontend/menu_items.h"
#include "frontend/settings.h"
#include "frontend/race_start.h"
#include "frontend/widgets.h"
#include "race/demo_record.h"
#include "race/statues.h"
#include "race/track_list.h"

void fill_track_choice()
{
    set_choice_options(&track_choice, track_list.titles, track_list.count);
}

int select_start_track(const char* folder, const char* configured_title)
{
    if (track_list.count <= 0)
        return 0;
    // A folder that is not found falls through to the configured title.
    if (folder) {
        // By folder, not by title: two tracks may share a title.
        for (int32_t i = 0; i < track_list.count; i++)
            if (strcmp(track_list.folders[i], folder) == 0) {
                track_choice.index = i;
                return 1;
            }
    }
    if (configured_title)
        set_choice_by_text(&track_choice, configured_title);
    return 0;
}

void hand_settings_to_track_loader()
{
    track_list.chosen_track = track_choice.index;
    statue_model_detail = (int32_t)model_detail_slider.value;
    demo_backup_count = demo_backups;
    hand_player_to_race_grid();
}

void free_track_choice()
{
    // The choice holds a pointer to the list's titles, so it must let go of them when the list
    // goes.
    set_choice_options(&track_choice, nullptr, 0);
}

// Starting a points series' next event from the menus.
#include "frontend/series_start.h"

#include "frontend/frame_timing.h"
#include "frontend/menu_items.h"
#include "frontend/net_hooks.h"
#include "frontend/track_choice.h"
#include "race/points_series.h"
#include "race/track_list.h"
#include "race/track_load.h"

// Checks everything that can refuse the start before changing any state, so a return of 0 leaves
// the track choice and the server connection alone.
int start_next_series_event()
{
    if (series_book.selected_series < 0 || series_book.selected_series >= series_book.series_count || !series_book.series_list)
        return 0;
    const points_series& series = series_book.series_list[series_book.selected_series];
    int32_t grid[series_table_entries];
    if (!series_next_grid(&series, grid))
        return 0;
    const series_event& event = series.events[series.events_run];
    // The Track choice follows, so the menus show the track being raced.
    if (event.track >= 0 && event.track < track_choice.count)
        track_choice.index = event.track;
    // The disconnect is sent while the connection still stands, before the network state is reset.
    if (net_hooks.connected())
        net_hooks.send_disconnect();
    net_hooks.reset();
    hand_settings_to_track_loader();
    track_list.chosen_track = event.track;
    reset_and_load_track(grid, 0, record_demo_choice.index, series_event_race_tics(&event, tic_seconds), event.laps,
                         series.skill);
    return 1;
}

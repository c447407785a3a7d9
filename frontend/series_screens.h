// The points series screens: the list of series (screen 4) and one series'
// standings (screen 5), from which its next event is entered or practised.
// The standings table has one column per scoring event (an event carrying a
// place points table; the events without one before it are the earlier
// races of the same event), 8 columns per block, every block ordered by the
// totals up to its last column.
#pragma once
#include <cstdint>

#include "frontend/widgets.h"
#include "race/points_series.h"

// The series page of the Points Series screen.
extern int32_t series_page;
void fill_series_page(int32_t page);
// Start-up with the series read: series 0 selected, none entered, page 0.
void reset_series_choice();

// 1 when the event carries a place points table.
int series_event_scores(const series_event* event);
// The scoring events' indexes in event order; returns how many.
int32_t series_scoring_events(const points_series* series, int32_t* out);
// A rider's points over scoring columns 0..last_column.
int32_t series_rider_total(const points_series* series, const int32_t* scoring, int32_t last_column,
                           int32_t rider);
// The table's cell of one rider in one scoring column: "-" before any of
// its races ran, "- (3-)" while races of it are still to come, else the
// points and the positions, "12 (3)" or "12 (3-5)".
void series_event_cell(const points_series* series, const int32_t* scoring, int32_t column, int32_t rider,
                       char* out, int size);
// The riders (0..rider_count, the player last) in the order of a block
// whose last column is `last_column`: more points first; equal totals by
// the better place in the latest scoring event run within the block's
// columns, then by index.
void series_block_order(const points_series* series, const int32_t* scoring, int32_t last_column,
                        int32_t* order);

void draw_points_series_screen();
void points_series_key(uint32_t key);
hit_rect* const* points_series_items();
void draw_series_standings();
void series_standings_key(uint32_t key);
hit_rect* const* series_standings_items();

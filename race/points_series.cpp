// The points series records and the series choice of the menus.
#include "race/points_series.h"

points_series* series_list;
int32_t series_count;
int32_t selected_series;
int32_t entered_series = -1;
int32_t entered_series_events_run = -1;

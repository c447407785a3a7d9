/*
 * Finds rows of the fixed bike table by name, by class or through a rider slot, and converts a
 * row's setup ranges into menu units. Lookups return pointers into the table itself, so nobody
 * frees them, and they return NULL when nothing matches. The value getters read the row without a
 * check, so callers must test a lookup's result first.
 */
#include "bike/bike_info.h"

#include <cstring>

#include "bike/rider_slot.h"

const bike_info* bike_info_lookup(const char* name)
{
    if (!name) return nullptr;
    for (int i = 0; i < BIKE_TABLE_ROWS; i++)
        if (strcmp(bike_table[i].name, name) == 0) return &bike_table[i];
    return nullptr;
}

static const bike_info* first_row_containing(const char* part)
{
    for (int i = 0; i < BIKE_TABLE_ROWS; i++)
        if (strstr(bike_table[i].name, part)) return &bike_table[i];
    return nullptr;
}

// Table order decides which row is picked. A NULL name, or one without "125" such as an unknown
// "450f" bike, gets the "250f" row.
const bike_info* bike_info_class_fallback(const char* name)
{
    if (name && strstr(name, "125")) return first_row_containing("125");
    return first_row_containing("250f");
}

int bike_info_index(const bike_info* row)
{
    if (row < bike_table || row >= bike_table + BIKE_TABLE_ROWS) return -1;
    return (int)(row - bike_table);
}

const bike_info* rider_get_bike_info(const rider_slot* slot)
{
    // The index is checked on each call, so a slot with no valid bike gives NULL, which
    // rider_get_bike_class passes on.
    if (slot->bike < 0 || slot->bike >= BIKE_TABLE_ROWS) return nullptr;
    return &bike_table[slot->bike];
}

const char* rider_get_bike_class(const rider_slot* slot)
{
    const bike_info* row = rider_get_bike_info(slot);
    return row ? row->bike_class : nullptr;
}

// Interpolates in single precision and converts to the shown unit in double,
// so that every menu shows the same digits for the same setting.
static float display_value(const float range[2], float s, double factor)
{
    if (s < 0) s = 0;
    if (s > 1) s = 1;
    // Linear between the two ends, which may also run downwards: a range of 0.1 to 0.2 feet at s
    // 0.25 gives 0.125 feet, shown as 38.1 mm.
    float value = range[0] + s * (range[1] - range[0]);
    return (float)(value * factor);
}

// Pounds to kilograms over feet to millimetres; the fork's stored rate covers
// both legs, and the menu shows one.
static const double shock_rate_factor = 0.0014881639448175144;
// Half of the shock factor, so 600 lbf/ft for both legs shows as about 0.446 kg/mm.
static const double fork_rate_factor = 0.0007440819724087572;
static const double feet_to_mm = 304.8;

float bike_info_get_fork_spring_rate(const bike_info* row, float s)
{
    return display_value(row->fork_spring_rate, s, fork_rate_factor);
}

float bike_info_get_fork_preload(const bike_info* row, float s)
{
    return display_value(row->fork_preload, s, feet_to_mm);
}

float bike_info_get_fork_oil_level(const bike_info* row, float s)
{
    return display_value(row->fork_oil_level, s, feet_to_mm);
}

float bike_info_get_shock_spring_rate(const bike_info* row, float s)
{
    return display_value(row->shock_spring_rate, s, shock_rate_factor);
}

float bike_info_get_shock_preload(const bike_info* row, float s)
{
    return display_value(row->shock_preload, s, feet_to_mm);
}

float bike_info_get_front_sprocket(const bike_info* row)
{
    return row->front_sprocket;
}

float bike_info_get_rear_sprocket(const bike_info* row)
{
    return row->rear_sprocket;
}

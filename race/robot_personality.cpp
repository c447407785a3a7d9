/*
 * Looks a personality name up in a fixed table and stores the index of its row in a rider slot.
 */
#include "race/robot_personality.h"

#include <cstring>

#include "bike/rider_slot.h"
#include "platform/log.h"

const auto_pilot_personality auto_pilot_personalities[ROBOT_PERSONALITIES] = {
    {"empty", 0, 0, 0, 0, 0},
    {"steady", 0, 0, 1, 0.2f, 0.4f},
    {"dusty", 2, 1, 10, 0.2f, 0.4f},
    {"brisk", 1, 0, 10, 0, 0.1f},
    {"tester", 3, 3, 1, 0.2f, 0.4f},
};

int32_t set_auto_pilot_personality(int32_t slot, const char* name)
{
    int32_t index = 0;
    // Index 0 doubles as the mark for no match, which is why the search starts at row 1 and ends
    // once index is set.
    for (int32_t i = 1; i < ROBOT_PERSONALITIES && !index; i++)
        if (name && strcmp(auto_pilot_personalities[i].name, name) == 0) index = i;
    if (!index) {
        log_printf("auto pilot personality '%s' not found\n", name ? name : "");
        index = 1;
    }
    if (slot >= 0 && slot < RIDER_SLOTS) rider_slots[slot].personality = index;
    return index;
}

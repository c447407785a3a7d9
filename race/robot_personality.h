// Robot personalities: how a robot's auto pilot weighs the racing lines it
// chooses from, alone and while leading, and how quickly it reacts to the
// gate drop. A slot's personality index names a row; 0 means the slot is
// not driven by the auto pilot.
#pragma once
#include <cstdint>

enum { ROBOT_PERSONALITIES = 5 };

struct auto_pilot_personality {
    const char* name;
    int32_t planning_mode;
    int32_t planning_mode_leading; // while ahead by more than the lead threshold
    float lead_threshold; // seconds
    float reaction_min; // seconds after the gate drop
    float reaction_max;
};

extern const auto_pilot_personality auto_pilot_personalities[ROBOT_PERSONALITIES];

// Gives the slot the personality of that name (rows 1 to 4; "empty" is
// not one that can be asked for) and returns its index. An unknown name is
// logged and gives row 1.
int32_t set_auto_pilot_personality(int32_t slot, const char* name);

// Mode 11: picking, moving and aiming the course's timing gates, and the AI
// switch point marks of their lap entries. A gate is a half disc at its
// position opening toward its direction; its handle lies on that direction
// at the gate's radius. The editor changes the course's own records; saving
// writes them to "timing_gates".
#pragma once
#include <cstdint>

// Press: the gate whose position (drag the body) or handle (aim it) lies
// under the pointer, else the gate whose half disc holds the pointer, else
// none.
void timing_gate_press();
// Held, each tic: moves or aims the selected gate; nothing while the edit
// lock is set. Aiming at the gate's own position is ignored.
void timing_gate_held();
// The selected gate's lap entries made switch points (1) or marked as not
// (0); nothing on an empty lap table.
void set_switch_point(int32_t set);
// "Switch Point: Yes", "No", "Mixed" or "Gate not referenced".
const char* switch_point_label();

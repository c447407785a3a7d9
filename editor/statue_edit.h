// Mode 13: picking statues by body or heading handle, dragging and turning
// them, copying ('d'), deleting ('x', Delete) and spacing a run of them
// evenly ('i'). The start-gate statues can be picked but are placed by their
// gate's record, so they are never moved, turned or deleted; every change but picking waits
// while the edit lock is set.
#pragma once
#include <cstdint>

// The heading that points along `angle`, brought into [-pi, pi); a heading
// marked as not tilted to the ground (-2 pi or less) keeps its mark.
float statue_turned_heading(float old_heading, double angle);
// Press: the first statue under the pointer (drag it), else the first whose
// heading handle is (turn it), else none.
void statues_press();
// Held, each tic: moves or turns the selected statue.
void statues_held();
// 'i': the statues after the selected one, all of its model and texture,
// spaced evenly between it and the last; "Bad match for interpolate!" else.
void interpolate_statues();
// The keys of mode 13 ('d', 'x', Delete); 1 when used.
int statue_key(uint32_t code, int32_t pressed);

// Mode 12: picking, painting and deleting the track's billboards. Only the
// track's own billboards (from the first of the "billboards" file on) are
// picked, painted from or deleted: the dirt particles' and flaggers' belong
// to the race. Repeated presses where several overlap pick them in turn.
#pragma once
#include <cstdint>

// Press: the next billboard under the pointer after the selected one becomes
// the selection (the Height slider takes its height); on empty ground with a
// selection, a copy of it is painted there.
void billboards_press();
// Held, each tic: paints another copy once the pointer is a copy's width
// (times the Spacing slider) clear of every billboard.
void billboards_held();
// Appends a copy of the selected billboard at (x, z); it becomes the painted
// billboard.
void paint_billboard_copy(float x, float z);
// The keys of mode 12 ('x', Delete: removes the billboard under the
// pointer); 1 when used.
int billboard_key(uint32_t code, int32_t pressed);

// The running-order board that scrolls across the top of the trackside view
// (place, number, name and gap to the leader of every rider, then one blank
// entry, round and round), the lap box at its right end, and the caption with
// the name of a remote or replayed rider. The board moves by the frame loop's
// running clock, so a recorded race shows the same board every time.
#pragma once
#include <cstdint>

// The board and the lap box over the current view.
void draw_running_order();
// The slot's rider name centred near the bottom, for a history-driven slot
// with a name; nothing otherwise.
void draw_rider_caption(int32_t slot);

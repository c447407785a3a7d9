// The timing gates drawn over the terrain in mode 11: each gate as the half
// disc it opens toward, rings at its position and at its aiming handle, and
// its index as a number; the selected gate in white.
#pragma once

void draw_gate_markers();

// The track's billboards drawn over the terrain in mode 12: a circle of each
// one's half width and a ring at its place; the selected one in white.
#pragma once

void draw_billboard_markers();

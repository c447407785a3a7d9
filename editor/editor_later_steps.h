// Steps of the editor's modes whose work is built after the editor's core:
// tile painting and decals. Each
// is a named call in its place in the core's order and does nothing (or
// answers "none") until its module fills it in.
#pragma once
#include <cstdint>





// ---- Tiles and decals ----
// Mode 14, held: paints tiles every 32nd tic.
void tilemap_held();
// Mode 15: pick, or stamp a copy; held, drag, turn or paint copies.
void decals_press();
void decals_held();

// ---- Keys of mode 15 ----
// 1 when the current mode used the key.
int editor_mode_key(uint32_t code, int32_t pressed);

// ---- The modes' overlays, drawn over the terrain ----
void draw_decal_markers();

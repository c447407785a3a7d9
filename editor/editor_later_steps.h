// Steps of the editor's modes whose work is built after the editor's core:
// snapping statues to gradients, tile painting and decals. Each
// is a named call in its place in the core's order and does nothing (or
// answers "none") until its module fills it in.
#pragma once
#include <cstdint>

// ---- Statues ----
// Puts the selected statue on the selected gradient.
void snap_statue_to_gradient();












// ---- The modes' overlays, drawn over the terrain ----
void draw_statue_wireframes();
void draw_collision_spheres();
void draw_gate_markers();
void draw_billboard_markers();
void draw_statue_markers();


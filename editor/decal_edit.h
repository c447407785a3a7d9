// Mode 15: picking a decal by its centre (to drag it) or its handle (to turn
// it), stamping copies of the current decal on empty ground and laying
// chains of them while the button is held, and the mode's keys: select
// near the cursor ('M' by the brush radius, 'm' toggling one), delete ('X'
// by the brush radius, 'x' and Delete one), copy one step on ('d') and pull
// the selection in or push it out ('{', '}'). A copy is placed and turned by
// the Orientation choice and inserted at the Level choice's place in the
// drawing order; the selection is copied along with the current decal.
#pragma once
#include <cstdint>

// Copies the current decal (and the selection) to the next place: with step
// 1 one Spacing step from it toward the cursor, with step 0 at the cursor.
// The copy becomes the current decal and the copies the selection.
void duplicate_decal(int32_t step);

// Press: the first shown decal under the cursor (drag it), else the first
// whose handle is (turn it), else a copy stamped at the cursor.
void decals_press();
// Held, each tic: drags or turns the current decal with the selection, or
// stamps the next copy once the cursor is a step away.
void decals_held();

// The keys of mode 15; 1 when the key is one of them.
int editor_mode_key(uint32_t code, int32_t pressed);

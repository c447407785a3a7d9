// Input dispatch: each input event of a tic, in time-stamp order, goes to
// the quit request, the held controls, the binding capture, Esc and the
// menus, and then the game keys (chat, pause, single step, view cycling,
// demo seeking, the viewed rider, screenshot, camera choice). Once per
// frame the menu selection follows the mouse pointer.
#pragma once
#include <cstdint>

// One event; the events of a frame come after its menu_mouse_motion.
void dispatch_input_event(uint32_t code, int32_t pressed);
// Hover and drag over the open menu, once per frame after the mouse axes
// are read.
void menu_mouse_motion(int32_t x, int32_t y, int32_t previous_x, int32_t previous_y);

// The slot the Previous Bike (-1) or Next Bike (+1) key moves the view to
// along the running standings, or `viewed` itself with no rows.
int32_t standings_neighbour(int32_t viewed, int32_t step);

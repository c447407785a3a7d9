// The Multiplayer screen: connects to the race server the Server field
// names and disconnects from it, asks the server to restart the race, and,
// while racing on a server, lists its riders with their pings. Page Up and
// Page Down on the Server field browse the servers connected to before.
#pragma once
#include <cstdint>

#include "frontend/widgets.h"

// The Server field's Page Up (+1) and Page Down (-1) over the server
// history; the browse position is server_browse_position.
void browse_server_history(int32_t step);

void draw_multiplayer_screen();
void multiplayer_screen_key(uint32_t key);
hit_rect* const* multiplayer_screen_items();

// The Graphics/Sound Setup and Advanced Graphics Setup screens: the display
// mode and its switch, the camera settings, the volumes, the four graphics
// presets with a label naming the one the settings match, and the detail
// settings of the ground, the models and the effects. Three of the settings
// have live copies that the running game reads: the roost particle limit,
// the treadmark limit and the reflections switch.
#pragma once
#include <cstdint>

#include "frontend/widgets.h"

// Copies Roost Density, Treadmark Limit and Enable Reflections into the
// values the game reads while it runs.
void refresh_live_graphics_copies();

// The display-mode request of the Switch button for a Video Mode index:
// "Windowed" asks for a window of the configured size, any other entry for
// fullscreen at its size. 0 for an index outside the list.
struct display_mode_request {
    int32_t width, height;
    uint32_t flags;
};
int video_mode_request(int32_t index, display_mode_request* out);

void draw_graphics_screen();
void graphics_screen_key(uint32_t key);
hit_rect* const* graphics_screen_items();
void draw_advanced_graphics_screen();
void advanced_graphics_screen_key(uint32_t key);
hit_rect* const* advanced_graphics_screen_items();

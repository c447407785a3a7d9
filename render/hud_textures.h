// The pictures the HUD and the menus draw, loaded once at start-up before
// the first track load, so that they carry generation 0 and stay for the
// whole run. Each is loaded without detail reduction.
#pragma once
#include "render/gl_init.h"

extern texture_id tach_texture;
extern texture_id shifter_texture;
extern texture_id pitboard_texture;
extern texture_id title_texture;

// Loads "!@tach.png", "!@shifter.png", "!@pitboard.png" and "!@title.png"
// through the registry; a picture that cannot be loaded stays 0.
void load_hud_textures();

// The last GL work of shutdown, while the context still exists: textures,
// models and fonts, each step announced on the loading screen.
#pragma once

void delete_textures_models_and_fonts();

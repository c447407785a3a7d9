/*
 * Gathers the menu settings that a race reset reads: the local player's identity and appearance go
 * into race_grid_settings, and the gate choices become a grid array that the caller owns. Both
 * functions read the settings as they stand at the call, so later menu changes need another call.
 */
#include "frontend/race_start.h"

#include "frontend/menu_items.h"
#include "frontend/program_options.h"
#include "frontend/rider_setup.h"
#include "frontend/variants.h"
#include "frontend/widgets.h"
#include "race/race_grid.h"

namespace {

// The grid takes NULL for "the bike's own texture".
const char* texture_or_null(int list, const menu_choice* choice)
{
    // An empty appearance name means that no variant is chosen.
    const char* name = appearance_name(list, choice);
    return name[0] ? name : nullptr;
}

} // namespace

void hand_player_to_race_grid()
{
    grid_rider& player = race_grid_settings.local_player;
    player.number = number_field.text;
    player.bike = choice_text(&bike_choice);
    player.name = name_field.text;
    player.rider_texture = texture_or_null(variant_riding_gear, &rider_texture_choice);
    player.head_texture = texture_or_null(variant_helmet, &head_texture_choice);
    player.bike_texture = texture_or_null(variant_bike_graphics, &bike_texture_choice);
    player.wheel_texture = texture_or_null(variant_wheel_graphics, &wheel_texture_choice);
    race_grid_settings.practice = program_options.practice;
}

void starting_line_grid(int32_t grid[RIDER_SLOTS])
{
    // A gate's option index is itself the grid code, so reordering the options would change what a
    // grid means.
    for (int32_t g = 0; g < RIDER_SLOTS; g++) grid[g] = g < gate_count ? gate_choices[g].index : 0;
}

/*
 * Applies, recognises and names four fixed sets of graphics settings, and keeps a newest-first
 * list of server names. Both preset tables hold pointers to the live menu items, so applying a
 * preset writes straight into the menu state and matching reads it back, with no record of which
 * preset was chosen last. A setting changed by hand therefore turns the report to Custom, and
 * changing it back restores the preset's name.
 */
#include "frontend/presets.h"

#include "frontend/graphics_screens.h"
#include "frontend/menu_items.h"

#include <cstring>

// Each setting's value in presets 0..3: a slider's value or a choice's index.
struct preset_slider_row {
    menu_slider* slider;
    double values[graphics_preset_count];
};
struct preset_choice_row {
    menu_choice* choice;
    int32_t values[graphics_preset_count];
};

static const preset_slider_row preset_sliders[] = {
    {&terrain_resync_rate_slider, {0, 0, 4, 8}},
    {&treadmark_limit_slider, {100000, 0, 100000, 1000000}},
    {&roost_density_slider, {1000, 0, 1000, 1000}},
    {&model_texture_detail_slider, {9, 7, 9, 10}},
    {&model_detail_slider, {50, 25, 50, 75}},
    {&ground_texture_update_rate_slider, {1, 1, 1, 16}},
    {&ground_detail_slider, {70, 50, 70, 90}},
};

// Shader programs, lens flares and reflections share one row.
static const preset_choice_row preset_choices[] = {
    {&use_shader_choice, {1, 0, 1, 1}},
    {&lens_flare_choice, {1, 0, 1, 1}},
    {&reflections_choice, {1, 0, 1, 1}},
    {&render_texture_choice, {0, 2, 4, 4}},
    {&texture_compress_choice, {0, 1, 1, 0}},
    {&ground_mipmaps_choice, {1, 1, 1, 1}},
    {&ground_texture_dim_new_choice, {3, 3, 4, 5}},
    {&ground_texture_levels_choice, {5, 2, 5, 7}},
    {&ground_mesh_dim_choice, {4, 4, 4, 4}},
};

void apply_graphics_preset(int index)
{
    if (index < 0 || index >= graphics_preset_count)
        return;
    // The index picks one column from each row: preset 1 sets the treadmark slider to 0 and the
    // model detail slider to 25.
    for (const preset_slider_row& row : preset_sliders)
        row.slider->value = row.values[index];
    for (const preset_choice_row& row : preset_choices)
        row.choice->index = row.values[index];
    // The running game reads these three through their live copies, which
    // must not keep the values of the settings the preset replaced.
    refresh_live_graphics_copies();
}

int graphics_preset_matches(int index)
{
    if (index < 0 || index >= graphics_preset_count)
        return 0;
    // Exact comparison of doubles works because the table holds whole numbers and applying a
    // preset stores them unchanged.
    for (const preset_slider_row& row : preset_sliders)
        if (row.slider->value != row.values[index])
            return 0;
    for (const preset_choice_row& row : preset_choices)
        if (row.choice->index != row.values[index])
            return 0;
    return 1;
}

const char* graphics_preset_report()
{
    // These names follow the column order of the two tables, so reordering one means reordering
    // the other.
    static const char* const reports[graphics_preset_count] = {
        "Current Settings: Compatibility", "Current Settings: High FPS", "Current Settings: Normal",
        "Current Settings: High Detail"};
    for (int i = graphics_preset_count - 1; i >= 0; i--)
        if (graphics_preset_matches(i))
            return reports[i];
    return "Current Settings: Custom";
}

char server_name_history[server_history_entries][server_history_bytes];
int32_t server_browse_position = -1;

void clear_server_history()
{
    memset(server_name_history, 0, sizeof server_name_history);
}

void remember_server_name()
{
    const char* server = server_field.text;
    // Only the newest entry is compared, so connecting to A, B and then A again lists A twice.
    if (!server[0] || strcmp(server, server_name_history[0]) == 0)
        return;
    // Entries 0 to 14 move to 1 to 15 and the oldest drops out. The ranges overlap, which memmove
    // allows and memcpy does not.
    memmove(server_name_history[1], server_name_history[0],
            sizeof server_name_history[0] * (server_history_entries - 1));
    // The field holds at most 127 characters, which an entry keeps whole.
    strncpy(server_name_history[0], server, server_history_bytes - 1);
    server_name_history[0][server_history_bytes - 1] = 0;
    server_browse_position = -1;
}

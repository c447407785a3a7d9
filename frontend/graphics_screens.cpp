// The Graphics/Sound Setup and Advanced Graphics Setup screens.
#include "frontend/graphics_screens.h"

#include "frontend/menu_items.h"
#include "frontend/menus.h"
#include "frontend/presets.h"
#include "frontend/program_options.h"
#include "platform/display.h"
#include "platform/main_handles.h"
#include "render/command_queue.h"
#include "render/font_text.h"
#include "render/gl_direct.h"
#include "render/gl_init.h"
#include "render/render_options.h"

namespace {

// The distance from one row to the next: an item one unit high plus three borders.
const float row_step = 1.0f + 3.0f * item_border;
const float graphics_width = 47.33f;
const float preset_width = 23.33f;

// Entry i here is menu item 8 + i, and entry i of the slider list below is item 10 + i. Drawing
// and key handling both index by that rule, so a reordered list moves both together, but the
// rectangle table must be changed to match.
menu_choice* const camera_choices[2] = {&hide_rider_choice, &rigid_camera_choice};
menu_slider* const graphics_sliders[8] = {&fov_slider,
                                          &first_person_height_slider,
                                          &first_person_angle_slider,
                                          &first_person_gimbal_slider,
                                          &third_person_height_slider,
                                          &third_person_distance_slider,
                                          &volume_slider,
                                          &comp_volume_slider};

// The position in this table is the item number that the draw and key functions use: 0 back, 1
// advanced, 2 to 5 presets, 6 video mode, 7 switch, 8 and 9 camera choices, 10 to 17 sliders. The
// null entry ends the list and is not part of graphics_count.
hit_rect* const graphics_table[] = {
    &graphics_back_button.rect, &advanced_graphics_button.rect,   &preset_buttons[0].rect,
    &preset_buttons[1].rect,    &preset_buttons[2].rect,          &preset_buttons[3].rect,
    &video_mode_choice.rect,    &switch_mode_button.rect,         &hide_rider_choice.rect,
    &rigid_camera_choice.rect,  &fov_slider.rect,                 &first_person_height_slider.rect,
    &first_person_angle_slider.rect, &first_person_gimbal_slider.rect, &third_person_height_slider.rect,
    &third_person_distance_slider.rect, &volume_slider.rect,      &comp_volume_slider.rect,
    nullptr};
const int32_t graphics_count = 18;

// Advanced Graphics Setup items 1..14: a slider or a choice each.
struct advanced_item {
    // Exactly one of the two pointers is set in each entry; users test the slider first and
    // otherwise take the choice without a check.
    menu_slider* slider;
    menu_choice* choice;
};
// Entry i is menu item i + 1, because item 0 is the back button. Adding an entry also means
// raising the loop bounds of 14, the item count of 15 and the 16 slots of the rectangle table.
const advanced_item advanced_items[14] = {
    {&ground_detail_slider, nullptr},
    {nullptr, &ground_mesh_dim_choice},
    {nullptr, &ground_texture_levels_choice},
    {nullptr, &ground_texture_dim_new_choice},
    {&ground_texture_update_rate_slider, nullptr},
    {nullptr, &ground_mipmaps_choice},
    {nullptr, &texture_compress_choice},
    {&model_detail_slider, nullptr},
    {&model_texture_detail_slider, nullptr},
    {&roost_density_slider, nullptr},
    {&treadmark_limit_slider, nullptr},
    {&terrain_resync_rate_slider, nullptr},
    {nullptr, &lens_flare_choice},
    {nullptr, &reflections_choice},
};

// The slider value loses its fraction in the cast, and the renderer's copy is then taken from the
// stored option so that the two agree.
void refresh_roost_limit()
{
    program_options.roost_limit = (int32_t)roost_density_slider.value;
    render_options.roost_density = program_options.roost_limit;
}

void refresh_treadmark_limit()
{
    program_options.treadmark_limit = (int32_t)treadmark_limit_slider.value;
    render_options.treadmark_limit = program_options.treadmark_limit;
}

void refresh_reflections()
{
    program_options.reflections = reflections_choice.index;
    render_options.reflections = program_options.reflections;
}

} // namespace

// Overwrites all three live values with what the menu items hold, including any that the command
// line had set differently.
void refresh_live_graphics_copies()
{
    refresh_roost_limit();
    refresh_treadmark_limit();
    refresh_reflections();
}

// Returns 0 and leaves `out` untouched for an index outside the list or when there is no list. The
// windowed entry is one of the list's indices, but takes its size from the program options and
// carries no fullscreen flag.
int video_mode_request(int32_t index, display_mode_request* out)
{
    if (index < 0 || index >= video_mode_count || !video_modes)
        return 0;
    if (index == video_mode_windowed) {
        *out = {program_options.window_width, program_options.window_height, 0};
        return 1;
    }
    *out = {video_modes[index].width, video_modes[index].height, mode_word_fullscreen};
    return 1;
}

// Draws in two layouts, each begun and ended in turn: the standard frame with the back and
// advanced buttons, then a wider block for everything else. The item numbers compared with
// menu_item must follow the order of graphics_table, or the highlight and the key handling would
// disagree.
void draw_graphics_screen()
{
    menu_pen pen;
    menu_scale scale;
    begin_standard_frame("Graphics/Sound Setup", &graphics_back_button, &pen, &scale);
    menu_move_pen(&pen, &scale, 0.0f, -row_step);
    draw_menu_item(&advanced_graphics_button, menu_item == 1, &pen, &scale, item_width, 0.5f);
    end_standard_frame(&pen, &scale);

    begin_menu_layout(36.0f, 0.0f, -6.125f, &pen, &scale);
    menu_move_pen(&pen, &scale, 12.0f, -1.875f);
    draw_menu_label(graphics_preset_report(), &colours_label.text, &colours_label.box, preset_width, 0.5f);
    // Items 2 to 5 are kept for the presets, so a fifth one would share number 6 with the video
    // mode.
    for (int i = 0; i < graphics_preset_count; i++) {
        menu_move_pen(&pen, &scale, 0.0f, -row_step);
        draw_menu_item(&preset_buttons[i], menu_item == 2 + i, &pen, &scale, preset_width, 0.5f);
    }
    // Takes back the 12 units moved across for the narrower preset column, so the full-width rows
    // start at the left again.
    menu_move_pen(&pen, &scale, -12.0f, -1.875f);
    draw_menu_choice(&video_mode_choice, menu_item == 6, &pen, &scale, graphics_width, 0.0f, 0.5f);
    menu_move_pen(&pen, &scale, 0.0f, -row_step);
    draw_menu_item(&switch_mode_button, menu_item == 7, &pen, &scale, graphics_width, 0.5f);
    menu_move_pen(&pen, &scale, 0.0f, -1.875f);
    for (int i = 0; i < 2; i++) {
        // The pen already stands on the first row, so only later rows step down.
        if (i)
            menu_move_pen(&pen, &scale, 0.0f, -row_step);
        draw_menu_choice(camera_choices[i], menu_item == 8 + i, &pen, &scale, graphics_width, 0.0f, 0.5f);
    }
    for (int i = 0; i < 8; i++) {
        menu_move_pen(&pen, &scale, 0.0f, -row_step);
        draw_menu_slider(graphics_sliders[i], menu_item == 10 + i, &pen, &scale, graphics_width, 0.0f, 0.5f);
    }
    menu_move_pen(&pen, &scale, 23.67f, -1.5f);
    draw_text_centred_shadowed(1.0f, 0.0f, 0.0f, 1.0f, -12.5f, 12.5f,
                               "Some settings will not take effect until next restart");
    qzglTranslatef(0.0f, -1.0f, 0.0f);
    qzglScalef(0.75f, 0.75f, 0.75f);
    // -16.667 to 16.667 at three quarters' size spans the same width.
    draw_text_centred_shadowed(1.0f, 1.0f, 1.0f, 1.0f, -16.667f, 16.667f, "Driver info:");
    const char* const driver[3] = {gl_info.vendor, gl_info.renderer, gl_info.version};
    // These lines are drawn after the scaling, so each step of 1 moves down 0.75 of a layout unit.
    // A driver string that is null is shown as the word NULL.
    for (const char* text : driver) {
        qzglTranslatef(0.0f, -1.0f, 0.0f);
        draw_text_centred_shadowed(1.0f, 1.0f, 1.0f, 1.0f, -16.667f, 16.667f, text ? text : "NULL");
    }
    end_layout();
}

// The selection moves first and menu_item is read afterwards, so the key is offered to the item
// selected now. The tests then run up through the item numbers, each branch returning, which lets
// the later ones check only an upper bound.
void graphics_screen_key(uint32_t key)
{
    move_menu_item(key, graphics_count);
    const int32_t item = menu_item;
    if (item == 0 || item == 1) {
        menu_button* button = item == 0 ? &graphics_back_button : &advanced_graphics_button;
        if (menu_key_activates(button, key))
            open_menu_screen(item == 0 ? menu_parent_screen(screen_graphics) : screen_advanced_graphics);
        return;
    }
    if (item <= 5) {
        // Item 5, for example, is preset 3.
        if (menu_key_activates(&preset_buttons[item - 2], key))
            apply_graphics_preset(item - 2);
        return;
    }
    if (item == 6) {
        handle_choice_key(&video_mode_choice, key);
        return;
    }
    if (item == 7) {
        display_mode_request request;
        // Changing the video mode choice alone switches nothing; only this button sends the
        // request, and an index without a usable mode ends here.
        if (!menu_key_activates(&switch_mode_button, key) || !video_mode_request(video_mode_choice.index, &request))
            return;
        if (main_display)
            request_display_mode(main_display, request.width, request.height, request.flags);
        // Recorded even when there is no main_display and so no request was sent.
        current_video_mode = video_mode_choice.index;
        return;
    }
    if (item <= 9) {
        handle_choice_key(camera_choices[item - 8], key);
        return;
    }
    // What remains is 10 to 17, so item 17 reaches the last slider, entry 7.
    handle_slider_key(graphics_sliders[item - 10], key);
}

hit_rect* const* graphics_screen_items()
{
    return graphics_table;
}

void draw_advanced_graphics_screen()
{
    menu_pen pen;
    menu_scale scale;
    begin_standard_frame("Advanced Graphics Setup", &advanced_graphics_back_button, &pen, &scale);
    menu_move_pen(&pen, &scale, 0.0f, -2.875f);
    for (int i = 0; i < 14; i++) {
        if (i)
            menu_move_pen(&pen, &scale, 0.0f, -row_step);
        const advanced_item& a = advanced_items[i];
        if (a.slider)
            draw_menu_slider(a.slider, menu_item == i + 1, &pen, &scale, 41.997f, 0.0f, 0.5f);
        else
            draw_menu_choice(a.choice, menu_item == i + 1, &pen, &scale, 41.997f, 0.0f, 0.5f);
    }
    end_standard_frame(&pen, &scale);
}

// Item 0 is the back button and the other 14 come from advanced_items, whose entries are found at
// menu_item - 1. The live copies are matched by the address of the control, not by its number, so
// reordering the list does not upset them.
void advanced_graphics_screen_key(uint32_t key)
{
    move_menu_item(key, 15);
    if (menu_item == 0) {
        if (menu_key_activates(&advanced_graphics_back_button, key))
            open_menu_screen(menu_parent_screen(screen_advanced_graphics));
        return;
    }
    const advanced_item& a = advanced_items[menu_item - 1];
    if (a.slider)
        handle_slider_key(a.slider, key);
    else
        handle_choice_key(a.choice, key);
    // Each live copy follows its own item only: a value the command line
    // gave the others stays until they are changed here.
    if (a.slider == &roost_density_slider)
        refresh_roost_limit();
    else if (a.slider == &treadmark_limit_slider)
        refresh_treadmark_limit();
    else if (a.choice == &reflections_choice)
        refresh_reflections();
}

// The table is static so that the returned pointer stays valid after the call. Every call fills in
// the same addresses, in item order, with one slot for the back button, 14 for the items and a
// null at the end.
hit_rect* const* advanced_graphics_screen_items()
{
    static hit_rect* table[16];
    table[0] = &advanced_graphics_back_button.rect;
    for (int i = 0; i < 14; i++)
        table[i + 1] = advanced_items[i].slider ? &advanced_items[i].slider->rect : &advanced_items[i].choice->rect;
    table[15] = nullptr;
    return table;
}

// The editor started on a small in-memory terrain, with the window's size,
// the mouse and the menu key codes set as the frame loop would set them.
// Every panel record starts at its initial value and with no hit area.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "editor/editor_input.h"
#include "editor/editor_panel.h"
#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "frontend/widgets.h"
#include "tests/terrain/terrain_fixture.h"

// Codes the editor reads from the window record, as the platform names them.
const uint32_t key_up = 0x1052, key_down = 0x1051, key_left = 0x1050, key_right = 0x104f;
const uint32_t key_enter = 0x1028, mouse_left = 0x2000, mouse_right = 0x2002;

inline float gentle_hill(int32_t c, int32_t r)
{
    return 0.25f * (float)c - 0.125f * (float)r + 3.0f;
}

// The panel's settings as the program starts with them, and no hit areas.
inline void reset_panel_settings()
{
    zoom_slider.value = 1;
    strength_slider.value = 3;
    focus_slider.value = 0.5;
    radius_slider.value = 64;
    submode_choice.index = 0;
    tile_slider.value = 0;
    billboard_height_slider.value = 0;
    granularity_slider.value = 0;
    segment_type_choice.index = 0;
    for (int i = 0; editor_panel_rects[i]; i++) clear_hit_rect(editor_panel_rects[i]);
}

class EditorTest : public ::testing::Test {
protected:
    // 17 x 17 heights, 2 ft apart: a 32 ft field.
    test_terrain field{3, 2.0f, gentle_hill};
    terrain* t = field.t;

    void SetUp() override
    {
        menu_keys = {};
        menu_keys.up = key_up;
        menu_keys.down = key_down;
        menu_keys.left = key_left;
        menu_keys.right = key_right;
        menu_keys.enter = key_enter;
        menu_keys.cursor_left = mouse_left;
        menu_keys.cursor_right = mouse_right;
        client_width = 640;
        client_height = 480;
        move_mouse(400, 300); // over the ground, right of the panel
        reset_panel_settings();
        t->tile_kind_count = 1;
        editor_init(nullptr, t);
    }
    void TearDown() override { editor_free(); }

    void move_mouse(int32_t x, int32_t y)
    {
        mouse_x = x;
        mouse_y = y;
    }
    std::vector<float> heights() const { return std::vector<float>(t->heights, t->heights + t->n * t->n); }
    // What a height writer does: a changed element and the change mask.
    void edit_heights(float by)
    {
        field.at(5, 6) += by;
        field.at(9, 2) -= 0.5f * by;
        t->unsaved_changes = 7;
    }
    // A stroke on the ground: press, one tic of writing, release.
    void stroke(float by)
    {
        ASSERT_EQ(editor_key(mouse_left, 1), 1);
        edit_heights(by);
        editor_tic();
        ASSERT_EQ(editor_key(mouse_left, 0), 1);
    }
    void type(uint32_t code) { editor_key(code, 1); }
};

// The billboards' circles and rings in the editor view.
#include "editor/billboard_markers.h"

#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "editor/ground_marks.h"
#include "race/billboards.h"

namespace {

// Marks each track billboard with a circle and two rings between begin_marks and end_marks, then
// draws the selected one a second time in white, after the others so that its marks are not
// covered by theirs.
void draw_billboard(const billboard* b, int selected)
{
    const float s = icon_scale(), shade = selected ? 1.0f : 0.0f;
    set_mark_colour(shade, shade, shade, 1);
    // Size times aspect is the full width: size 10 and aspect 2 give a radius of 10.
    draw_circle(b->x, b->z, b->size * b->aspect * 0.5f);
    const float under = selected ? 0.0f : 0.5f;
    set_mark_colour(under, under, under, 1);
    draw_ring(b->x, b->z, 0.5f * s, 0.375f * s);
    set_mark_colour(shade, shade, shade, 1);
    draw_ring(b->x, b->z, 0.5f * s, 0.25f * s);
}

} // namespace

void draw_billboard_markers()
{
    begin_marks();
    // Particles and flaggers come before the track's billboards: not shown.
    for (int32_t i = billboard_marks.script_base < 0 ? 0 : billboard_marks.script_base; i < billboard_list.count; i++)
        draw_billboard(billboard_at(i), 0);
    if (editor.selected_billboard >= 0 && editor.selected_billboard < billboard_list.count)
        draw_billboard(billboard_at(editor.selected_billboard), 1);
    end_marks();
}

// Reads arbitrary input as a track's "edinfo" file into the editor's
// gradient list, then evaluates every gradient read: whatever the file says,
// the profiles must give finite heights, since the brushes write them into
// the ground.
#include "core/array.h"
#include "editor/edinfo.h"
#include "editor/editor_state.h"
#include "editor/gradients.h"
#include "fuzz/memory_stream.h"

#include <cmath>
#include <cstdlib>

namespace {

void forget_gradients()
{
    gradient* all = array_items<gradient>(&editor.gradients);
    for (int32_t i = 0; i < editor.gradients.count; i++) {
        array_free(&all[i].points);
        array_free(&all[i].segment_types);
    }
    editor.gradients.count = 0;
    editor.selected_gradient = -1;
    editor.selected_point = -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        array_init(&editor.gradients, (int32_t)sizeof(gradient), 16);
        editor.selected_gradient = -1;
        return true;
    }();
    (void)ready;
    vfs_file* stream = open_memory_stream(data, size);
    if (!stream)
        return 0;
    read_edinfo_stream(stream);
    close_memory_stream(stream);
    for (int32_t k = 0; k < editor.gradients.count; k++) {
        editor.selected_gradient = k;
        const gradient* g = selected_gradient_record();
        for (float d : {-1.0f, 0.0f, 0.5f, 3.0f, 17.0f, 1000.0f}) {
            const float x = g->start_x + d, z = g->start_z - d;
            if (!std::isfinite(profile_value(d)) || !std::isfinite(gradient_linear_value(x, z)) ||
                !std::isfinite(gradient_radial_value(x, z)))
                abort();
        }
        for (int32_t i = 0; i < g->points.count; i++)
            if (!std::isfinite(profile_slope_at(i)))
                abort();
    }
    forget_gradients();
    return 0;
}

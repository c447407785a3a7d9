// Reading and writing the gradients' "edinfo" file.
#include "editor/edinfo.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/array.h"
#include "core/console.h"
#include "core/vfs.h"
#include "core/vfs_save.h"
#include "editor/editor_state.h"
#include "editor/gradients.h"
#include "terrain/terrain_inputs.h"

namespace {

const int line_bytes = 1000;

// The keyword, then white space or the end of the line; the arguments.
const char* after_keyword(const char* line, const char* keyword)
{
    const size_t n = strlen(keyword);
    if (strncmp(line, keyword, n) != 0)
        return nullptr;
    const char* rest = line + n;
    if (*rest && !isspace((unsigned char)*rest))
        return nullptr;
    while (*rest && isspace((unsigned char)*rest)) rest++;
    return rest;
}

// Numbers that reach the profile must be finite: a NaN distance would break
// every comparison the brushes make. Nothing on a track lies a billion feet
// away, and beyond that the profile's arithmetic could overflow.
const float farthest = 1.0e9f;

int finite4(const float* v, int n)
{
    for (int i = 0; i < n; i++)
        if (!std::isfinite(v[i]) || std::fabs(v[i]) > farthest)
            return 0;
    return 1;
}

// Points are appended in file order. After a gradient that could not be
// added its points are dropped, so that they land on no other gradient.
int32_t reading_into = -1;

void read_line(const char* line)
{
    while (*line && isspace((unsigned char)*line)) line++;
    if (const char* args = after_keyword(line, "add_gradient")) {
        float v[4];
        if (sscanf(args, "%f %f %f %f", &v[0], &v[1], &v[2], &v[3]) != 4 || !finite4(v, 4)) {
            reading_into = -1; // its points must not land on another gradient
            return;
        }
        const int32_t index = append_gradient(v[0], v[1], v[2], v[3]);
        reading_into = index;
        if (index >= 0)
            editor.selected_gradient = index;
        return;
    }
    if (const char* args = after_keyword(line, "add_point")) {
        int type;
        float v[2];
        if (sscanf(args, "%d %f %f", &type, &v[0], &v[1]) != 3 || !finite4(v, 2))
            return;
        if (reading_into < 0 || reading_into != editor.selected_gradient)
            return;
        gradient* g = selected_gradient_record();
        if (!g)
            return;
        // The type byte is kept as written, so saving writes it back; only
        // 1 means Curve, so another number that would wrap to 1 is a Line.
        uint8_t type_byte = (uint8_t)type;
        if (type != segment_curve && type_byte == segment_curve)
            type_byte = segment_line;
        gradient_append_point(g, v[0], v[1], type_byte);
    }
}

} // namespace

void read_edinfo_stream(vfs_file* stream)
{
    // A point before any gradient goes to the one selected at that moment.
    reading_into = editor.selected_gradient;
    char line[line_bytes];
    while (vfs_gets(stream, line, sizeof line)) read_line(line);
    if (editor.gradients.count > 0)
        editor.selected_gradient = editor.gradients.count - 1;
}

void read_edinfo()
{
    char path[track_folder_bytes + 16];
    snprintf(path, sizeof path, "@%s/edinfo", track_folder);
    vfs_file* stream = vfs_open(path, "rb");
    if (!stream)
        return;
    read_edinfo_stream(stream);
    vfs_close(stream);
}

int write_edinfo()
{
    char path[track_folder_bytes + 16];
    snprintf(path, sizeof path, "@%s/edinfo", track_folder);
    vfs_save save;
    if (!vfs_save_begin(&save, path)) {
        console_print("Can't open 'edinfo'\n");
        return 0;
    }
    const gradient* all = array_items<gradient>(&editor.gradients);
    auto number = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    for (int32_t k = 0; k < editor.gradients.count; k++) {
        const gradient& g = all[k];
        vfs_printf(save.stream, "add_gradient %f %f %f %f\n", number(g.start_x), number(g.start_z), number(g.end_x),
                   number(g.end_z));
        const profile_point* p = array_items<profile_point>(&g.points);
        const uint8_t* types = array_items<uint8_t>(&g.segment_types);
        for (int32_t i = 0; i < g.points.count; i++)
            vfs_printf(save.stream, "add_point %d %f %f\n", i < g.segment_types.count ? types[i] : 0,
                       number(p[i].distance), number(p[i].height));
    }
    if (!vfs_save_commit(&save)) {
        console_print("Can't write 'edinfo'\n");
        return 0;
    }
    return 1;
}

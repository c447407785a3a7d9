#include "race/flaggers.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/array.h"
#include "core/file_problems.h"
#include "core/vfs.h"
#include "core/vfs_scanf.h"
#include "race/billboards.h"
#include "race/timing_gates.h"
#include "render/texture_registry.h"
#include "terrain/terrain_inputs.h"

growable_array flagger_list;
start_flagger_record start_flagger;
finish_flagger_record finish_flagger;

void reset_header_flaggers()
{
    start_flagger = {};
    start_flagger.billboard = -1;
    start_flagger.walk_duration = 1;
    finish_flagger = {};
    finish_flagger.billboard = -1;
}

static char name[1024];
// The file being read, for the lines about bad values and names.
static const char* flaggers_path = "@";

// A name that would lead outside the game folders is read as "", which
// opens nothing.
static int read_name(vfs_file* stream)
{
    if (vfs_scanf(stream, " %1023s ", name) != 1) return 0;
    if (!billboard_word_is_contained(name, flaggers_path + 1)) name[0] = 0;
    return 1;
}

// The first pose names the billboard's texture: the billboard is made with
// it, and the pose is the texture it got.
static int first_pose(vfs_file* stream, const float* at, float size, float aspect, int32_t* billboard_index,
                      texture_id* pose)
{
    if (!std::isfinite(at[0]) || !std::isfinite(at[1]) || !std::isfinite(at[2]) || !std::isfinite(size) ||
        !std::isfinite(aspect)) {
        report_file_problem_once(flaggers_path + 1,
                                 "%s: a flagger whose place or size is no number; the rest of the file is ignored",
                                 flaggers_path + 1);
        return 0;
    }
    if (!read_name(stream)) return 0;
    *billboard_index = create_billboard(at[0], at[1], at[2], size, aspect, name);
    *pose = *billboard_index >= 0 ? billboard_at(*billboard_index)->texture : 0;
    return 1;
}

// 0 when the file ended inside the headers.
static int read_headers(vfs_file* stream)
{
    start_flagger_record& s = start_flagger;
    float size, aspect, duration;
    if (vfs_scanf(stream, " [ %f %f %f ] [ %f %f %f ] %f %f %f ", &s.from[0], &s.from[1], &s.from[2], &s.to[0],
                  &s.to[1], &s.to[2], &size, &aspect, &duration) != 9)
        return 0;
    s.walk_duration = duration;
    if (!first_pose(stream, s.from, size, aspect, &s.billboard, &s.poses[0])) return 0;
    for (int k = 1; k < 5; k++) {
        if (!read_name(stream)) return 0;
        s.poses[k] = load_texture(name);
    }
    finish_flagger_record& f = finish_flagger;
    float at[3];
    if (vfs_scanf(stream, " [ %f %f %f ] %f %f ", &at[0], &at[1], &at[2], &size, &aspect) != 5) return 0;
    if (!first_pose(stream, at, size, aspect, &f.billboard, &f.poses[0])) return 0;
    for (int k = 1; k < 4; k++) {
        if (!read_name(stream)) return 0;
        f.poses[k] = load_texture(name);
    }
    return 1;
}

static int32_t clamp_gate(int32_t gate)
{
    int32_t last = track_course.laps.gate_count - 1;
    if (gate > last) gate = last;
    return gate < -1 ? -1 : gate;
}

// 1 when the rows end with the file, 0 when one of them is damaged.
static int read_flagger_rows(vfs_file* stream)
{
    for (;;) {
        if (skip_white_space(stream) < 0) return 1;
        float at[3], size, aspect;
        flagger f = {};
        if (vfs_scanf(stream, " [ %f %f %f ] %f %f %d %d %d %d", &at[0], &at[1], &at[2], &size, &aspect, &f.gates[0],
                      &f.gates[1], &f.gates[2], &f.gates[3]) != 9)
            return 0;
        for (int32_t& gate : f.gates) gate = clamp_gate(gate);
        if (!first_pose(stream, at, size, aspect, &f.billboard, &f.pose_1)) return 0;
        if (!read_name(stream)) return 0;
        f.pose_2 = load_texture(name);
        array_append(&flagger_list, &f);
    }
}

int read_flaggers(const char* folder)
{
    char path[1100];
    snprintf(path, sizeof path, "@%.1000s/flaggers", folder);
    if (flagger_list.element_size == 0) array_init(&flagger_list, sizeof(flagger), 16);
    // A track without the file has no header flaggers either.
    reset_header_flaggers();
    vfs_file* stream = vfs_open(path, "rb");
    if (!stream) return 0;
    flaggers_path = path;
    static const char text[] = "Loading flaggers";
    terrain_loading_step(text);
    // An empty file has no flaggers; one cut short or damaged keeps those
    // read before the fault.
    const int whole = skip_white_space(stream) < 0 || (read_headers(stream) && read_flagger_rows(stream));
    if (!whole)
        report_file_problem_once(path + 1, "%s: a flagger that can't be read; it and the rest of the file are ignored",
                                 path + 1);
    terrain_loading_done(text);
    vfs_close(stream);
    flaggers_path = "@";
    return 1;
}

void free_flaggers()
{
    array_free(&flagger_list);
    reset_header_flaggers();
}

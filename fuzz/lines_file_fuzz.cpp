// Reads arbitrary bytes as a robot lines file into the library of a course of
// three first-lap and three normal-lap segments, then plans over what was
// read, as the track load does, and scores one segment. Small inputs are
// also pruned.
#include "core/alloc.h"
#include "core/vfs_stream.h"
#include "race/line_library.h"
#include "race/line_planner.h"
#include "race/lines_file.h"
#include "race/timing_gates.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16)
        return 0;
    track_course.laps = lap_table{};
    track_course.laps.gate_count = 3;
    for (int i = 0; i < 6; i++)
        track_course.laps.entries[i] = i % 3;
    track_course.laps.first_length = track_course.laps.normal_length = 3;
    track_course.laps.first_segments = track_course.laps.normal_segments = 3;
    prepare_line_library(3, 3);
    FILE* file = size ? fmemopen((void*)data, size, "rb") : nullptr;
    vfs_file* stream = (vfs_file*)checked_malloc(sizeof(vfs_file));
    if (file && start_stream_on_file(stream, file, 0, (uint32_t)size, vfs_plain)) {
        const char* fault = nullptr;
        read_line_library(stream, &fault);
        if (!fault)
            abort(); // always set: "" for a whole file
        close_physical(stream);
        if (size < 1024)
            prune_line_library();
        plan_all_laps();
        float scores[LINE_SLOTS];
        score_lines_ahead(4, 3, scores);
    }
    checked_free(stream);
    free_line_library();
    return 0;
}

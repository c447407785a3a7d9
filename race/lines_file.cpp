// Reading and writing the robot lines files.
#include "race/lines_file.h"

#include <cstdio>

#include "core/vfs_save.h"
#include "core/file_problems.h"
#include "core/vfs.h"
#include "core/vfs_scanf.h"
#include "platform/log.h"
#include "race/line_library.h"
#include "race/track_folder_files.h"
#include "race/track_list.h"
#include "render/render_options.h"
#include "terrain/terrain_inputs.h"
#include "terrain/track_files.h"

const char* const robot_line_file_names[3] = {"lines_novice", "lines_amateur", "lines_expert"};

// The bytes of the stream read so far, a byte pushed back not counted.
static uint32_t bytes_consumed(const vfs_file* file)
{
    return file->position - (file->pushback >= 0 ? 1 : 0);
}

int32_t read_line_library(vfs_file* file, const char** fault)
{
    const char* unused;
    const char*& why = fault ? *fault : unused;
    why = "";
    const int32_t segments = line_segment_count();
    int32_t header = 0;
    if (segments <= 0) return 0;
    if (vfs_scanf(file, "ct03 %d ", &header) != 1) {
        why = "its first line is not \"ct03\" and a number of segments";
        return 0;
    }
    if (header != segments) {
        why = "it is for a course of another number of timed segments";
        return 0;
    }
    int32_t read = 0;
    for (int32_t segment = 0; segment < segments; segment++) {
        int32_t count = 0;
        if (vfs_scanf(file, " %d ", &count) != 1) {
            // The first fault is the one said: the rest follow from it.
            if (!why[0]) why = "a segment's count of lines is missing or no number";
            break;
        }
        read++;
        if (render_options.verbose) log_printf("%d: %d\n", segment, count);
        for (int32_t k = 0; k < count; k++) {
            const uint32_t at = bytes_consumed(file);
            line_record_result r = read_line_record(file, k < LINE_SLOTS ? library_line(segment, k) : nullptr);
            // A whole record ends on its nine numbers (no points) or on its
            // last point's five.
            if (r.last != 9 && r.last != 5 && !why[0]) why = "a line's numbers or points are cut short or no numbers";
            // A failed record leaves its slot and the next line is tried. One
            // that failed without taking a byte would fail so again for every
            // further line, and so would the next segment's count: the file
            // ends here, without retrying a damaged count of lines one by one.
            if (!r.numbers_read && bytes_consumed(file) == at) break;
        }
    }
    return read;
}

int write_line_library(vfs_file* file)
{
    const int32_t segments = line_segment_count();
    int ok = vfs_printf(file, "ct03 %d\n", segments) > 0;
    for (int32_t segment = 0; segment < segments && ok; segment++) {
        int32_t count = 0;
        for (int32_t k = 0; k < LINE_SLOTS; k++) count += library_line(segment, k)->count > 0;
        ok = vfs_printf(file, "%d\n", count) > 0;
        for (int32_t k = 0; k < LINE_SLOTS && ok; k++) {
            const robot_line* l = library_line(segment, k);
            if (l->count <= 0) continue;
            ok = vfs_printf(file, "%d %d %d %d %d %d %d %d %d\n", l->count, l->recorded_segment_time,
                            l->recorded_two_segment_time, l->successes, l->best_segment_time,
                            l->best_two_segment_time, l->segment_time_sum, l->two_segment_time_sum,
                            l->failures) > 0;
            for (int32_t i = 0; i < l->count && ok; i++) {
                const line_point& p = l->points[i];
                ok = vfs_printf(file, "[%f %f %f] %f %f\n", p.x, p.y, p.z, p.speed, p.lean) > 0;
            }
        }
    }
    return ok;
}

void read_robot_lines(int32_t skill)
{
    if (!line_library_ready() || skill < 0 || skill > 2 || !track_folder[0]) return;
    vfs_file* file = open_in_track_folder(track_folder, robot_line_file_names[skill], "rb");
    if (!file) return;
    const char* fault = "";
    read_line_library(file, &fault);
    if (fault[0]) {
        char shown[1100];
        snprintf(shown, sizeof shown, "%.900s/%s", track_folder, robot_line_file_names[skill]);
        report_file_problem_once(shown, "%s: damaged robot lines file (%s); the robots use what was read before it",
                                 shown, fault);
    }
    vfs_close(file);
}

void write_robot_lines(int32_t skill)
{
    if (!robot_lines_learning || !line_library_ready() || skill < 0 || skill > 2 || !track_folder[0]) return;
    // The folder may have come from a server or a demo: only the installed
    // tracks' folders are written to.
    if (!track_list_has_folder(track_folder)) {
        log_printf("Not writing lines for '%.900s': not an installed track\n", track_folder);
        return;
    }
    char name[sizeof track_folder + 32];
    snprintf(name, sizeof name, "@%s/%s", track_folder, robot_line_file_names[skill]);
    vfs_save save;
    if (!vfs_save_begin(&save, name) || !write_line_library(save.stream) || !vfs_save_commit(&save)) {
        vfs_save_abort(&save);
        report_file_problem("Can't write '%.900s': the lines learned in this race are lost", name + 1);
    }
}

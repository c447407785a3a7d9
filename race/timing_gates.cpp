/*
 * Reads a track's starting positions, timing gates and lap lists, and answers which gate a rider's
 * nth crossing belongs to. read_timing_gates clears the old course, lets read_course fill
 * `track_course` in place, and publishes the result to `race` for the bike code. Starting
 * positions also create their statues on the way. The lap lists lie end to end in one table, the
 * first lap and then the normal lap, which repeats without end. The crossing functions divide by
 * the normal lap's length, so they need track_has_timing to hold.
 */
#include "race/timing_gates.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/file_problems.h"
#include "core/vfs.h"
#include "core/vfs_scanf.h"
#include "platform/log.h"
#include "race/line_library.h"
#include "race/race_state.h"
#include "race/statues.h"
#include "render/render_options.h"

course_record track_course;

static const char* const default_gate_names[3] = {"@startgate.wq", "@startgate.ppm", "@startgate.shp"};

static void publish_course()
{
    race.timing_gates = track_course.timing_gates;
    race.timing_gate_count = track_course.laps.gate_count;
    race.lap_gates = track_course.laps.entries;
    race.first_lap_length = track_course.laps.first_length;
    race.normal_lap_length = track_course.laps.normal_length;
}

// Packs the indexes without gaps, leaving out starting positions whose statue could not be created
// (-1). The count can therefore be below the number of starting positions.
static void publish_gate_statues()
{
    int32_t count = 0;
    for (int32_t i = 0; i < race_status.start_gate_count; i++)
        if (start_gates[i].statue >= 0) track_course.gate_statue_indexes[count++] = start_gates[i].statue;
    race.gate_statues = track_course.gate_statue_indexes;
    race.gate_statue_count = count;
}

// Zeroing the lengths is enough to switch timing off; the gate and entry arrays keep their old
// contents, which the counts put out of reach.
static void clear_timing()
{
    track_course.laps.gate_count = 0;
    track_course.laps.first_length = track_course.laps.normal_length = 0;
    track_course.laps.first_segments = track_course.laps.normal_segments = 0;
    publish_course();
}

// Forgets the starting positions as well, but leaves the statues they made in the statue list.
void clear_timing_gates()
{
    clear_timing();
    race_status.start_gate_count = 0;
    publish_gate_statues();
}

int track_has_timing()
{
    return track_course.laps.gate_count > 0 && track_course.laps.first_length > 0 && track_course.laps.normal_length > 0;
}

// With a first lap of 5 entries and a normal lap of 4, crossings 0 to 4 read the table directly,
// and crossing 10 reads entry 5 + (10 - 5) % 4 = 6. Crossings count from 0 and must not be
// negative.
int32_t crossing_entry(int32_t c)
{
    if (c < track_course.laps.first_length) return track_course.laps.entries[c];
    const lap_table& laps = track_course.laps;
    return laps.entries[laps.first_length + (c - laps.first_length) % laps.normal_length];
}

const timing_gate* crossing_gate(int32_t c)
{
    int32_t entry = crossing_entry(c);
    // An untimed entry is its gate index plus the mark; bound_entries leaves the mark in at most
    // once, so a single subtraction gives the index.
    if (entry > 99999) entry -= UNTIMED_GATE_MARK;
    return &track_course.timing_gates[entry];
}

// With lengths 5 and 4, crossings 4, 8 and 12 complete laps. The test for k >= 0 matters because
// crossing 0 gives k = -4, and -4 % 4 is 0 too.
int crossing_completes_lap(int32_t c)
{
    int32_t k = c + 1 - track_course.laps.first_length;
    return k >= 0 && k % track_course.laps.normal_length == 0;
}

// The inverse of crossing_completes_lap, with laps counted from 1: for lengths 5 and 4, lap 1 ends
// at crossing 4 and lap 2 at crossing 8.
int32_t lap_end_crossing(int32_t k)
{
    return track_course.laps.first_length + track_course.laps.normal_length * (k - 1) - 1;
}

static bool finite3(const float* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Into -pi..pi, from any heading.
static float wrap_heading(float h)
{
    const double pi = 3.14159265358979323846;
    if (h >= -pi && h <= pi) return h;
    // Counts whole turns from -pi and keeps the fraction: 7 gives about 1.614 turns, and 0.614 of
    // a turn less pi is about 0.717, the same as 7 - 2 pi.
    double turns = (h + pi) / (2 * pi);
    return (float)((turns - std::floor(turns)) * 2 * pi - pi);
}

// "null", and a name that would lead outside the game folders, name nothing.
static const char* gate_name(const char* word, const char* path)
{
    return strcmp(word, "null") == 0 || !file_name_is_contained(word, path) ? nullptr : word;
}

// One starting position line; 0 when it holds fewer than four values.
static int read_start_gate_line(const char* line, const char* path)
{
    float x, y, z, heading;
    static char names[3][1024];
    int values = sscanf(line, " [ %f %f %f ] %f %1023s %1023s %1023s", &x, &y, &z, &heading, names[0], names[1],
                        names[2]);
    if (values < 4) return 0;
    // A place that is no number would put the rider nowhere on the track.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(heading)) {
        report_file_problem_once(path, "%s: starting position '%.200s' is no place; ignored", path, line);
        // Returns 1 so that one bad position is skipped without failing the whole section.
        return 1;
    }
    // Names missing at the end of the line get the defaults: four values mean all three, six mean
    // just the shape.
    for (int k = values - 4; k < 3; k++) strcpy(names[k], default_gate_names[k]);
    if (race_status.start_gate_count >= START_GATES) {
        log_printf("%.900s: more than %d starting positions; the rest are ignored\n", path, START_GATES);
        return 1;
    }
    start_gate* gate = &start_gates[race_status.start_gate_count++];
    // Wrapped before the statue is made: within -pi..pi it stays below `facing_heading`, so a gate
    // statue follows the ground and doesn't turn to the camera.
    heading = wrap_heading(heading);
    gate->position[0] = x;
    gate->position[1] = y;
    gate->position[2] = z;
    gate->heading = heading;
    gate->angle = 1;
    gate->fall_speed = 0;
    // The statue stands 3 units from the rider's place along the heading: heading 0 puts it at z -
    // 3, heading pi/2 at x - 3.
    gate->statue = create_statue(x - 3 * std::sin(heading), y, z - 3 * std::cos(heading), heading,
                                 gate_name(names[0], path), gate_name(names[1], path), gate_name(names[2], path));
    return 1;
}

static int blank(const char* text)
{
    for (; *text; text++)
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n') return 0;
    return 1;
}

// The starting positions after the "startinggate:" word, up to the
// "checkpoints:" line; 0 when the section is wrong.
static int read_start_gates(vfs_file* file, const char* path)
{
    char line[1024];
    // The rest of the word's own line: empty as the editor writes it, else a
    // first position.
    if (vfs_read_line(file, line, sizeof line, path) && !blank(line) && !read_start_gate_line(line, path)) return 0;
    while (vfs_read_line(file, line, sizeof line, path)) {
        char word[1024];
        if (sscanf(line, " %1023s", word) == 1 && strcmp(word, "checkpoints:") == 0) return 1;
        if (!read_start_gate_line(line, path)) return 0;
    }
    // The file ended, or a line could not be read, before "checkpoints:" came.
    return 0;
}

// Stops at the first word that is not a number, which is how the caller comes to the next
// section's keyword, or when the list is full.
static int32_t read_lap_list(vfs_file* file, int32_t* entries)
{
    int32_t count = 0;
    while (count < MAX_LAP_ENTRIES && vfs_scanf(file, "%d", &entries[count]) == 1) count++;
    return count;
}

// Entries as gate indexes within the gates read; returns the segment starts.
static int32_t bound_entries(int32_t* entries, int32_t count, int32_t gates)
{
    int32_t starts = 0;
    for (int32_t i = 0; i < count; i++) {
        int32_t v = entries[i];
        if (v < 0) {
            entries[i] = 0;
            starts++;
        } else if (v < UNTIMED_GATE_MARK) {
            entries[i] = v < gates - 1 ? v : gates - 1;
            starts++;
        } else {
            int32_t g = v % UNTIMED_GATE_MARK;
            entries[i] = (g < gates - 1 ? g : gates - 1) + UNTIMED_GATE_MARK;
            if (gates <= 0) starts++;
        }
    }
    return starts;
}

// "<file>: <what>" for the track's timing gates file.
static int course_error(const char* path, const char* what)
{
    report_file_problem("%s: %s", path, what);
    return 0;
}

// Returns 1 for a usable course, 0 for a broken file and -1 for a sound file whose laps are too
// short to time.
static int read_course(vfs_file* file, const char* path)
{
    char word[1024] = "";
    if (vfs_scanf(file, " %1023s", word) != 1) word[0] = 0;
    // "version2" is optional; when it is there, the next word takes its place as the section
    // keyword.
    if (strcmp(word, "version2") == 0 && vfs_scanf(file, " %1023s", word) != 1) word[0] = 0;
    if (strcmp(word, "startinggate:") == 0) {
        // read_start_gates consumes the "checkpoints:" line itself, so both branches leave the
        // file at the first timing gate.
        if (!read_start_gates(file, path)) return course_error(path, "Error reading starting gate");
    } else if (strcmp(word, "checkpoints:") != 0) {
        return course_error(path, "Error reading starting gate");
    }
    int32_t gates = 0;
    while (gates < MAX_TIMING_GATES) {
        timing_gate* g = &track_course.timing_gates[gates];
        if (vfs_scanf(file, "%f [ %f %f %f ] [ %f %f %f ] ", &g->radius, &g->position[0], &g->position[1],
                      &g->position[2], &g->direction[0], &g->direction[1], &g->direction[2]) != 7)
            break;
        if (!std::isfinite(g->radius) || !finite3(g->position) || !finite3(g->direction))
            return course_error(path, "Error reading checkpoints: a gate that is no number");
        gates++;
    }
    if (vfs_scanf(file, " %1023s", word) != 1 || strcmp(word, "firstlap:") != 0)
        return course_error(path, "Error reading checkpoints");
    int32_t first = read_lap_list(file, track_course.laps.entries);
    if (vfs_scanf(file, " %1023s", word) != 1 || strcmp(word, "normallap:") != 0)
        return course_error(path, "Error reading firstlap");
    // The normal lap goes straight after the entries actually read for the first lap;
    // crossing_entry counts on that layout.
    int32_t normal = read_lap_list(file, track_course.laps.entries + first);
    int32_t first_starts = bound_entries(track_course.laps.entries, first, gates);
    int32_t normal_starts = bound_entries(track_course.laps.entries + first, normal, gates);
    if (gates == 0 || first < 3 || normal < 3 || first_starts < 3 || normal_starts < 3) {
        // A course too short to time, as a track still being laid out has:
        // the file itself is sound.
        log_printf("%s: Timing gate error: lap length must be at least 3\n", path);
        return -1;
    }
    // The counts are set last, after the checks have passed, so track_has_timing stays false on
    // each early return.
    track_course.laps.gate_count = gates;
    track_course.laps.first_length = first;
    track_course.laps.normal_length = normal;
    track_course.laps.first_segments = first_starts;
    track_course.laps.normal_segments = normal_starts;
    return 1;
}

// Returns 0 just for a file that is broken; a missing file and a course too short to time both
// give 1, with timing off.
int read_timing_gates(const char* path)
{
    clear_timing_gates();
    vfs_file* file = vfs_open(path, "rb");
    if (!file) return 1;
    char shown[1100];
    shown_file_name(shown, sizeof shown, path, file);
    const int read = read_course(file, shown);
    vfs_close(file);
    const int ok = read == 1;
    // Clears the timing but not the starting positions, so those already read, and their statues,
    // stay in use on a track that can't be timed.
    if (!ok) clear_timing();
    publish_course();
    publish_gate_statues();
    if (!ok) return read != 0;
    if (render_options.verbose)
        log_printf("Found %d timing gates, first lap has %d gates, normal lap has %d\n", track_course.laps.gate_count,
                   track_course.laps.first_length, track_course.laps.normal_length);
    // Comes after the failure return because it needs the segment counts of a valid course.
    prepare_line_library(track_course.laps.first_segments, track_course.laps.normal_segments);
    return 1;
}

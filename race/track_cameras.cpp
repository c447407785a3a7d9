/*
 * Parses a track's camera list line by line into track_cameras and gate_camera_map. Settings come
 * before the camera they belong to: fov and autofovsize lines fill a pending record, gate lines
 * map gates to the index the next camera will take, and an addcamera line appends the record and
 * starts a fresh one. The list and the map are reset together, so the map does not keep indexes of
 * an earlier track's cameras.
 */
#include "race/track_cameras.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/array.h"
#include "core/file_problems.h"
#include "core/vfs.h"
#include "platform/log.h"
#include "race/track_folder_files.h"
#include "render/render_options.h"
#include "terrain/height_queries.h"

growable_array track_cameras = {};
int32_t gate_camera_map[GATE_CAMERA_MAP_SIZE];
void (*free_camera_placer)(const float position[3]);

namespace {

void clear_gate_camera_map()
{
    for (int32_t& camera : gate_camera_map) camera = -1;
}

// No gate has a camera before the first track is read: a 0 would name a
// camera that is not there.
[[maybe_unused]] const bool map_starts_clear = (clear_gate_camera_map(), true);

track_camera fresh_camera()
{
    // Fields not set here are 0, so without an autofovsize line the automatic zoom stays off.
    track_camera camera = {};
    camera.fov = 90;
    return camera;
}

// A line "gate n n n ...": the word after optional blanks, then whole
// numbers until one is out of range or is not a number.
int map_gate_line(const char* line, int32_t camera)
{
    const char* p = line;
    while (*p == ' ' || *p == '\t') p++;
    if (strncmp(p, "gate", 4) != 0) return 0;
    p += 4;
    // The word has to end here: "gates 3" is not a gate line.
    if (*p && !isspace((unsigned char)*p)) return 0;
    for (;;) {
        int32_t n;
        int used = 0;
        // %n gives the characters used, leading blanks included, so the pointer lands on the next
        // number. "gate 3 4 2000 5" maps gates 3 and 4; 2000 ends the loop and 5 is not read.
        if (sscanf(p, "%d%n", &n, &used) != 1) break;
        if (n < 0 || n >= GATE_CAMERA_MAP_SIZE) break;
        gate_camera_map[n] = camera;
        p += used;
    }
    return 1;
}

} // namespace

void read_track_cameras(const char* folder, const terrain* ground)
{
    if (!track_cameras.items) array_init(&track_cameras, (int32_t)sizeof(track_camera), 16);
    track_cameras.count = 0;
    clear_gate_camera_map();
    vfs_file* stream = open_in_track_folder(folder, "cameras", "rb");
    if (!stream) return;

    char shown[1100];
    snprintf(shown, sizeof shown, "%.1000s/cameras", folder);
    track_camera pending = fresh_camera();
    char line[1024];
    while (vfs_read_line(stream, line, sizeof line, "cameras")) {
        float x, h, z, value;
        if (sscanf(line, "addcamera %f %f %f", &x, &h, &z) == 3) {
            if (!std::isfinite(x) || !std::isfinite(h) || !std::isfinite(z)) {
                report_file_problem_once(shown, "%s: a camera whose place is no number; ignored", shown);
                pending = fresh_camera();
                continue;
            }
            pending.position[0] = x;
            // The file gives the height above the ground: 5 over ground at 12 puts the camera at
            // 17. Without a terrain the ground counts as 0.
            pending.position[1] = (ground ? terrain_height(ground, x, z) : 0.0f) + h;
            pending.position[2] = z;
            array_append(&track_cameras, &pending);
            pending = fresh_camera();
        } else if (sscanf(line, "fov %f", &value) == 1) {
            if (std::isfinite(value)) pending.fov = std::fabs(value);
            else report_file_problem_once(shown, "%s: a field of view that is no number; ignored", shown);
        } else if (sscanf(line, "autofovsize %f", &value) == 1) {
            if (std::isfinite(value)) pending.auto_fov_size = std::fabs(value);
            else report_file_problem_once(shown, "%s: an autofovsize that is no number; ignored", shown);
        } else {
            // The count is the index the next appended camera takes: with two cameras read, "gate
            // 7" and then an addcamera line map gate 7 to camera 2.
            map_gate_line(line, track_cameras.count);
        }
    }
    vfs_close(stream);
    // Gates listed after the last camera would point past the list.
    for (int32_t& camera : gate_camera_map)
        if (camera >= track_cameras.count) camera = -1;
    if (render_options.verbose) log_printf("%d cameras found\n", track_cameras.count);
}

void free_track_cameras()
{
    array_free(&track_cameras);
    clear_gate_camera_map();
}

/*
 * Keeps a list of camera poses stamped with tics and plays them back as a smooth camera path.
 * Keyframes come from the free camera or from a text file; keyframe_pose_at blends the neighbours
 * of a tic into a pose, and keyframe_view_at turns that into the orientation matrix for drawing.
 * Playback, adding and deleting search for the first keyframe after a tic, so they rely on the
 * list being in ascending tic order. Adding keeps that order, while reading takes the order of the
 * file. The console commands for aiming the free camera and setting its fov are here too.
 */
#include "frontend/camera_keyframes.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bike/race_shared.h"
#include "core/array.h"
#include "core/console.h"
#include "core/vfs_save.h"
#include "core/vfs.h"
#include "frontend/cameras.h"
#include "frontend/frame_timing.h"
#include "frontend/scene_render.h"
#include "frontend/menu_items.h"
#include "frontend/widgets.h"

growable_array camera_keyframes = {};
int32_t keycam_mode;

namespace {

// Longest keyframe file name after "@keycam/".
const size_t longest_name = 1015;

void ensure_list()
{
    // The list is set up on first use, because appending needs the element size.
    if (!camera_keyframes.items)
        array_init(&camera_keyframes, (int32_t)sizeof(camera_keyframe), 16);
}

double clampd(double value, double low, double high)
{
    return value < low ? low : value > high ? high : value;
}

// The Hermite curve from p1 to p2 at f with Catmull-Rom-like tangents taken
// from the neighbours p0 and p3; e and g are the neighbours' tic spans over
// the segment's, and a span of 0 gives a flat tangent.
double hermite(double p0, double p1, double p2, double p3, double e, double g, double f)
{
    // Each tangent averages the slopes on its two sides, scaled to this segment's length. With p0
    // = 0, p1 = 10, p2 = 20, m1 is 10 when e is 1, but (10 / 2 + 10) / 2 = 7.5 when the earlier
    // span is twice as long. The curve passes through p1 at f = 0 and p2 at f = 1.
    const double m1 = e > 0 ? ((p1 - p0) / e + (p2 - p1)) / 2 : 0;
    const double m2 = g > 0 ? ((p3 - p2) / g + (p2 - p1)) / 2 : 0;
    return p1 + m1 * f + (3 * (p2 - p1) - 2 * m1 - m2) * f * f + (2 * (p1 - p2) + m1 + m2) * f * f * f;
}

void pose_of_keyframe(const camera_keyframe& key, keyframe_pose* out)
{
    for (int k = 0; k < 3; k++) out->position[k] = key.position[k];
    for (int k = 0; k < 4; k++) out->k[k] = key.k[k];
    out->fov = key.fov;
}

// The file name after "@keycam/": blanks dropped at both ends, cut to the
// longest name; "" when nothing is left.
void keyframe_file_name(const char* name, char* out, size_t size)
{
    while (*name == ' ') name++;
    size_t length = strlen(name);
    while (length > 0 && name[length - 1] == ' ') length--;
    // The 8 characters of "@keycam/", 1015 of the name and the terminator make 1024 bytes, which
    // fits the callers' 1040-byte buffers.
    if (length > longest_name)
        length = longest_name;
    if (length == 0) {
        out[0] = 0;
        return;
    }
    snprintf(out, size, "@keycam/%.*s", (int)length, name);
}

} // namespace

void quaternion_orientation(float k0, float k1, float k2, float k3, float out[9])
{
    // Expects a unit quaternion with the scalar part last. (0, 0, 0, 1) gives right (-1, 0, 0), up
    // (0, 1, 0) and back (0, 0, -1), so the unturned camera looks along +z. Every product has two
    // components of k as factors, so k and -k give the same matrix.
    const double a = k0, b = k1, c = k2, d = k3;
    out[0] = (float)(2 * (b * b + c * c) - 1);
    out[1] = (float)(-2 * (a * b - c * d));
    out[2] = (float)(-2 * (a * c + b * d));
    out[3] = (float)(2 * (a * b + c * d));
    out[4] = (float)(1 - 2 * (a * a + c * c));
    out[5] = (float)(2 * (b * c - a * d));
    out[6] = (float)(-2 * (a * c - b * d));
    out[7] = (float)(-2 * (b * c + a * d));
    out[8] = (float)(2 * (a * a + b * b) - 1);
}

void yaw_pitch_quaternion(float yaw, float pitch, float k[4])
{
    // The product of a yaw about y and a pitch about x, with the pitch applied first. It has unit
    // length by construction. A yaw of 90 degrees without pitch gives about (0, 0.707, 0, 0.707).
    const double sy = std::sin(yaw / 2.0), cy = std::cos(yaw / 2.0);
    const double sp = std::sin(pitch / 2.0), cp = std::cos(pitch / 2.0);
    k[0] = (float)(cy * sp);
    k[1] = (float)(sy * cp);
    k[2] = (float)(-sy * sp);
    k[3] = (float)(cy * cp);
}

int keyframe_pose_at(int32_t tic, keyframe_pose* out)
{
    const int32_t count = camera_keyframe_count();
    if (count == 0)
        return 0;
    int32_t i = 0;
    while (i < count && camera_keyframe_at(i)->tic <= tic) i++;
    // Before the first keyframe and from the last one on, the camera holds that end pose.
    if (i == count || i == 0) {
        pose_of_keyframe(*camera_keyframe_at(i == 0 ? 0 : count - 1), out);
        return 1;
    }
    // p1 and p2 enclose the tic. At either end of the list the missing neighbour is p1 or p2
    // itself, so its span is 0 and the path starts or stops gently.
    const camera_keyframe& p0 = *camera_keyframe_at(i >= 2 ? i - 2 : 0);
    const camera_keyframe& p1 = *camera_keyframe_at(i - 1);
    const camera_keyframe& p2 = *camera_keyframe_at(i);
    const camera_keyframe& p3 = *camera_keyframe_at(i + 1 < count ? i + 1 : count - 1);
    // Computed in double so that tics far apart cannot overflow. For keyframes at 0, 100, 200 and
    // 400 and tic 150, d is 100, f 0.5, e 1 and g 2.
    const double d = (double)p2.tic - p1.tic;
    const double f = d == 0 ? 0 : clampd(((double)tic - p1.tic) / d, 0, 1);
    // In a file with unordered tics a neighbour's span can be negative; hermite then uses a flat
    // tangent, as for 0.
    const double e = d > 0 ? ((double)p1.tic - p0.tic) / d : 0;
    const double g = d > 0 ? ((double)p3.tic - p2.tic) / d : 0;

    for (int k = 0; k < 3; k++)
        out->position[k] = d <= 0 ? p1.position[k]
                                  : (float)hermite(p0.position[k], p1.position[k], p2.position[k], p3.position[k],
                                                   e, g, f);

    // q and -q are the same turn: take the neighbours on q2's side so the
    // curve does not swing the long way round.
    double q[4][4];
    const camera_keyframe* keys[4] = {&p0, &p1, &p2, &p3};
    for (int j = 0; j < 4; j++)
        for (int k = 0; k < 4; k++) q[j][k] = keys[j]->k[k];
    for (int j = 0; j < 4; j++) {
        if (j == 2)
            continue;
        double dot = 0;
        for (int k = 0; k < 4; k++) dot += q[j][k] * q[2][k];
        // A negative dot product means the two lie on opposite sides, as (0, 0, 0, -1) and (0, 0,
        // 0, 1) do with -1.
        if (dot < 0)
            for (double& v : q[j]) v = -v;
    }
    double r[4], length = 0;
    for (int k = 0; k < 4; k++) {
        r[k] = d <= 0 ? q[1][k] : hermite(q[0][k], q[1][k], q[2][k], q[3][k], e, g, f);
        length += r[k] * r[k];
    }
    length = std::sqrt(length);
    // Blending component by component does not keep unit length, which quaternion_orientation
    // needs. A zero result is left alone to avoid dividing by 0.
    if (length > 0)
        for (double& v : r) v /= length;
    for (int k = 0; k < 4; k++) out->k[k] = (float)r[k];
    // The fov runs in a straight line, so it cannot overshoot the two keyframes' values as the
    // curve can.
    out->fov = (float)(p1.fov + f * (p2.fov - p1.fov));
    return 1;
}

int keyframe_view_at(int32_t tic, camera_view* out)
{
    keyframe_pose pose;
    if (!keyframe_pose_at(tic, &pose))
        return 0;
    for (int k = 0; k < 3; k++) out->position[k] = pose.position[k];
    quaternion_orientation(pose.k[0], pose.k[1], pose.k[2], pose.k[3], out->orientation);
    out->fov = pose.fov;
    return 1;
}

void render_scene_quaternion(const float position[3], float k0, float k1, float k2, float k3, float fov)
{
    float orientation[9];
    quaternion_orientation(k0, k1, k2, k3, orientation);
    render_scene(position, orientation, fov, -1);
}

void remove_camera_keyframe(int32_t index)
{
    const int32_t count = camera_keyframe_count();
    if (index < 0 || index >= count)
        return;
    // Moves the later keyframes down one place; for the last index that is 0 bytes.
    memmove(camera_keyframe_at(index), camera_keyframe_at(index + 1),
            (size_t)(count - index - 1) * sizeof(camera_keyframe));
    camera_keyframes.count--;
}

void add_camera_keyframe(int32_t tic)
{
    ensure_list();
    camera_keyframe key = {};
    for (int k = 0; k < 3; k++) key.position[k] = free_camera.position[k];
    yaw_pitch_quaternion(free_camera.yaw, free_camera.pitch, key.k);
    key.fov = (float)fov_slider.value;
    key.tic = tic;
    // Equal tics are passed over, so a new keyframe goes behind those with the same tic. Two at
    // one tic make a cut: the path runs up to the first and continues from the second.
    int32_t at = 0;
    while (at < camera_keyframe_count() && camera_keyframe_at(at)->tic <= tic) at++;
    // Appending first makes room for one more, then the tail shifts up and the local copy fills
    // the gap. Adding tic 150 to 0, 100, 200 gives at = 2 and last = 3, so one keyframe moves. If
    // the append fails, the list is unchanged.
    if (array_append(&camera_keyframes, &key)) {
        const int32_t last = camera_keyframe_count() - 1;
        memmove(camera_keyframe_at(at + 1), camera_keyframe_at(at), (size_t)(last - at) * sizeof(camera_keyframe));
        *camera_keyframe_at(at) = key;
    }
    console_print("Keyframe added");
}

void delete_camera_keyframe(int32_t tic)
{
    const int32_t count = camera_keyframe_count();
    // A single keyframe is removed whatever its tic.
    if (count <= 1) {
        camera_keyframes.count = 0;
    } else {
        int32_t i = 0;
        while (i < count && camera_keyframe_at(i)->tic <= tic) i++;
        // Between keyframes the next one goes, not the one already passed: with 0, 100, 200, tic
        // 120 deletes 200. Past the end the last one goes.
        if (i == 0)
            remove_camera_keyframe(0);
        else if (i == count)
            remove_camera_keyframe(count - 1);
        else if (camera_keyframe_at(i)->tic <= camera_keyframe_at(i - 1)->tic)
            remove_camera_keyframe(i - 1);
        else
            remove_camera_keyframe(i);
    }
    console_print("Keyframe deleted");
}

void free_camera_keyframes()
{
    array_free(&camera_keyframes);
}

void clear_camera_keyframes()
{
    // Just the count is reset; unlike free_camera_keyframes this keeps the storage for new
    // keyframes.
    camera_keyframes.count = 0;
    console_print("Keyframes cleared");
}

void list_camera_keyframes()
{
    for (int32_t i = 0; i < camera_keyframe_count(); i++) {
        const camera_keyframe& key = *camera_keyframe_at(i);
        char line[256];
        snprintf(line, sizeof line, "pos = { %.2f, %.2f, %.2f }, rot = { %.2f, %.2f, %.2f, %.2f }, time = %.2f",
                 key.position[0], key.position[1], key.position[2], key.k[0], key.k[1], key.k[2], key.k[3],
                 key.tic * tic_seconds);
        console_print(line);
    }
}

// The keyframe file of `name` opened in `mode`, or NULL with `error` on the
// console when the name makes no file name or the file does not open.
// The message, with the file it is about when there is one.
static void say_about(const char* message, const char* file_name)
{
    // An empty file name means the given name was blank, so there is no file to mention.
    if (!file_name[0]) {
        console_print(message);
        return;
    }
    char line[1100];
    // The + 1 leaves the "@" out of the message.
    snprintf(line, sizeof line, "%s: %s", message, file_name + 1);
    console_print(line);
}

static vfs_file* open_keyframe_file(const char* name, const char* mode, const char* error)
{
    char file_name[1040];
    keyframe_file_name(name, file_name, sizeof file_name);
    vfs_file* stream = file_name[0] ? vfs_open(file_name, mode) : nullptr;
    if (!stream)
        say_about(error, file_name);
    return stream;
}

int write_camera_keyframes(const char* name)
{
    char file_name[1040];
    keyframe_file_name(name, file_name, sizeof file_name);
    vfs_save save;
    if (!file_name[0] || !vfs_save_begin(&save, file_name)) {
        console_print("Error saving camera keys");
        return 0;
    }
    for (int32_t i = 0; i < camera_keyframe_count(); i++) {
        const camera_keyframe& key = *camera_keyframe_at(i);
        // The nine fields and their order must match the sscanf in read_camera_keyframes. Rounding
        // to four decimals, and two for the fov, makes a reloaded pose differ slightly from the
        // one saved.
        vfs_printf(save.stream, "%.4f %.4f %.4f %.4f %.4f %.4f %.4f %.2f %d\n", key.position[0], key.position[1],
                   key.position[2], key.k[0], key.k[1], key.k[2], key.k[3], key.fov, key.tic);
    }
    int ok = vfs_save_commit(&save);
    // A file that could not be written whole is not reported as saved.
    if (ok) {
        console_print("Camera keys saved");
    } else {
        char file_name[1040];
        keyframe_file_name(name, file_name, sizeof file_name);
        say_about("Error saving camera keys", file_name);
    }
    return ok;
}

int read_camera_keyframes(const char* name)
{
    // The file is opened before the list is emptied, so a wrong name leaves the present keyframes
    // in place.
    vfs_file* stream = open_keyframe_file(name, "rb", "Error reading camera keys");
    if (!stream)
        return 0;
    ensure_list();
    camera_keyframes.count = 0;
    char line[1025];
    int ok = 1;
    while (vfs_read_line(stream, line, sizeof line, name)) {
        camera_keyframe key;
        // A line that does not give nine numbers ends the reading. The keyframes before it stay in
        // the list, and the result is 0.
        if (sscanf(line, "%f %f %f %f %f %f %f %f %d", &key.position[0], &key.position[1], &key.position[2],
                   &key.k[0], &key.k[1], &key.k[2], &key.k[3], &key.fov, &key.tic) != 9) {
            ok = 0;
            break;
        }
        array_append(&camera_keyframes, &key);
    }
    vfs_close(stream);
    if (ok) {
        console_print("Camera keys updated");
    } else {
        char file_name[1040];
        keyframe_file_name(name, file_name, sizeof file_name);
        say_about("Error reading camera keys", file_name);
    }
    return ok;
}

void toggle_keycam_mode()
{
    keycam_mode = !keycam_mode;
    console_print(keycam_mode ? "Keycam mode ON" : "Keycam mode OFF");
}

int camera_angle_command(const char* arguments)
{
    const int32_t slot = race.viewed_slot;
    // Returns 0 when no rider is being viewed; a usage message still counts as handled and returns
    // 1.
    if (slot < 0 || slot >= RIDER_SLOTS || !race.riders[slot])
        return 0;
    float yaw, pitch;
    int used = 0;
    // %n marks where the numbers end, and anything but blanks after them is refused, so "90 10 x"
    // shows the usage.
    if (sscanf(arguments, "%f %f%n", &yaw, &pitch, &used) != 2 || arguments[used + strspn(arguments + used, " \t\r\n")]) {
        console_print("Usage: camangle <yaw> <pitch>");
        return 1;
    }
    const float radians = 3.14159265358979323846f / 180;
    // Angles are typed in degrees and kept in radians: 90 becomes about 1.571.
    free_camera.yaw = yaw * radians;
    free_camera.pitch = pitch * radians;
    // The turning rates are cleared along with the new aim, so no earlier turn is left in them.
    free_camera.yaw_rate = 0;
    free_camera.pitch_rate = 0;
    console_print("Camera aimed");
    return 1;
}

void fov_command(const char* arguments)
{
    // The slider does the parsing; its result just picks the message.
    console_print(set_slider_from_text(&fov_slider, arguments) ? "fov set" : "Usage: fov <degrees>");
}

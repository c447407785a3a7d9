// Writing the edited track's files: timing gates, statues and the whole save.
#include "editor/track_save.h"

#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/vfs.h"
#include "core/vfs_save.h"
#include "editor/edinfo.h"
#include "editor/editor_state.h"
#include "race/billboards.h"
#include "race/race_state.h"
#include "race/statues.h"
#include "race/timing_gates.h"
#include "terrain/terrain.h"
#include "terrain/terrain_inputs.h"
#include "terrain/terrain_load.h"

namespace {

// The edited track is turned into text and stored file by file. Each stream writer only formats
// records; save_track_file wraps it in begin and commit and turns a failure into a console message
// and a 0. save_track runs all the writers, combines their results, and only then updates the
// editor's status and the ground's change bits. The three names here are the start gate art that
// may be left out of the text.
const char* const default_gate_names[3] = {"@startgate.wq", "@startgate.ppm", "@startgate.shp"};
const char* const status_saved = "Saved!";
const char* const status_save_failed = "Save failed!";
const char* const status_locked = "Track is locked";
// One bit of unsaved_changes. Edits in the tile and gate editors set the value 7; a full save
// clears this bit and leaves 5, so the other two bits stay set.
const int32_t changed_since_save = 2;

const char* name_or_null(const char* name)
{
    return name ? name : "null";
}

// A start gate's statue index may name no statue, so it is tested before the art is looked up.
int valid_statue(int32_t index)
{
    return index >= 0 && index < statue_count();
}

// Writes one file of the track folder whole through `write`; the messages
// name the file as the track's files are known.
int save_track_file(const char* file, void (*write)(vfs_file*))
{
    char path[track_folder_bytes + 32];
    snprintf(path, sizeof path, "@%s/%s", track_folder, file);
    char message[96];
    vfs_save save;
    if (!vfs_save_begin(&save, path)) {
        snprintf(message, sizeof message, "Can't open '%s'\n", file);
        console_print(message);
        return 0;
    }
    // The writer returns nothing, so trouble during writing can only show in the result of the
    // commit below.
    write(save.stream);
    if (!vfs_save_commit(&save)) {
        snprintf(message, sizeof message, "Can't write '%s'\n", file);
        console_print(message);
        return 0;
    }
    return 1;
}

// Each number is followed by a space, the last one too: entries 0, 1, 2 give "0 1 2 " and a line
// end.
void write_lap_list(vfs_file* stream, const int32_t* entries, int32_t count)
{
    for (int32_t i = 0; i < count; i++) vfs_printf(stream, "%d ", entries[i]);
    vfs_printf(stream, "\n");
}

} // namespace

void write_timing_gates_stream(vfs_file* stream)
{
    const int32_t gates = track_course.laps.gate_count;
    const int32_t entries = track_course.laps.first_length + track_course.laps.normal_length;
    // The version line appears once either count passes 254. Both laps count together: 100 first
    // lap entries and 155 normal ones make 255 and bring it in, while 254 does not.
    if (gates > 254 || entries > 254) vfs_printf(stream, "version2\n");
    if (race_status.start_gate_count > 0) {
        vfs_printf(stream, "startinggate:\n");
        for (int32_t i = 0; i < race_status.start_gate_count; i++) {
            const start_gate& g = start_gates[i];
            vfs_printf(stream, "[%f %f %f] %f", g.position[0], g.position[1], g.position[2], g.heading);
            // The gate's own record is its place; its statue only lends the names.
            const char* names[3] = {nullptr, nullptr, nullptr};
            if (valid_statue(g.statue))
                for (int k = 0; k < 3; k++) names[k] = statue_art_at(g.statue)->names[k];
            // The names are left out only if all three equal the defaults. A missing name counts
            // as different and is written as "null", so the line holds either three names or none.
            int defaults = 1;
            for (int k = 0; k < 3; k++)
                if (!names[k] || strcmp(names[k], default_gate_names[k]) != 0) defaults = 0;
            if (!valid_statue(g.statue) || defaults)
                vfs_printf(stream, "\n");
            else
                vfs_printf(stream, " %s %s %s\n", name_or_null(names[0]), name_or_null(names[1]),
                           name_or_null(names[2]));
        }
    }
    if (gates > 0) {
        vfs_printf(stream, "checkpoints:\n");
        for (int32_t i = 0; i < gates; i++) {
            const timing_gate& g = track_course.timing_gates[i];
            vfs_printf(stream, "%f [%f %f %f] [%f %f %f]\n", g.radius, g.position[0], g.position[1], g.position[2],
                       g.direction[0], g.direction[1], g.direction[2]);
        }
    }
    // An empty lap list leaves out its heading as well as its line.
    if (track_course.laps.first_length > 0) {
        vfs_printf(stream, "firstlap:\n");
        write_lap_list(stream, track_course.laps.entries, track_course.laps.first_length);
    }
    if (track_course.laps.normal_length > 0) {
        vfs_printf(stream, "normallap:\n");
        // Normal laps start where the first lap ends: with lengths 3 and 4 they are entries 3 to
        // 6.
        write_lap_list(stream, track_course.laps.entries + track_course.laps.first_length, track_course.laps.normal_length);
    }
}

int write_timing_gates()
{
    return save_track_file("timing_gates", write_timing_gates_stream);
}

void write_statues_stream(vfs_file* stream)
{
    // Statues below script_base are passed over; a negative base means there is no such boundary
    // and the list starts at 0.
    for (int32_t i = statue_marks.script_base < 0 ? 0 : statue_marks.script_base; i < statue_count(); i++) {
        const statue_art* art = statue_art_at(i);
        if (art->scripted) continue;
        const statue* s = statue_at(i);
        // The middle number is the art's height offset, not the statue's own position[1], while x
        // and z do come from the position.
        vfs_printf(stream, "[%f %f %f] %f %s %s %s\n", s->position[0], art->height_offset, s->position[2],
                   art->heading, name_or_null(art->names[0]), name_or_null(art->names[1]),
                   name_or_null(art->names[2]));
    }
}

int write_statues()
{
    return save_track_file("statues", write_statues_stream);
}

int save_track()
{
    if (!editor.ground) return 0;
    // The lock is tested before any writer runs, so a refused save touches no file.
    if (editor.ground->edit_lock) {
        // A server's track: its files are the server's, not ours to change.
        console_print("Can't save: this track is locked while it comes from a server\n");
        editor.status = status_locked;
        return 0;
    }
    // The results are joined with &= rather than &&, which would stop at the first failure and
    // leave the later files unwritten.
    int ok = write_billboards();
    ok &= write_timing_gates();
    ok &= save_terrain(editor.ground);
    ok &= write_statues();
    ok &= write_edinfo();
    if (!ok) {
        // The files that failed keep their old contents; the track still
        // differs from what is on disk.
        editor.status = status_save_failed;
        return 0;
    }
    editor.ground->unsaved_changes &= ~changed_since_save;
    editor.status = status_saved;
    return 1;
}

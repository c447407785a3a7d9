/*
 * Builds the menu's track list from the file index: one pass counts the height fields, a second
 * copies each one's folder and reads its title, and a sort then orders both arrays. Entry i of
 * folders and of titles describes the same track, so the arrays are filled, swapped and freed
 * together. The list owns its strings, and lookups hand out pointers into it.
 */
#include "race/track_list.h"

#include <cstring>

#include "core/alloc.h"
#include "core/file_index.h"
#include "core/vfs.h"
#include "platform/log.h"
#include "race/track_folder_files.h"
#include "render/render_options.h"

track_list_record track_list = {};

namespace {

// Longest title kept from a "desc" file.
const uint32_t track_title_limit = 4096;

const char* const height_field_endings[] = {"/terrain.hf", "/terrain.hf.gz", "/terrain.hf.scram",
                                            "/terrain.hf.gz.scram"};

int names_a_height_field(const char* name)
{
    size_t length = strlen(name);
    for (const char* ending : height_field_endings) {
        size_t n = strlen(ending);
        // The name must be longer than the ending, so a height field with no folder in front of
        // the slash is not a track.
        if (length > n && strcmp(name + length - n, ending) == 0) return 1;
    }
    return 0;
}

char* copy_of(const char* text, size_t length)
{
    char* copy = (char*)xmalloc((uint32_t)(length + 1));
    memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

// The first line of the folder's "desc", or NULL without one.
char* read_title(const char* folder)
{
    vfs_file* stream = open_in_track_folder(folder, "desc", "rb");
    if (!stream) return nullptr;
    uint32_t capacity = 16, length = 0;
    char* title = (char*)xmalloc(capacity);
    for (;;) {
        int c = vfs_getc(stream);
        // A "desc" that is empty or starts with a line break yields an empty title, not NULL, so
        // the folder name does not replace it.
        if (c < 0 || c == 0 || c == '\n' || c == '\r') break;
        // A title is a line of a menu; a small compressed file could
        // otherwise unpack into gigabytes of one line.
        if (length >= track_title_limit) {
            log_printf("%.900s/desc: the title is cut at %u bytes\n", folder, (unsigned)track_title_limit);
            break;
        }
        // One byte is held back for the terminator: the first block of 16 grows to 32 once 15
        // characters are in it.
        if (length + 1 >= capacity) {
            capacity *= 2;
            title = (char*)checked_realloc(title, capacity);
            if (!title) fatal_out_of_memory();
        }
        title[length++] = (char)c;
    }
    vfs_close(stream);
    title[length] = 0;
    char* shrunk = copy_of(title, length);
    checked_free(title);
    return shrunk;
}

} // namespace

// After pass i the lowest remaining title stands at i. Oval, Mesa, Basin becomes Mesa, Oval,
// Basin, then Basin, Oval, Mesa in the first pass, and Basin, Mesa, Oval in the second.
void sort_tracks_by_title(char** folders, char** titles, int32_t count)
{
    // Each later entry that sorts lower is swapped in at once, so equal
    // titles keep the order in which they were found.
    for (int32_t i = 0; i < count; i++)
        for (int32_t j = i + 1; j < count; j++) {
            if (compare_ignoring_case(titles[j], titles[i]) >= 0) continue;
            char* t = titles[i];
            titles[i] = titles[j];
            titles[j] = t;
            char* f = folders[i];
            folders[i] = folders[j];
            folders[j] = f;
        }
}

int32_t scan_tracks()
{
    free_track_list();
    const char* const* names = file_index_build();
    if (!names) return 0;
    int32_t found = 0;
    // This count sizes both arrays, so the second pass has to accept names by the same test.
    for (const char* const* name = names; *name; name++) found += names_a_height_field(*name);
    if (found == 0) return 0;

    track_list.folders = (char**)xmalloc((uint32_t)(found * sizeof(char*)));
    track_list.titles = (char**)xmalloc((uint32_t)(found * sizeof(char*)));
    for (const char* const* name = names; *name; name++) {
        if (!names_a_height_field(*name)) continue;
        if (file_index_busy_tick) file_index_busy_tick();
        // The endings hold a single slash, at their start, so the last slash is found and cuts the
        // name right after the folder: "tracks/oval/terrain.hf.gz" gives "tracks/oval".
        const char* slash = strrchr(*name, '/');
        char* folder = copy_of(*name, (size_t)(slash - *name));
        char* title = read_title(folder);
        track_list.folders[track_list.count] = folder;
        track_list.titles[track_list.count] = title ? title : copy_of(folder, strlen(folder));
        track_list.count++;
    }
    sort_tracks_by_title(track_list.folders, track_list.titles, track_list.count);
    if (render_options.verbose)
        for (int32_t i = 0; i < track_list.count; i++)
            log_printf("%s -> %s\n", track_list.folders[i], track_list.titles[i]);
    return 1;
}

// The result is the list's own string and is valid until free_track_list. Folders match byte for
// byte, while the sort of titles ignores case.
const char* track_list_title(const char* folder)
{
    if (!folder) return nullptr;
    for (int32_t i = 0; i < track_list.count; i++)
        if (strcmp(track_list.folders[i], folder) == 0) return track_list.titles[i];
    return nullptr;
}

int track_list_has_folder(const char* folder)
{
    return track_list_title(folder) != nullptr;
}

void free_track_list()
{
    for (int32_t i = 0; i < track_list.count; i++) {
        checked_free(track_list.folders[i]);
        checked_free(track_list.titles[i]);
    }
    checked_free(track_list.folders);
    checked_free(track_list.titles);
    // Clearing the record drops the freed pointers and sets the count to 0, so lookups before the
    // next scan find nothing.
    track_list = {};
}

/*
 * Builds the '@' names of a track's files in temporary blocks, opens files and textures by such
 * names, and checks folder names before a load. The opener frees its block once the open call
 * returns.
 */
#include "race/track_folder_files.h"

#include <cstring>

#include "core/alloc.h"
#include "core/vfs.h"
#include "render/texture_registry.h"
#include "terrain/terrain_inputs.h"

char* track_file_at_name(const char* folder, const char* name)
{
    size_t folder_length = strlen(folder), name_length = strlen(name);
    // The 3 extra bytes are '@', '/' and the terminator: folder "mx" and name "desc" need 2 + 4 +
    // 3 = 9. The sum is checked before the cast, which would otherwise cut it to a block too small
    // for the copies.
    size_t bytes = folder_length + name_length + 3;
    if (bytes > 0xffffffffu) fatal_out_of_memory();
    char* full = (char*)xmalloc((uint32_t)bytes);
    full[0] = '@';
    memcpy(full + 1, folder, folder_length);
    full[1 + folder_length] = '/';
    memcpy(full + 2 + folder_length, name, name_length + 1);
    return full;
}

vfs_file* open_in_track_folder(const char* folder, const char* name, const char* mode)
{
    char* full = track_file_at_name(folder, name);
    vfs_file* stream = vfs_open(full, mode);
    checked_free(full);
    return stream;
}

texture_id load_texture_with_suffix(const char* name, const char* suffix, const char* new_suffix)
{
    size_t name_length = strlen(name), suffix_length = strlen(suffix);
    if (name_length < suffix_length || strcmp(name + name_length - suffix_length, suffix) != 0) return 0;
    // "rock.png" with ".png" replaced by "-n.png" keeps a stem of 4 and needs 4 + 6 + 1 = 11
    // bytes.
    size_t stem = name_length - suffix_length, new_length = strlen(new_suffix);
    char* changed = (char*)xmalloc((uint32_t)(stem + new_length + 1));
    memcpy(changed, name, stem);
    memcpy(changed + stem, new_suffix, new_length + 1);
    texture_id texture = load_texture(changed);
    checked_free(changed);
    return texture;
}

int track_folder_name_is_safe(const char* folder)
{
    if (!folder || !folder[0]) return 0;
    // A length equal to the limit is refused too, since the terminator needs a byte.
    if (strlen(folder) >= (size_t)track_folder_bytes) return 0;
    if (strchr(folder, '\\')) return 0;
    return game_name_is_contained(folder);
}

/*
 * Feeds file contents, block by block, into a running RIPEMD-160 context. The context belongs to
 * the caller, which starts it, calls these functions in a fixed order and finishes it; the same
 * files in another order would give another digest. One variant also hands back the bytes it
 * hashed, so the caller need not read a large file twice.
 */
#include "race/track_digest.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/alloc.h"
#include "core/array.h"
#include "core/vfs.h"
#include "race/track_folder_files.h"
#include "race/track_objects.h"

uint8_t track_digest[20];

const char* const digest_ground_files[6] = {"terrain.hf", "terrain.png", "texturelist",
                                            "tilemap",    "tileinfo",    "nofrills.js"};

void hash_file_content(ripemd160_context* context, const char* name)
{
    vfs_file* stream = vfs_open(name, "rb");
    if (!stream) return;
    uint8_t chunk[1024];
    int32_t got;
    while ((got = vfs_read(stream, chunk, (int32_t)sizeof chunk)) > 0) ripemd160_update(context, chunk, (uint32_t)got);
    vfs_close(stream);
}

void hash_track_file(ripemd160_context* context, const char* folder, const char* name)
{
    vfs_file* stream = open_in_track_folder(folder, name, "rb");
    if (!stream) return;
    uint8_t chunk[1024];
    int32_t got;
    while ((got = vfs_read(stream, chunk, (int32_t)sizeof chunk)) > 0) ripemd160_update(context, chunk, (uint32_t)got);
    vfs_close(stream);
}

uint8_t* hash_and_keep_track_file(ripemd160_context* context, const char* folder, const char* name, uint32_t* size,
                                  char* shown, int shown_size, int32_t* stored_kind)
{
    *size = 0;
    *stored_kind = 0;
    if (shown_size > 0) shown[0] = 0;
    vfs_file* stream = open_in_track_folder(folder, name, "rb");
    if (!stream) return nullptr;
    // The path is copied while the stream is still open, because the stream is closed before the
    // function returns.
    if (shown_size > 0) snprintf(shown, (size_t)shown_size, "%s", stream->path);
    *stored_kind = stream->stored_kind;
    uint32_t capacity = 1 << 16, used = 0;
    uint8_t* bytes = (uint8_t*)checked_malloc(capacity);
    int32_t got;
    for (;;) {
        // A full block is doubled before the next read: a file of 100000 bytes fills the first
        // 65536, grows to 131072 and ends with 100000 used. When the block cannot grow it is
        // dropped and the reads go on through the local chunk, so the digest does not depend on
        // whether the bytes could be kept.
        if (bytes && used == capacity) {
            // Past 1 GB the bytes are hashed and not kept.
            uint8_t* grown = capacity < (1u << 30) ? (uint8_t*)checked_realloc(bytes, 2 * capacity) : nullptr;
            if (!grown) {
                checked_free(bytes);
                bytes = nullptr;
            } else {
                bytes = grown;
                capacity *= 2;
            }
        }
        uint8_t chunk[16384];
        uint8_t* into = bytes ? bytes + used : chunk;
        const int32_t room = bytes ? (int32_t)std::min<uint32_t>(capacity - used, 1u << 20) : (int32_t)sizeof chunk;
        if ((got = vfs_read(stream, into, room)) <= 0) break;
        ripemd160_update(context, into, (uint32_t)got);
        if (bytes) used += (uint32_t)got;
    }
    vfs_close(stream);
    // An empty file gives a block with size 0, unlike a file that did not open, which gives NULL.
    if (bytes) *size = used;
    return bytes;
}

// The array holds the name pointers, not copies, and compares them by text: shapes rock, tree,
// rock hash rock and then tree. Statues without a shape name are passed over.
void hash_statue_shapes(ripemd160_context* context)
{
    growable_array hashed;
    array_init(&hashed, (int32_t)sizeof(const char*), 16);
    const int32_t count = track_statue_count();
    for (int32_t i = 0; i < count; i++) {
        const char* name = track_statue_shape_name(i);
        if (!name) continue;
        bool seen = false;
        for (int32_t k = 0; k < hashed.count && !seen; k++) seen = strcmp(array_items<const char*>(&hashed)[k], name) == 0;
        if (seen) continue;
        array_append(&hashed, &name);
        hash_file_content(context, name);
    }
    array_free(&hashed);
}

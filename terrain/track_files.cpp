/*
 * Opens files of a track folder for reading, and lets a caller hand over one file's bytes so that
 * the next open of that path reads memory instead. The offer sits in a single static slot that
 * owns the bytes. A matching open uses the offer up but does not free the bytes, so
 * forget_offered_track_file has to wait until the stream is closed.
 */
#include "terrain/track_files.h"

#include <cstdio>
#include <cstring>

#include "core/alloc.h"
#include "core/file_problems.h"
#include "core/vfs.h"

namespace {

struct offered_file {
    char path[1024]; // empty once opened
    char shown[256];
    uint8_t* bytes;
    uint32_t size;
    int32_t stored_kind;
};
offered_file offered;

// A read stream over the offered bytes, or NULL.
vfs_file* open_offered()
{
    FILE* file = fmemopen(offered.bytes, offered.size, "rb");
    if (!file) return NULL;
    vfs_file* stream = (vfs_file*)checked_malloc(sizeof(vfs_file));
    if (!stream) {
        fclose(file);
        return NULL;
    }
    if (!start_stream_on_file(stream, file, 0, vfs_whole_file, vfs_plain)) {
        checked_free(stream);
        return NULL;
    }
    snprintf(stream->path, sizeof stream->path, "%s", offered.shown);
    stream->stored_kind = offered.stored_kind;
    return stream;
}

} // namespace

void offer_track_file(const char* folder, const char* name, uint8_t* bytes, uint32_t size, const char* shown,
                      int32_t stored_kind)
{
    // Frees the bytes of an earlier offer, so no stream may still be reading them.
    forget_offered_track_file();
    if (!bytes) return;
    track_file_name(offered.path, sizeof offered.path, folder, name, "");
    snprintf(offered.shown, sizeof offered.shown, "%s", shown ? shown : "");
    offered.bytes = bytes;
    offered.size = size;
    offered.stored_kind = stored_kind;
}

void forget_offered_track_file()
{
    checked_free(offered.bytes);
    offered = offered_file{};
}

void track_file_name(char* out, int size, const char* folder, const char* name, const char* suffix)
{
    if (!folder) {
        out[0] = 0;
        return;
    }
    snprintf(out, (size_t)size, "%s/%s%s", folder, name, suffix);
}

vfs_file* open_track_file(const char* folder, const char* name, int must_exist)
{
    char path[1024];
    track_file_name(path, sizeof path, folder, name, "");
    vfs_file* stream = NULL;
    // Empty bytes are read from the file: a stream over no memory may not open.
    if (path[0] && offered.bytes && offered.size > 0 && strcmp(path, offered.path) == 0) {
        // Cleared before the attempt: a failed memory stream uses up the offer too, and the file
        // itself is then opened below.
        offered.path[0] = 0;
        stream = open_offered();
    }
    if (!stream && path[0]) stream = vfs_open(path, "rb");
    // The leading '@' marks a file system name and is left out of the message.
    if (!stream && (must_exist & 1)) report_file_problem("Can't open '%.950s'", path[0] == '@' ? path + 1 : path);
    return stream;
}

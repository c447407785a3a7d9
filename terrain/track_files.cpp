#include "terrain/track_files.h"

#include <cstdio>

#include "core/file_problems.h"
#include "core/vfs.h"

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
    vfs_file* stream = path[0] ? vfs_open(path, "rb") : NULL;
    if (!stream && (must_exist & 1)) report_file_problem("Can't open '%.950s'", path[0] == '@' ? path + 1 : path);
    return stream;
}

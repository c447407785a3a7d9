/*
 * Passes settings streams to the vfs layer and, on closing, gathers flush and stream errors before
 * the stream goes.
 */
#include "frontend/settings_files.h"

#include "core/vfs.h"

#include <cstdio>

vfs_file* open_settings_file(const char* name, const char* mode)
{
    return vfs_open(name, mode);
}

int close_settings_file(vfs_file* file)
{
    if (!file)
        return 0;
    int ok = vfs_flush(file) == 0;
    ok = !ferror(file->file) && ok;
    vfs_close(file);
    return ok;
}

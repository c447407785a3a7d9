#include "frontend/settings_files.h"

#include "core/alloc.h"
#include "platform/home_folder.h"

#include <cstdio>

vfs_file* open_settings_file(const char* name, const char* mode)
{
    if (name[0] != '@')
        return nullptr;
    char folder[4096];
    if (!local_app_data_folder(folder, sizeof folder))
        return nullptr;
    char path[8192];
    snprintf(path, sizeof path, "%s/Velmoor/%s", folder, name + 1);
    vfs_file* file = (vfs_file*)xmalloc(sizeof(vfs_file));
    if (!open_physical(file, path, mode)) {
        checked_free(file);
        return nullptr;
    }
    return file;
}

int close_settings_file(vfs_file* file)
{
    if (!file)
        return 0;
    int ok = vfs_flush(file) == 0;
    ok = !ferror(file->file) && ok;
    close_physical(file);
    checked_free(file);
    return ok;
}

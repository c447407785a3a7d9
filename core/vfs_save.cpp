// Writing a file under a temporary name and renaming it into place.
#include "core/vfs_save.h"

#include "core/vfs.h"
#include "platform/log.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

int vfs_save_begin(vfs_save* save, const char* name)
{
    save->stream = nullptr;
    save->complete = 0;
    save->name[0] = save->temporary[0] = 0;
    size_t length = strlen(name);
    if (length == 0 || length >= sizeof save->name) {
        log_printf("Can't save %.900s: the name is too long\n", name);
        return 0;
    }
    memcpy(save->name, name, length + 1);
    snprintf(save->temporary, sizeof save->temporary, "%s.tmp", name);
    save->stream = vfs_open(save->temporary, "wb");
    if (!save->stream) {
        log_printf("Can't save %s: %s can't be created\n", save->name, save->temporary);
        save->name[0] = save->temporary[0] = 0;
        return 0;
    }
    return 1;
}

int vfs_save_complete(vfs_save* save)
{
    if (save->complete)
        return 1;
    if (!save->stream)
        return 0;
    int ok = vfs_flush(save->stream) == 0 && !vfs_write_error(save->stream);
    // The rename must not reach the disk before the bytes it puts in place.
    if (ok && fsync(fileno(save->stream->file)) != 0)
        ok = 0;
    ok = fclose(save->stream->file) == 0 && ok;
    save->stream->file = nullptr;
    vfs_close(save->stream);
    save->stream = nullptr;
    if (!ok) {
        log_printf("Can't save %s: writing %s failed, the old file is kept\n", save->name, save->temporary);
        vfs_remove(save->temporary);
        save->name[0] = save->temporary[0] = 0;
        return 0;
    }
    save->complete = 1;
    return 1;
}

int vfs_save_commit(vfs_save* save)
{
    if (!vfs_save_complete(save))
        return 0;
    save->complete = 0;
    if (!vfs_rename(save->temporary, save->name)) {
        log_printf("Can't save %s: %s could not be renamed over it, the old file is kept\n", save->name,
                   save->temporary);
        vfs_remove(save->temporary);
        save->name[0] = save->temporary[0] = 0;
        return 0;
    }
    save->name[0] = save->temporary[0] = 0;
    return 1;
}

void vfs_save_abort(vfs_save* save)
{
    if (save->stream) {
        vfs_close(save->stream);
        save->stream = nullptr;
    }
    if (save->temporary[0])
        vfs_remove(save->temporary);
    save->complete = 0;
    save->name[0] = save->temporary[0] = 0;
}

int vfs_save_commit_all(vfs_save* saves, int count)
{
    int all = 1;
    for (int i = 0; i < count; ++i)
        all = vfs_save_complete(&saves[i]) && all;
    if (!all) {
        for (int i = 0; i < count; ++i)
            vfs_save_abort(&saves[i]);
        return 0;
    }
    for (int i = 0; i < count; ++i)
        all = vfs_save_commit(&saves[i]) && all;
    return all;
}

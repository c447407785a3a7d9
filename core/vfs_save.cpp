// Writing a file under a temporary name and renaming it into place.
#include "core/vfs_save.h"

#include "core/vfs.h"
#include "platform/log.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Removes the entry itself through lstat and unlink. A folder under that name is left alone, and a
// name without a physical path or with nothing there is passed over silently, so vfs_save_begin
// goes on to its open either way.
void remove_stale_temporary(const char* name)
{
    char path[4096];
    struct stat info;
    if (vfs_physical_path(name, path, sizeof path) && lstat(path, &info) == 0 && !S_ISDIR(info.st_mode))
        unlink(path);
}

} // namespace

int vfs_save_begin(vfs_save* save, const char* name)
{
    // Cleared before the first check, so a save refused below can still be handed to
    // vfs_save_abort, which then finds no stream and no temporary name.
    save->stream = nullptr;
    save->complete = 0;
    save->name[0] = save->temporary[0] = 0;
    size_t length = strlen(name);
    // At most 1023 characters pass. With ".tmp" and the NUL that makes 1028 bytes, so the 1040 of
    // temporary can't cut the name short.
    if (length == 0 || length >= sizeof save->name) {
        log_printf("Can't save %.900s: the name is too long\n", name);
        return 0;
    }
    memcpy(save->name, name, length + 1);
    snprintf(save->temporary, sizeof save->temporary, "%s.tmp", name);
    // Whatever a killed save left under the temporary name goes first, a
    // symbolic link planted there included (the link, not what it names).
    remove_stale_temporary(save->temporary);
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
    // The commit functions for several saves complete each one first and vfs_save_commit then asks
    // again; this flag makes the second call a plain yes.
    if (save->complete)
        return 1;
    // Neither complete nor open: the save failed earlier or has been committed or aborted.
    if (!save->stream)
        return 0;
    // vfs_flush also fails for a write that went wrong long before, since write_failed sticks. It
    // must come before fsync, which syncs what the kernel holds and not what stdio still buffers.
    int ok = vfs_flush(save->stream) == 0 && !vfs_write_error(save->stream);
    // The rename must not reach the disk before the bytes it puts in place.
    if (ok && fsync(fileno(save->stream->file)) != 0)
        ok = 0;
    // fclose stands first so that it runs even when ok is already 0; its own result counts because
    // closing can report a late write error.
    ok = fclose(save->stream->file) == 0 && ok;
    // Nulled so that nothing reached from vfs_close can close the same FILE twice.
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
    // The save is spent whichever way the rename goes: with no stream and no complete flag, a
    // second commit returns 0.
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
    // A non-empty name marks a temporary that this save still owns. Commits and failures empty it,
    // so a late abort can't remove a file that is no longer the save's.
    if (save->temporary[0])
        vfs_remove(save->temporary);
    save->complete = 0;
    save->name[0] = save->temporary[0] = 0;
}

int vfs_save_commit_all(vfs_save* saves, int count)
{
    int all = 1;
    // The call stands left of the &&, so the remaining saves are completed even after one has
    // failed.
    for (int i = 0; i < count; ++i)
        all = vfs_save_complete(&saves[i]) && all;
    if (!all) {
        for (int i = 0; i < count; ++i)
            vfs_save_abort(&saves[i]);
        return 0;
    }
    // A failed rename doesn't stop the later ones; the result is 0 when at least one failed.
    for (int i = 0; i < count; ++i)
        all = vfs_save_commit(&saves[i]) && all;
    return all;
}

namespace {

// vfs_save_finish_set compares this whole line, so a changed text makes it leave journals written
// with the old one alone.
const char journal_header[] = "files of one save, to be renamed in this order";
// A set holds at most this many files, each named in a line this long.
const int journal_entries_limit = 64;
// Room for a name of 254 characters, its newline and the NUL, which is the limit
// vfs_save_commit_set checks.
const int journal_line_bytes = 256;

// The length of the folder part of `name`, its last separator included.
size_t folder_length(const char* name)
{
    // For "@tracks/a/terrain.saving" this gives 10, the length of "@tracks/a/"; a name without a
    // slash gives 0.
    const char* slash = strrchr(name, '/');
    return slash ? (size_t)(slash - name) + 1 : 0;
}

// A file name alone: no folder, nothing that leaves the folder.
bool is_plain_name(const char* name)
{
    return name[0] && strcmp(name, ".") != 0 && strcmp(name, "..") != 0 && !strchr(name, '/') &&
           !strchr(name, '\\');
}

// Syncs the folder holding `name`, so that the renames made in it so far
// reach the disk before anything done next.
void sync_folder_of(const char* name)
{
    char path[4096];
    if (!vfs_physical_path(name, path, sizeof path))
        return;
    // The path is cut after its last slash; a bare file name means the current folder. Failures
    // here are ignored, and the commit goes on without the sync.
    size_t length = folder_length(path);
    if (length == 0)
        snprintf(path, sizeof path, ".");
    else
        path[length] = 0;
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

bool physical_file_exists(const char* name)
{
    char path[4096];
    struct stat info;
    return vfs_physical_path(name, path, sizeof path) && lstat(path, &info) == 0;
}

} // namespace

int vfs_save_commit_set(vfs_save* saves, int count, const char* journal)
{
    const size_t folder = folder_length(journal);
    // A set of more than 64 files fails here, skips both loops and is aborted below.
    int all = count <= journal_entries_limit;
    for (int i = 0; i < count && all; ++i) {
        const char* name = saves[i].name;
        all = strncmp(name, journal, folder) == 0 && is_plain_name(name + folder) &&
              strlen(name + folder) < (size_t)journal_line_bytes - 1;
        if (!all)
            log_printf("Can't save %s with %s: it is not a file of that folder\n", name, journal);
    }
    // The journal may list only temporaries whose bytes are on disk, so completing them comes
    // before writing it.
    for (int i = 0; i < count && all; ++i)
        all = vfs_save_complete(&saves[i]);
    vfs_save list;
    if (all && (all = vfs_save_begin(&list, journal))) {
        // The results of these prints need no check: a failure sticks in the stream and makes
        // vfs_save_commit fail.
        vfs_printf(list.stream, "%s\n", journal_header);
        for (int i = 0; i < count; ++i)
            vfs_printf(list.stream, "%s\n", saves[i].name + folder);
        all = vfs_save_commit(&list);
    }
    if (!all) {
        for (int i = 0; i < count; ++i)
            vfs_save_abort(&saves[i]);
        return 0;
    }
    // From here on the new set is the one on disk: a rename cut short is
    // finished by the next reader.
    sync_folder_of(journal);
    for (int i = 0; i < count; ++i) {
        saves[i].complete = 0;
        if (!vfs_rename(saves[i].temporary, saves[i].name)) {
            log_printf("Can't save %s: %s could not be renamed over it; the save is finished when %s is next read\n",
                       saves[i].name, saves[i].temporary, journal);
            // The names are emptied so that a later vfs_save_abort can't remove temporaries the
            // journal still lists.
            for (int j = i; j < count; ++j)
                saves[j].complete = 0, saves[j].name[0] = saves[j].temporary[0] = 0;
            return 0;
        }
        saves[i].name[0] = saves[i].temporary[0] = 0;
    }
    // The renames must be on disk before the journal goes, or a crash could leave old files and no
    // list to finish them from.
    sync_folder_of(journal);
    vfs_remove(journal);
    return 1;
}

int vfs_save_finish_set(const char* journal)
{
    char path[4096];
    if (!vfs_physical_path(journal, path, sizeof path))
        return 1;
    vfs_file* stream = vfs_open(path, "rb");
    if (!stream)
        return 1;
    const size_t folder = folder_length(journal);
    char line[journal_line_bytes];
    int ok = vfs_read_line(stream, line, sizeof line, journal) != nullptr;
    if (ok) {
        line[strcspn(line, "\r\n")] = 0;
        ok = strcmp(line, journal_header) == 0;
    }
    if (!ok)
        log_printf("%s: not a list of saved files, left alone\n", journal);
    for (int entries = 0; ok && vfs_read_line(stream, line, sizeof line, journal); ++entries) {
        line[strcspn(line, "\r\n")] = 0;
        // The names come from disk, so they are checked again before being joined to the folder. A
        // refused line is skipped and doesn't count as a failure.
        if (entries >= journal_entries_limit || !is_plain_name(line)) {
            log_printf("%s: refusing %.200s: not a file of this folder\n", journal, line);
            continue;
        }
        char target[1024 + journal_line_bytes], temporary[1040 + journal_line_bytes];
        snprintf(target, sizeof target, "%.*s%s", (int)folder, journal, line);
        snprintf(temporary, sizeof temporary, "%s.tmp", target);
        if (!physical_file_exists(temporary))
            continue; // renamed before the save was cut short
        // A failure ends the loop and keeps the journal. The next call passes over the files
        // already renamed, as their temporaries are gone.
        if (!vfs_rename(temporary, target)) {
            log_printf("%s: can't rename %s over %s, the save stays unfinished\n", journal, temporary, target);
            ok = 0;
        }
    }
    vfs_close(stream);
    if (!ok)
        return 0;
    sync_folder_of(journal);
    vfs_remove(journal);
    log_printf("Finished the save listed in %s\n", journal);
    return 1;
}

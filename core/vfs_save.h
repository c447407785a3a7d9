// Saving a file whole or not at all. The bytes go to a temporary file beside
// the target (its name plus ".tmp", opened through vfs_open, so an '@' name
// lands in the home folder); only when every byte has reached the disk is the
// temporary renamed over the target, in one step. On any failure the old file
// stays as it was, byte for byte, and the temporary is removed. Files that
// belong together (the terrain's heights, shading and tile map) are all
// completed before the first of them is renamed, so a failed save leaves the
// old set whole. A set saved with a journal is also whole after a kill in
// the middle of its renames: the journal, a small file beside the set that
// lists it, is put in place once every file is on disk, and whoever reads the
// set first finishes the renames it lists (vfs_save_finish_set), so the set
// on disk is either all old or all new.
#pragma once
#include "core/vfs_stream.h"

struct vfs_save {
    vfs_file* stream;       // the temporary file while it is written, else NULL
    int32_t complete;       // written, flushed, synced and closed; awaiting its rename
    char name[1024];        // the target, as given to vfs_save_begin
    char temporary[1040];   // name + ".tmp"
};

// Creates the temporary file for `name` (an '@' name or a path). 1 on
// success, 0 with a log line; on 0 there is nothing to abort.
int vfs_save_begin(vfs_save* save, const char* name);

// Flushes, syncs and closes the temporary file. 1 when every byte written
// reached it; on 0 the temporary is removed (logged).
int vfs_save_complete(vfs_save* save);

// Completes the file when that is still to do, then renames it over the
// target. 1 when the target now holds the new bytes; on 0 the old target is
// untouched and the temporary is gone.
int vfs_save_commit(vfs_save* save);

// Gives up: closes and removes the temporary. A save never begun or already
// committed is left alone.
void vfs_save_abort(vfs_save* save);

// Commits several saves as one: all are completed first, and when any of
// them fails every temporary is removed and no target changes (0). Then each
// is renamed in order; 1 when all were.
int vfs_save_commit_all(vfs_save* saves, int count);

// Commits a set of saves whose targets all lie in the folder of `journal`
// (an '@' name or a path, such as "@tracks/a/terrain.saving"). Every file is
// completed first; when any fails, nothing changes (0). Then the journal,
// naming each file, is saved, the files are renamed in order and the
// journal removed. 1 when all were renamed. When a rename fails after the
// journal is in place the temporaries and the journal stay (0, logged) and
// the next vfs_save_finish_set completes the set.
int vfs_save_commit_set(vfs_save* saves, int count, const char* journal);

// Completes a set whose renames were cut short: each file the journal names
// whose temporary is still there is renamed over its target, then the
// journal is removed. 1 when no unfinished set is left (also when there was
// no journal); 0 when a rename failed (logged) and the journal stays.
int vfs_save_finish_set(const char* journal);

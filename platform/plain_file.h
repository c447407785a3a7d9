// Opening a file only when it is a plain one: the log, every writer of the
// home folder and the readers of game files refuse a FIFO, a device or a
// folder under their names (the writers a symbolic link too).
#pragma once
#include <cstdio>

// Opens `path` with the open flags `flags` (O_NONBLOCK and O_CLOEXEC are
// added; O_NOFOLLOW refuses a link) as a stream of `mode`, only when it is a
// regular file. A FIFO does not hold the open, and nothing is emptied before
// the file is known to be a plain one: with `empty` it is emptied after.
// NULL with errno set otherwise: as open leaves it (ELOOP for a link under
// O_NOFOLLOW, ENXIO or EISDIR for some files that are not plain ones), and
// EINVAL when the file opened is no regular file or could not be emptied.
FILE* open_plain_file(const char* path, int flags, const char* mode, bool empty);

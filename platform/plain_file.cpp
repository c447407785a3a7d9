// Opening only regular files, for the log, the savers and the readers.
#include "platform/plain_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FILE* open_plain_file(const char* path, int flags, const char* mode, bool empty)
{
    const int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    // Blocking again once it is known to be a plain file.
    struct stat info;
    const int status = fcntl(fd, F_GETFL);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || status < 0 ||
        fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 || (empty && ftruncate(fd, 0) != 0)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    FILE* stream = fdopen(fd, mode);
    if (!stream)
        close(fd);
    return stream;
}

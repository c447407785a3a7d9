#include "core/file_system.h"

#include "platform/log.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Long enough for any path the streams build (they stay below 1,024).
const size_t path_bytes = 4096;

int ascii_lower(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

int equal_ignoring_case(const char* a, const char* b, size_t b_length)
{
    size_t i = 0;
    for (; a[i] && i < b_length; ++i)
        if (ascii_lower((unsigned char)a[i]) != ascii_lower((unsigned char)b[i]))
            return 0;
    return a[i] == 0 && i == b_length;
}

// The on-disk name in `folder` ("" for the current folder) that equals the
// component ignoring case, copied into `found`; 0 when there is none.
int find_in_folder(const char* folder, const char* name, size_t length, char found[256])
{
    DIR* dir = opendir(folder[0] ? folder : ".");
    if (!dir)
        return 0;
    found[0] = 0;
    while (dirent* entry = readdir(dir)) {
        if (strlen(entry->d_name) < 256 && equal_ignoring_case(entry->d_name, name, length) &&
            (!found[0] || strcmp(entry->d_name, found) < 0))
            strcpy(found, entry->d_name);
    }
    closedir(dir);
    return found[0] != 0;
}

// Writes the resolved path into out (path_bytes long). 1 when every
// component matched, 0 when one did not, -1 when the path is too long.
int resolve(const char* path, char* out)
{
    size_t used = 0;
    out[0] = 0;
    if (*path == '/')
        out[used++] = '/';
    bool matching = true;
    for (const char* p = path; *p;) {
        while (*p == '/')
            ++p;
        if (!*p)
            break;
        const char* end = strchr(p, '/');
        size_t length = end ? (size_t)(end - p) : strlen(p);
        if (used + length + 2 > path_bytes)
            return -1;
        memcpy(out + used, p, length);
        out[used + length] = 0;
        bool special = (length == 1 && p[0] == '.') || (length == 2 && p[0] == '.' && p[1] == '.');
        struct stat info;
        if (matching && !special && lstat(out, &info) != 0) {
            char found[256];
            out[used] = 0; // the folder to look in
            bool have = find_in_folder(out, p, length, found);
            memcpy(out + used, have ? found : p, length);
            matching = have;
        }
        used += length;
        p += length;
        if (*p == '/')
            out[used++] = '/';
        out[used] = 0;
    }
    return matching ? 1 : 0;
}

bool is_write_mode(const char* mode)
{
    return !strchr(mode, 'r') || strchr(mode, '+');
}

// Only regular files are read: a folder is no file, and a FIFO, device or
// socket named by a track file could block the load forever or never end.
// The kind is checked before the open and again on the opened file (the
// non-blocking open returns at once even for a FIFO with no writer).
FILE* open_regular(const char* path, const char* mode)
{
    if (is_write_mode(mode))
        return fopen(path, mode);
    struct stat info;
    if (stat(path, &info) != 0)
        return nullptr;
    if (!S_ISREG(info.st_mode)) {
        if (!S_ISDIR(info.st_mode))
            log_printf("Refusing %.900s: it is not a regular file\n", path);
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    FILE* file = fdopen(fd, mode);
    if (!file)
        close(fd);
    return file;
}

} // namespace

int resolve_path_case(const char* path, char* out, size_t size)
{
    char resolved[path_bytes];
    int all = resolve(path, resolved);
    if (all < 0 || strlen(resolved) + 1 > size)
        return 0;
    strcpy(out, resolved);
    return all;
}

FILE* open_file_ignoring_case(const char* path, const char* mode)
{
    if (!is_write_mode(mode)) {
        FILE* file = open_regular(path, mode);
        if (file || (errno != ENOENT && errno != ENOTDIR))
            return file;
    }
    char resolved[path_bytes];
    int all = resolve(path, resolved);
    if (all < 0 || (!is_write_mode(mode) && all == 0))
        return nullptr;
    return open_regular(resolved, mode);
}

FILE* open_file_for_writing_inside(const char* path, const char* mode, const char* folder)
{
    char resolved[path_bytes];
    if (resolve(path, resolved) < 0) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    char parent[path_bytes], real[PATH_MAX];
    strcpy(parent, resolved);
    char* slash = strrchr(parent, '/');
    if (slash == parent)
        slash[1] = 0;
    else if (slash)
        *slash = 0;
    else
        strcpy(parent, ".");
    if (!realpath(parent, real))
        return nullptr;
    size_t length = strlen(folder);
    if (!(strcmp(folder, "/") == 0 || (strncmp(real, folder, length) == 0 && (real[length] == '/' || !real[length])))) {
        errno = EXDEV;
        return nullptr;
    }
    int flags = (strchr(mode, '+') ? O_RDWR : O_WRONLY) | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    if (strchr(mode, 'a'))
        flags |= O_APPEND;
    // No O_TRUNC: nothing is emptied before it is known to be a plain file.
    int fd = open(resolved, flags, 0666);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (strchr(mode, 'w') && ftruncate(fd, 0) != 0)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    FILE* file = fdopen(fd, mode);
    if (!file)
        close(fd);
    return file;
}

void create_parent_folders(const char* path)
{
    char resolved[path_bytes];
    if (resolve(path, resolved) < 0)
        return;
    for (size_t i = 1; resolved[i]; ++i) {
        if (resolved[i] == '/' && resolved[i - 1] != '/') {
            resolved[i] = 0;
            mkdir(resolved, 0755);
            resolved[i] = '/';
        }
    }
}

int program_folder(char* out, size_t size)
{
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || (size_t)length >= sizeof path)
        return 0;
    path[length] = 0;
    char* slash = strrchr(path, '/');
    if (!slash)
        return 0;
    *slash = 0;
    if (strlen(path) + 1 > size)
        return 0;
    strcpy(out, path);
    return 1;
}

int run_program(const char* const argv[])
{
    pid_t child;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, (char* const*)argv, environ) != 0)
        return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

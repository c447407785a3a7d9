#include "core/file_system.h"

#include "core/folder_listing.h"
#include "platform/log.h"
#include "platform/plain_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Long enough for any path the streams build (they stay below 1,024).
const size_t path_bytes = 4096;

// The length of the longest leading part of the path, ending where a
// component ends, that lstat finds; 0 when none. Whatever a path names, every
// leading part of it is there too (the system walked through each), so one
// lstat near the end stands for those of all the components before.
size_t existing_prefix(const char* path)
{
    char prefix[path_bytes];
    size_t end = strlen(path);
    if (end + 1 > sizeof prefix)
        return 0;
    memcpy(prefix, path, end + 1);
    for (;;) {
        while (end > 0 && prefix[end - 1] == '/')
            --end;
        if (end == 0)
            return 0;
        prefix[end] = 0;
        struct stat info;
        if (lstat(prefix, &info) == 0)
            return end;
        while (end > 0 && prefix[end - 1] != '/')
            --end;
    }
}

// Writes the resolved path into out (path_bytes long). 1 when every
// component matched, 0 when one did not, -1 when the path is too long.
int resolve(const char* path, char* out)
{
    const size_t known = existing_prefix(path);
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
        bool exists = (size_t)(p + length - path) <= known;
        struct stat info;
        if (matching && !special && !exists && lstat(out, &info) != 0) {
            char found[256];
            out[used] = 0; // the folder to look in
            bool have = find_in_folder_ignoring_case(out, p, length, found);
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
    return open_plain_file(path, O_RDONLY, mode, false);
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

FILE* open_first_variant_ignoring_case(const char* path, const char* const* suffixes, int count, int* chosen)
{
    char name[path_bytes], folder[path_bytes], resolved[path_bytes], found[256];
    const char* slash = strrchr(path, '/');
    const char* last = slash ? slash + 1 : path;
    const size_t folder_length = (size_t)(last - path), path_length = strlen(path);
    const bool plain_last = last[0] && strcmp(last, ".") != 0 && strcmp(last, "..") != 0;
    int folder_found = -1;
    if (plain_last && path_length < path_bytes) {
        memcpy(folder, path, folder_length);
        folder[folder_length] = 0;
        folder_found = resolve(folder, resolved); // spelled as on disk, ending in '/' unless empty
    }
    // No name can be found in a folder that is not there in any case.
    if (folder_found == 0)
        return nullptr;
    const size_t resolved_length = folder_found > 0 ? strlen(resolved) : 0;
    for (int i = 0; i < count; ++i) {
        const size_t suffix_length = strlen(suffixes[i]);
        if (folder_found < 0 || resolved_length + (path_length - folder_length) + suffix_length + 1 > path_bytes) {
            if (path_length + suffix_length + 1 > path_bytes)
                continue;
            memcpy(name, path, path_length);
            memcpy(name + path_length, suffixes[i], suffix_length + 1);
            if (FILE* file = open_file_ignoring_case(name, "rb")) {
                *chosen = i;
                return file;
            }
            continue;
        }
        // As open_file_ignoring_case would, with the folder's part done once:
        // the name as written, else (when it is not there at all) the one
        // that equals it ignoring case.
        char* own = name + resolved_length;
        memcpy(name, resolved, resolved_length);
        memcpy(own, last, path_length - folder_length);
        memcpy(own + (path_length - folder_length), suffixes[i], suffix_length + 1);
        FILE* file = open_regular(name, "rb");
        if (!file && (errno == ENOENT || errno == ENOTDIR)) {
            struct stat info;
            if (lstat(name, &info) != 0 && find_in_folder_ignoring_case(resolved_length ? resolved : "", own,
                                                                         strlen(own), found)) {
                strcpy(own, found);
                file = open_regular(name, "rb");
            }
        }
        if (file) {
            *chosen = i;
            return file;
        }
    }
    return nullptr;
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
    int flags = (strchr(mode, '+') ? O_RDWR : O_WRONLY) | O_CREAT | O_NOFOLLOW;
    if (strchr(mode, 'a'))
        flags |= O_APPEND;
    // No O_TRUNC: nothing is emptied before it is known to be a plain file.
    return open_plain_file(resolved, flags, mode, strchr(mode, 'w') != nullptr);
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

int data_folder_of_program(const char* program, const char* archive_name, char* out, size_t size)
{
    // Installed, the program sits in <prefix>/bin and its data in
    // <prefix>/share/velmoor; in the build tree the data is the folder
    // "data" beside the program. A folder counts only when it holds the
    // archive, so a stray folder of either name is passed over.
    static const char* const layouts[] = { "/../share/velmoor", "/data" };
    for (const char* layout : layouts) {
        char candidate[path_bytes], real[PATH_MAX], archive[path_bytes];
        struct stat info;
        if (snprintf(candidate, sizeof candidate, "%s%s", program, layout) >= (int)sizeof candidate ||
            !realpath(candidate, real) ||
            snprintf(archive, sizeof archive, "%s/%s", real, archive_name) >= (int)sizeof archive ||
            stat(archive, &info) != 0 || !S_ISREG(info.st_mode) || strlen(real) + 1 > size)
            continue;
        strcpy(out, real);
        return 1;
    }
    if (strlen(program) + 1 > size)
        return 0;
    strcpy(out, program);
    return 1;
}

int program_data_folder(const char* archive_name, char* out, size_t size)
{
    char program[path_bytes];
    return program_folder(program, sizeof program) && data_folder_of_program(program, archive_name, out, size);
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

#include "core/file_system.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

int ascii_lower(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

int equal_ignoring_case(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (ascii_lower((unsigned char)*a) != ascii_lower((unsigned char)*b))
            return 0;
    return *a == *b;
}

bool exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The on-disk name in `folder` that equals `name` ignoring case, or "".
std::string find_in_folder(const std::string& folder, const std::string& name)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return std::string();
    std::string best;
    while (dirent* entry = readdir(dir)) {
        if (equal_ignoring_case(entry->d_name, name.c_str()) && (best.empty() || strcmp(entry->d_name, best.c_str()) < 0))
            best = entry->d_name;
    }
    closedir(dir);
    return best;
}

// Resolves into a std::string; the public functions copy it out.
bool resolve(const char* path, std::string& out)
{
    out.clear();
    const char* p = path;
    if (*p == '/')
        out = "/";
    bool matching = true;
    while (*p) {
        while (*p == '/')
            ++p;
        if (!*p)
            break;
        const char* end = strchr(p, '/');
        size_t length = end ? (size_t)(end - p) : strlen(p);
        std::string component(p, length);
        if (matching && component != "." && component != ".." && !exists(out + component)) {
            std::string found = find_in_folder(out, component);
            if (found.empty())
                matching = false;
            else
                component = found;
        }
        out += component;
        p += length;
        if (*p == '/')
            out += '/';
    }
    return matching;
}

bool is_write_mode(const char* mode)
{
    return !strchr(mode, 'r') || strchr(mode, '+');
}

FILE* open_regular(const char* path, const char* mode)
{
    FILE* file = fopen(path, mode);
    if (!file || is_write_mode(mode))
        return file;
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    return file;
}

} // namespace

int resolve_path_case(const char* path, char* out, size_t size)
{
    std::string resolved;
    bool all = resolve(path, resolved);
    if (resolved.size() + 1 > size)
        return 0;
    memcpy(out, resolved.c_str(), resolved.size() + 1);
    return all;
}

FILE* open_file_ignoring_case(const char* path, const char* mode)
{
    if (!is_write_mode(mode)) {
        FILE* file = open_regular(path, mode);
        if (file || (errno != ENOENT && errno != ENOTDIR))
            return file;
    }
    std::string resolved;
    bool all = resolve(path, resolved);
    if (!is_write_mode(mode) && !all)
        return nullptr;
    return open_regular(resolved.c_str(), mode);
}

void create_parent_folders(const char* path)
{
    std::string resolved;
    resolve(path, resolved);
    for (size_t i = 1; i < resolved.size(); ++i) {
        if (resolved[i] == '/' && resolved[i - 1] != '/')
            mkdir(resolved.substr(0, i).c_str(), 0755);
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

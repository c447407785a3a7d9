#include "platform/home_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

int local_app_data_folder(char* out, int out_size)
{
    const char* xdg = getenv("XDG_DATA_HOME");
    int written;
    if (xdg && xdg[0] == '/') {
        written = snprintf(out, (size_t)out_size, "%s", xdg);
    } else {
        const char* home = getenv("HOME");
        if (!home || !home[0])
            return 0;
        written = snprintf(out, (size_t)out_size, "%s/.local/share", home);
    }
    return written > 0 && written < out_size;
}

int make_folders(const char* path)
{
    std::string partial;
    for (const char* p = path; *p; ++p) {
        partial += *p;
        if ((*p == '/' && partial.size() > 1) || p[1] == 0) {
            if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
                return 0;
        }
    }
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

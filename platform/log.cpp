#include "platform/log.h"

#include "platform/clock.h"
#include "platform/plain_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>

namespace {

struct log_file {
    FILE* stream;
    bool opened;
};

log_file the_log = { nullptr, false };

// The audio and window threads log too; one lock keeps a message's prefix and
// text together and the first-open decision single.
std::mutex log_mutex;

const char log_file_key[] = "KAVO_LOGFILE=";

void write_message(const char* format, va_list args)
{
    if (!the_log.stream || (unsigned char)format[0] == 0x13)
        return;
    int32_t s, us;
    get_time(&s, &us);
    char prefix[64];
    format_log_prefix(s, us, prefix, sizeof prefix);
    fputs(prefix, the_log.stream);
    vfprintf(the_log.stream, format, args);
    fflush(the_log.stream);
}

void write_plain(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    write_message(format, args);
    va_end(args);
}

// fopen for the log, but only of a regular file that is no symbolic link: a
// link planted under the log's name would have the log written over a file
// elsewhere, and a FIFO would block start-up until something read it. A
// refusal is said on standard error, since there is no log to say it in.
FILE* open_log_file(const char* path, const char* mode)
{
    const bool update = strchr(mode, '+') != nullptr;
    int flags = O_NOFOLLOW;
    if (mode[0] == 'r')
        flags |= update ? O_RDWR : O_RDONLY;
    else
        flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | (mode[0] == 'a' ? O_APPEND : 0);
    FILE* stream = open_plain_file(path, flags, mode, mode[0] == 'w');
    if (!stream && errno == ELOOP)
        fprintf(stderr, "Refusing the log file %s: it is a symbolic link\n", path);
    else if (!stream && (errno == ENXIO || errno == EISDIR || errno == EINVAL))
        fprintf(stderr, "Refusing the log file %s: it is not a regular file\n", path);
    return stream;
}

// Decides where the log goes on the first message. Returns whether that
// message is itself to be written.
bool open_log(const char* first_message)
{
    the_log.opened = true;
    const char* env_path = getenv("KAVO_LOGFILE");
    const char* env_flags = getenv("KAVO_LOGFILE_FLAGS");
    const char* path;
    bool write_first = true;

    if (strncmp(first_message, log_file_key, sizeof log_file_key - 1) == 0) {
        path = env_path ? env_path : first_message + sizeof log_file_key - 1;
        write_first = false;
    } else if (env_path) {
        path = env_path;
    } else {
        return false;
    }

    const char* mode = "w";
    if (strncmp(path, ">>", 2) == 0) {
        path += 2;
        mode = "a";
    } else if (path[0] == '>') {
        path += 1;
    }
    if (env_flags)
        mode = env_flags;

    the_log.stream = open_log_file(path, mode);
    write_plain("Logfile \"%s\" opened\n", path);
    write_plain("KAVO 0.31\n");
    return write_first;
}

} // namespace

void format_log_prefix(int32_t seconds, int32_t microseconds, char* out, int out_size)
{
    int32_t hours = seconds / 3600;
    int32_t minutes = seconds / 60 - hours * 60;
    snprintf(out, (size_t)out_size, "[%d:%02d:%02d.%02d] ", hours, minutes, seconds % 60,
             microseconds / 10000);
}

void log_restart()
{
    std::lock_guard<std::mutex> lock(log_mutex);
    if (the_log.stream)
        fclose(the_log.stream);
    the_log = { nullptr, false };
}

void log_printf(const char* format, ...)
{
    std::lock_guard<std::mutex> lock(log_mutex);
    if (!format) {
        if (the_log.stream)
            fclose(the_log.stream);
        the_log.stream = nullptr;
        the_log.opened = true;
        return;
    }
    if (!the_log.opened) {
        // The decision looks at the formatted message: start-up passes the
        // path as an argument of "KAVO_LOGFILE=%s".
        char first_message[4096];
        va_list args;
        va_start(args, format);
        vsnprintf(first_message, sizeof first_message, format, args);
        va_end(args);
        if (!open_log(first_message))
            return;
    }
    va_list args;
    va_start(args, format);
    write_message(format, args);
    va_end(args);
}

void log_error(const char* text)
{
    log_printf("Error: %s\n", text);
}

// Reporting a wrong file: console, standard error, and the newest line kept.
#include "core/file_problems.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/vfs_stream.h"

namespace {

char latest[1024];
unsigned reported;

bool ends_with(const char* text, const char* suffix)
{
    const size_t n = strlen(text), m = strlen(suffix);
    return n >= m && strcmp(text + n - m, suffix) == 0;
}

} // namespace

void report_file_problem(const char* format, ...)
{
    char text[sizeof latest];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) text[--n] = 0;
    memcpy(latest, text, n + 1);
    reported++;
    console_print(text);
    fprintf(stderr, "%s\n", text);
    fflush(stderr);
}

const char* latest_file_problem()
{
    return latest;
}

void forget_file_problems()
{
    latest[0] = 0;
}

void shown_file_name(char* out, int size, const char* asked, const vfs_file* opened)
{
    const char* name = asked[0] == '@' ? asked + 1 : asked;
    const bool gzip = opened && (opened->stored_kind & vfs_gzip) && !ends_with(name, ".gz") &&
                      !ends_with(name, ".gz.scram");
    const bool scrambled = opened && (opened->stored_kind & vfs_scrambled) && !ends_with(name, ".scram");
    snprintf(out, (size_t)size, "%s%s%s", name, gzip ? ".gz" : "", scrambled ? ".scram" : "");
}

unsigned file_problems_reported()
{
    return reported;
}

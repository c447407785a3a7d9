// Reporting a wrong file: console, standard error, and the newest line kept.
#include "core/file_problems.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/alloc.h"
#include "core/array.h"
#include "core/console.h"
#include "core/vfs_stream.h"
#include "platform/log.h"

namespace {

char latest[1024];
unsigned reported;

// The files named so far by report_file_problem_once, as checked_malloc
// copies. Bounded, so a stream of ever new names (a script's, say) cannot
// grow it for ever: past the bound every file counts as named before, and
// the console and the log still have each line.
growable_array named_files;
const int32_t named_files_limit = 4096;

bool named_before(const char* file)
{
    const char* const* names = array_items<const char*>(&named_files);
    for (int32_t i = 0; i < named_files.count; i++)
        if (strcmp(names[i], file) == 0) return true;
    if (named_files.count >= named_files_limit) return true;
    if (!named_files.items) array_init(&named_files, sizeof(char*), 16);
    const size_t length = strlen(file);
    char* copy = (char*)checked_malloc(length + 1);
    if (!copy) return false;
    memcpy(copy, file, length + 1);
    if (!array_append(&named_files, &copy)) checked_free(copy);
    return false;
}

bool ends_with(const char* text, const char* suffix)
{
    const size_t n = strlen(text), m = strlen(suffix);
    return n >= m && strcmp(text + n - m, suffix) == 0;
}

// The line without its line ends becomes the newest and goes to the console
// (and so the log), and with `said` to standard error too.
void report_text(char* text, bool said)
{
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) text[--n] = 0;
    memcpy(latest, text, n + 1);
    reported++;
    console_print(text);
    if (!said)
        return;
    fprintf(stderr, "%s\n", text);
    fflush(stderr);
}

} // namespace

void report_file_problem(const char* format, ...)
{
    char text[sizeof latest];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    report_text(text, true);
}

int first_time_named(const char* file)
{
    return !named_before(file);
}

int report_file_problem_once(const char* file, const char* format, ...)
{
    char text[sizeof latest];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const bool first = !named_before(file);
    report_text(text, first);
    return first;
}

const char* latest_file_problem()
{
    return latest;
}

void forget_file_problems()
{
    latest[0] = 0;
}

const char* shown_game_name(const char* name)
{
    return name[0] == '@' ? name + 1 : name;
}

void shown_file_name(char* out, int size, const char* asked, const vfs_file* opened)
{
    const char* name = shown_game_name(asked);
    const bool gzip = opened && (opened->stored_kind & vfs_gzip) && !ends_with(name, ".gz") &&
                      !ends_with(name, ".gz.scram");
    const bool scrambled = opened && (opened->stored_kind & vfs_scrambled) && !ends_with(name, ".scram");
    snprintf(out, (size_t)size, "%s%s%s", name, gzip ? ".gz" : "", scrambled ? ".scram" : "");
}

unsigned file_problems_reported()
{
    return reported;
}

#include "core/saf_archive.h"

#include "core/alloc.h"
#include "core/array.h"
#include "core/file_system.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// One header line into `line` (NUL-terminated, newline kept); its length, 0
// at the end of the file, or -1 when no newline came within the limit.
int read_header_line(FILE* file, char line[saf_line_bytes + 1])
{
    int length = 0;
    while (length < saf_line_bytes) {
        int c = getc_unlocked(file);
        if (c == EOF)
            return length == 0 ? 0 : -1;
        line[length++] = (char)c;
        if (c == '\n') {
            line[length] = 0;
            return length;
        }
    }
    return -1;
}

// The text of the line without its "\n" or "\r\n".
int content_length(const char* line, int length)
{
    --length;
    if (length > 0 && line[length - 1] == '\r')
        --length;
    return length;
}

// A copy of the member name with every run of '/' reduced to one, or NULL.
char* copy_member_name(const char* name, int length)
{
    char* copy = (char*)checked_malloc((uint64_t)length + 1);
    if (!copy)
        return nullptr;
    int kept = 0;
    for (int i = 0; i < length; ++i) {
        if (name[i] == '/' && kept > 0 && copy[kept - 1] == '/')
            continue;
        copy[kept++] = name[i];
    }
    copy[kept] = 0;
    return copy;
}

int64_t file_size(FILE* file)
{
    if (fseek(file, 0, SEEK_END) != 0)
        return -1;
    return ftell(file);
}

} // namespace

int32_t saf_read_members(FILE* file, const char* physical_path, int32_t source, growable_array* entries,
                         const char** why)
{
    int32_t first = entries->count;
    uint64_t header_length = 0;
    char line[saf_line_bytes + 1];
    const char* fault = "its header ends before its \"-\" line";
    for (;;) {
        int length = read_header_line(file, line);
        if (length < 0)
            fault = "a line of its header has no newline within 1,023 bytes";
        if (length <= 0)
            break; // cut short, or the end before the "-" line
        header_length += (uint64_t)length;
        int text_length = content_length(line, length);
        if (memchr(line, 0, (size_t)length)) {
            fault = "its header holds a NUL byte";
            break; // a NUL inside a line: not a header
        }
        if (text_length == 1 && line[0] == '-') {
            // Offsets in line order, after the header; every member must lie
            // inside the file.
            uint64_t offset = header_length;
            file_index_entry* items = array_items<file_index_entry>(entries);
            for (int32_t i = first; i < entries->count; ++i) {
                items[i].offset = (uint32_t)offset;
                offset += items[i].size;
            }
            int64_t size = file_size(file);
            if (offset > 0xFFFFFFFFu || size < 0 || offset > (uint64_t)size) {
                fault = "its members run past the end of the file (it is cut short)";
                break;
            }
            return entries->count - first;
        }
        line[text_length] = 0;
        char* end;
        errno = 0;
        long size = strtol(line, &end, 10);
        if (end == line || errno == ERANGE || size < 0 || (unsigned long)size > 0xFFFFFFFFul) {
            fault = "a line of its header starts with no member size";
            break;
        }
        // Exactly one separator byte; the rest of the line is the name.
        const char* name = end + 1;
        int name_length = text_length - (int)(name - line);
        if (name_length <= 0) {
            fault = "a member of its header has no name";
            break;
        }
        char* copy = copy_member_name(name, name_length);
        if (!copy) {
            fault = "out of memory";
            break;
        }
        file_index_entry entry = { copy, physical_path, copy, 0, (uint32_t)size, source };
        if (!array_append(entries, &entry)) {
            checked_free(copy);
            fault = "out of memory";
            break;
        }
    }
    drop_index_entries(entries, first);
    if (why)
        *why = fault;
    return -1;
}

int32_t saf_read_archive(const char* physical_path, int32_t source, growable_array* entries, const char** why)
{
    FILE* file = open_file_ignoring_case(physical_path, "rb");
    if (!file) {
        if (why)
            *why = "it can't be opened";
        return -1;
    }
    int32_t added = saf_read_members(file, physical_path, source, entries, why);
    fclose(file);
    return added;
}

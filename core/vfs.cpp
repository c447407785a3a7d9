#include "core/vfs.h"

#include "core/alloc.h"
#include "core/file_index.h"
#include "core/file_problems.h"
#include "core/file_system.h"
#include "core/search_roots.h"
#include "platform/log.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// A root's path and the name after '@' together are cut to this.
const size_t at_path_limit = 511;

// Renames that may still succeed before they fail; negative for no limit.
int rename_budget = -1;

bool is_write_mode(const char* mode)
{
    return !strchr(mode, 'r') || strchr(mode, '+');
}

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

bool refuse_name(const char* name)
{
    if (game_name_is_contained(name + 1))
        return false;
    log_printf("Refusing file name %.900s: it leads outside the game folders\n", name);
    return true;
}

// root + relative, cut to at_path_limit characters.
void at_path(const char* root, const char* relative, char out[at_path_limit + 1])
{
    snprintf(out, at_path_limit + 1, "%s%s", root, relative);
}

// Picks among the name and its stored variants in the index: the lowest
// source wins, and with equal sources the earlier variant (plain, gzip,
// scrambled, both). NULL when none is there.
const file_index_entry* choose_indexed(const char* relative, int* kind)
{
    static const struct { const char* suffix; int kind; } variants[] = {
        { "", vfs_plain },
        { ".gz", vfs_gzip },
        { ".scram", vfs_scrambled },
        { ".gz.scram", vfs_gzip_scrambled },
    };
    const file_index_entry* chosen = nullptr;
    for (const auto& variant : variants) {
        char name[at_path_limit + 16];
        snprintf(name, sizeof name, "%.*s%s", (int)at_path_limit, relative, variant.suffix);
        const file_index_entry* entry = file_index_entry_at(file_index_lookup(name));
        if (entry && (!chosen || entry->source < chosen->source)) {
            chosen = entry;
            *kind = variant.kind;
        }
    }
    return chosen;
}

// Each root's real path (symbolic links resolved, no trailing slash), kept
// while the root's path stays the same.
struct real_root {
    char root[at_path_limit + 1];
    char real[PATH_MAX];
};
real_root real_roots[4];

const char* real_root_path(int i)
{
    const char* root = get_search_root(i);
    if (!root || i >= (int)(sizeof real_roots / sizeof real_roots[0]))
        return nullptr;
    real_root& known = real_roots[i];
    if (known.real[0] && strcmp(known.root, root) == 0)
        return known.real;
    known.real[0] = 0;
    if (strlen(root) > at_path_limit || !realpath(root, known.real)) {
        known.real[0] = 0;
        return nullptr; // not there (yet): nothing lies inside it
    }
    strcpy(known.root, root);
    return known.real;
}

// Writes go to the home folder and nowhere else: the game-data folder is
// shared by every player of the installation and comes from outside.
bool open_at_name_for_writing(vfs_file* stream, const char* name, const char* mode)
{
    const char* home = get_search_root(0);
    if (!home || get_game_data_root() == 0) {
        log_printf("Can't write %.900s: there is no home folder to write in\n", name);
        return false;
    }
    char path[at_path_limit + 1];
    at_path(home, name + 1, path);
    create_parent_folders(path);
    // The home folder may itself be a link, but no write leaves it by a link
    // inside it.
    const char* real_home = real_root_path(0);
    FILE* file = real_home ? open_file_for_writing_inside(path, mode, real_home) : nullptr;
    if (file && start_stream_on_file(stream, file, 0, vfs_whole_file, vfs_plain)) {
        snprintf(stream->path, sizeof stream->path, "%.255s", path);
        return true;
    }
    if (errno == ELOOP || errno == EXDEV)
        log_printf("Can't write %.900s: it leads outside the home folder %s through a symbolic link\n", name, home);
    else if (errno == ENXIO || errno == EINVAL || errno == EISDIR)
        log_printf("Can't write %.900s: it is not a regular file\n", name);
    else
        log_printf("Can't write %.900s: the home folder %s can't be written (%s)\n", name, home, strerror(errno));
    return false;
}

// The real path of the file a stream has open: from the descriptor where
// the system names it, else from the path it was opened by.
bool opened_real_path(const vfs_file* stream, char real[PATH_MAX])
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fileno(stream->file));
    ssize_t length = readlink(link, real, PATH_MAX - 1);
    if (length > 0 && real[0] == '/') {
        real[length] = 0;
        return true;
    }
    return realpath(stream->path, real) != nullptr;
}

// A game folder may hold symbolic links of its own, but what an '@' name
// opens must lie inside one of the roots (as each root really is), so a link
// in a track folder cannot lead a reader to any other file of the system.
bool opened_inside_roots(const vfs_file* stream)
{
    char real[PATH_MAX];
    if (!opened_real_path(stream, real))
        return true; // nothing to check it by (no /proc and no path)
    for (int i = 0; get_search_root(i); ++i) {
        const char* inside = real_root_path(i);
        if (!inside)
            continue;
        size_t length = strlen(inside);
        if (length == 1 || (strncmp(real, inside, length) == 0 && real[length] == '/'))
            return true;
    }
    log_printf("Refusing %.900s: it leads outside the game folders (to %.900s)\n", stream->path, real);
    return false;
}

// Opens and keeps the file only when it lies inside the roots.
bool open_inside_roots(vfs_file* stream, bool opened)
{
    if (!opened)
        return false;
    if (opened_inside_roots(stream))
        return true;
    close_physical(stream);
    return false;
}

bool open_at_name(vfs_file* stream, const char* name, const char* mode)
{
    if (is_write_mode(mode))
        return open_at_name_for_writing(stream, name, mode);
    const char* relative = name + 1;
    char path[at_path_limit + 1];
    for (int i = 0; const char* root = get_search_root(i); ++i) {
        at_path(root, relative, path);
        if (open_inside_roots(stream, open_physical(stream, path, mode)))
            return true;
    }
    if (!file_index_is_built())
        return false;
    int kind = vfs_plain;
    const file_index_entry* entry = choose_indexed(relative, &kind);
    return entry && open_inside_roots(stream, open_physical_member(stream, entry->physical_path, entry->offset,
                                                                   entry->size, kind));
}

// The path a rename acts on, spelled as on disk where it exists; false when
// there is none.
bool rename_path(const char* name, char* out, size_t size)
{
    char path[at_path_limit + 1];
    if (name[0] == '@') {
        const char* root = get_search_root(0);
        if (!root || refuse_name(name))
            return false;
        at_path(root, name + 1, path);
    } else {
        snprintf(path, sizeof path, "%s", name);
    }
    if (!path[0])
        return false;
    out[0] = 0;
    resolve_path_case(path, out, size);
    return out[0] != 0;
}

} // namespace

int game_name_is_contained(const char* relative)
{
    if (is_separator(relative[0]))
        return 0;
    if (((relative[0] | 0x20) >= 'a' && (relative[0] | 0x20) <= 'z') && relative[1] == ':')
        return 0;
    for (const char* segment = relative; *segment;) {
        const char* end = segment;
        while (*end && !is_separator(*end))
            ++end;
        if (end - segment == 2 && segment[0] == '.' && segment[1] == '.')
            return 0;
        segment = *end ? end + 1 : end;
    }
    return 1;
}

int file_name_is_contained(const char* name, const char* source)
{
    if (name[0] == '@' && game_name_is_contained(name + 1))
        return 1;
    report_file_problem("%.900s: refusing file name %.900s: it leads outside the game folders", source, name);
    return 0;
}

vfs_file* vfs_open(const char* name, const char* mode)
{
    vfs_file* stream = (vfs_file*)checked_malloc(sizeof(vfs_file));
    if (!stream)
        return nullptr;
    bool opened;
    if (name[0] == '@')
        opened = !refuse_name(name) && open_at_name(stream, name, mode);
    else
        opened = open_physical(stream, name, mode) == 1;
    if (opened)
        return stream;
    checked_free(stream);
    return nullptr;
}

void vfs_close(vfs_file* stream)
{
    if (!stream)
        return;
    close_physical(stream);
    checked_free(stream);
}

int vfs_physical_path(const char* name, char* out, size_t size)
{
    return rename_path(name, out, size) ? 1 : 0;
}

void vfs_fail_renames_after(int count)
{
    rename_budget = count;
}

int vfs_rename(const char* from, const char* to)
{
    char from_path[4096], to_path[4096];
    if (!rename_path(from, from_path, sizeof from_path) || !rename_path(to, to_path, sizeof to_path))
        return 0;
    if (rename_budget == 0)
        return 0;
    if (rename_budget > 0)
        --rename_budget;
    // rename() replaces the target in one step, so a failure never leaves
    // the player without either file.
    return rename(from_path, to_path) == 0;
}

int vfs_remove(const char* name)
{
    char path[4096];
    if (!rename_path(name, path, sizeof path))
        return 0;
    return remove(path) == 0;
}

char* file_to_string(const char* name)
{
    vfs_file* stream = vfs_open(name, "rb");
    if (!stream)
        return nullptr;
    char* text = (char*)checked_malloc(file_to_string_limit);
    if (!text) {
        vfs_close(stream);
        return nullptr;
    }
    // vfs_read delivers a pushed-back byte first and never reads past a
    // member's end.
    int32_t got = vfs_read(stream, text, (int32_t)file_to_string_limit);
    vfs_close(stream);
    if (got < 0)
        got = 0;
    if ((uint32_t)got == file_to_string_limit) {
        log_printf("File %s too long for file_to_string\n", name);
        checked_free(text);
        return nullptr;
    }
    text[got] = 0;
    char* shrunk = (char*)checked_realloc(text, (uint64_t)got + 1);
    return shrunk ? shrunk : text;
}

void vfs_shutdown()
{
    free_search_roots();
    file_index_free();
}

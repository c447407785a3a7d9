#include "core/vfs.h"

#include "core/alloc.h"
#include "core/file_index.h"
#include "core/file_system.h"
#include "core/search_roots.h"
#include "platform/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// A root's path and the name after '@' together are cut to this.
const size_t at_path_limit = 511;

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
    if (open_physical(stream, path, mode))
        return true;
    log_printf("Can't write %.900s: the home folder %s can't be written (%s)\n", name, home, strerror(errno));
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
        if (open_physical(stream, path, mode))
            return true;
    }
    if (!file_index_is_built())
        return false;
    int kind = vfs_plain;
    const file_index_entry* entry = choose_indexed(relative, &kind);
    return entry && open_physical_member(stream, entry->physical_path, entry->offset, entry->size, kind);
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
    if (game_name_is_contained(name[0] == '@' ? name + 1 : name))
        return 1;
    log_printf("%.900s: refusing file name %.900s: it leads outside the game folders\n", source, name);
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

int vfs_rename(const char* from, const char* to)
{
    char from_path[4096], to_path[4096];
    if (!rename_path(from, from_path, sizeof from_path) || !rename_path(to, to_path, sizeof to_path))
        return 0;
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

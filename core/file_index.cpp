/*
 * Builds one sorted table of loose files and archive members and answers name lookups from it by
 * binary search. The build walks the search roots, sorts what it found, reads the archives in that
 * order, sorts again and then makes the list of distinct names. The table, the built flag and the
 * name list are shared by all the functions here, and the list borrows its strings from the table.
 * Lookups find nothing until the build has run, and freeing the index ends the life of every
 * pointer handed out.
 */
#include "core/file_index.h"

#include "core/alloc.h"
#include "core/array.h"
#include "core/file_problems.h"
#include "core/saf_archive.h"
#include "core/search_roots.h"
#include "core/text.h"
#include "platform/log.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

// Entries are records of 40 bytes: three text pointers, offset, size, source.
static_assert(sizeof(file_index_entry) == 40);

void (*file_index_busy_tick)() = nullptr;

namespace {

growable_array entries;
bool built = false;
const char** name_list = nullptr;

// Plain ASCII whatever the locale; other bytes pass unchanged.
int lower(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

void busy()
{
    if (file_index_busy_tick)
        file_index_busy_tick();
}

int compare_entries(const file_index_entry& a, const file_index_entry& b)
{
    int by_name = compare_ignoring_case(a.lookup_name, b.lookup_name);
    if (by_name)
        return by_name;
    // Heapsort does not keep equal items in order, so the source has to be part of the comparison
    // for the lowest one to come first among equal names.
    return a.source < b.source ? -1 : a.source > b.source;
}

// Moves items[root] down until neither child is larger. Both subtrees below root must already be
// heaps, and nothing at or beyond count is touched.
void sift_down(file_index_entry* items, int32_t root, int32_t count)
{
    for (;;) {
        int32_t child = 2 * root + 1;
        if (child >= count)
            return;
        if (child + 1 < count && compare_entries(items[child], items[child + 1]) < 0)
            ++child;
        if (compare_entries(items[root], items[child]) >= 0)
            return;
        file_index_entry swap = items[root];
        items[root] = items[child];
        items[child] = swap;
        root = child;
    }
}

// In place and without extra memory: the index can hold many thousands of
// entries and is sorted twice.
void heapsort_entries()
{
    file_index_entry* items = array_items<file_index_entry>(&entries);
    int32_t count = entries.count;
    // Starts at the last item that has a child: index 4 of 10 items, whose child is 9. The leaves
    // are heaps already.
    for (int32_t i = count / 2 - 1; i >= 0; --i)
        sift_down(items, i, count);
    // The largest item moves behind the shrinking heap each time, which leaves the array in
    // ascending order.
    for (int32_t end = count - 1; end > 0; --end) {
        file_index_entry swap = items[0];
        items[0] = items[end];
        items[end] = swap;
        sift_down(items, 0, end);
    }
}

// The folders on the way down from the root, so that a symbolic link back
// to one of them is not walked again and again.
struct folder_identity {
    // Inode numbers repeat between file systems, so the device is needed to tell two folders
    // apart.
    dev_t device;
    ino_t inode;
};
const int max_folder_depth = 256;

// On entry path[0] to path[depth - 1] hold the chain of folders down to and including this one. A
// folder that cannot be opened adds nothing.
void list_folder(const char* folder, size_t root_length, int32_t source, folder_identity* path, int depth)
{
    busy();
    DIR* dir = opendir(folder);
    if (!dir)
        return;
    size_t folder_length = strlen(folder);
    // Trailing slashes go so that the join below adds exactly one: "data/" and "a" make "data/a",
    // and "/" becomes an empty prefix that gives "/a".
    while (folder_length > 0 && folder[folder_length - 1] == '/')
        --folder_length;
    while (dirent* item = readdir(dir)) {
        if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0)
            continue;
        size_t name_length = strlen(item->d_name);
        char* full = (char*)checked_malloc(folder_length + 1 + name_length + 1);
        if (!full)
            continue;
        memcpy(full, folder, folder_length);
        full[folder_length] = '/';
        memcpy(full + folder_length + 1, item->d_name, name_length + 1);
        struct stat info;
        // stat follows symbolic links, so linked files and folders are indexed too, while a
        // dangling link fails here and is skipped.
        if (stat(full, &info) != 0) {
            checked_free(full);
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            // At the depth limit a folder is treated as seen, which bounds the recursion and keeps
            // path[depth] inside the array.
            bool seen = depth >= max_folder_depth;
            for (int i = 0; i < depth && !seen; ++i)
                seen = path[i].device == info.st_dev && path[i].inode == info.st_ino;
            if (!seen) {
                path[depth] = { info.st_dev, info.st_ino };
                list_folder(full, root_length, source, path, depth + 1);
            }
            checked_free(full);
            continue;
        }
        // The lookup name begins root_length characters into the full path, so a shorter path
        // would put it beyond the string.
        if (!S_ISREG(info.st_mode) || strlen(full) < root_length) {
            checked_free(full);
            continue;
        }
        uint32_t size = info.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : (uint32_t)info.st_size;
        // All three pointers lead into one allocation, which is why only name is ever freed. For
        // root "data/", the file "data/a/b" gets the lookup name "a/b".
        file_index_entry entry = { full, full, full + root_length, 0, size, source };
        // Once appended, the entry owns the path; if the append fails it is still ours to free.
        if (!array_append(&entries, &entry))
            checked_free(full);
    }
    closedir(dir);
}

void list_root(const char* root, int32_t source)
{
    // Static to keep the array off the stack, so only one walk can run at a time.
    static folder_identity path[max_folder_depth + 1];
    struct stat info;
    if (stat(root, &info) != 0)
        return;
    path[0] = { info.st_dev, info.st_ino };
    list_folder(root, strlen(root), source, path, 1);
}

bool is_archive_name(const char* name)
{
    size_t length = strlen(name);
    // A name that is nothing but ".saf" does not count as an archive.
    return length > 4 && compare_ignoring_case(name + length - 4, ".saf") == 0;
}

} // namespace

int compare_ignoring_case(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        // Bytes are compared as unsigned, so those above 127 sort after ASCII; a name that is the
        // beginning of another sorts before it.
        int ca = lower((unsigned char)*a), cb = lower((unsigned char)*b);
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

void drop_index_entries(growable_array* array, int32_t first)
{
    file_index_entry* items = array_items<file_index_entry>(array);
    for (int32_t i = first; i < array->count; ++i)
        checked_free(items[i].name);
    if (first < array->count)
        array->count = first;
}

const char* const* file_index_build()
{
    if (built)
        return name_list;
    built = true;
    array_init(&entries, sizeof(file_index_entry), 16);

    log_printf("Listing directories\n");
    int32_t roots = 0;
    // A root that cannot be read still uses up its number, so source numbers match positions in
    // the search order.
    for (const char* root; (root = get_search_root(roots)); ++roots)
        list_root(root, roots);
    // This first sort puts the archives in name order before they are numbered; the order in which
    // folders list their files would otherwise decide which archive wins.
    heapsort_entries();

    log_printf("Listing archives\n");
    // Taken before any member is added, so the loop does not open archives that lie inside other
    // archives.
    int32_t loose = entries.count;
    int32_t next_source = roots;
    for (int32_t i = 0; i < loose; ++i) {
        // Fetched afresh on each pass, since reading an archive can grow the array and move its
        // items.
        const file_index_entry* entry = &array_items<file_index_entry>(&entries)[i];
        if (!is_archive_name(entry->lookup_name))
            continue;
        busy();
        // The archive's own name stays put while the array grows. A damaged
        // one adds nothing; the player is told which and why, since what
        // goes missing with it (tracks, pictures) would otherwise be all
        // they see.
        const char* path = entry->physical_path;
        const char* why = "";
        if (saf_read_archive(path, next_source++, &entries, &why) < 0)
            report_file_problem("%.900s: damaged archive, none of its files are used: %s", path, why);
    }
    // Archive members were appended at the end, and both the search and the removal of duplicates
    // need the whole table in order.
    heapsort_entries();

    log_printf("Creating file list\n");
    name_list = (const char**)checked_malloc(((uint64_t)entries.count + 1) * sizeof(char*));
    if (!name_list)
        return nullptr;
    int32_t names = 0;
    const file_index_entry* items = array_items<file_index_entry>(&entries);
    // Equal names are neighbours now, lowest source first, so the spelling kept is that of the
    // winning entry: "A.txt" from source 0 hides "a.txt" from source 2.
    for (int32_t i = 0; i < entries.count; ++i)
        if (names == 0 || compare_ignoring_case(items[i].lookup_name, name_list[names - 1]) != 0)
            name_list[names++] = items[i].lookup_name;
    name_list[names] = nullptr;

    log_printf("File index complete\n");
    return name_list;
}

int32_t file_index_lookup(const char* name)
{
    if (!built || entries.count == 0)
        return -1;
    const file_index_entry* items = array_items<file_index_entry>(&entries);
    int32_t low = 0, high = entries.count; // the answer lies in [low, high]
    while (low < high) {
        int32_t middle = low + (high - low) / 2;
        // An equal name moves high, not low, so the search ends on the first of a run. Looking for
        // b in a, b, b, c tries 2, 1 and 0, and ends at 1.
        if (compare_ignoring_case(items[middle].lookup_name, name) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    // low equals the count when the name sorts after every entry, so it is checked before the item
    // is read.
    if (low < entries.count && compare_ignoring_case(items[low].lookup_name, name) == 0)
        return low;
    return -1;
}

int vfs_exists_in_index(const char* name)
{
    return file_index_lookup(name) >= 0;
}

int file_index_describe(int32_t i, char* buffer, int32_t size)
{
    if (!built || i < 0 || i >= entries.count || size < 1)
        return 0;
    const file_index_entry* entry = &array_items<file_index_entry>(&entries)[i];
    snprintf(buffer, (size_t)size, "%s -> %s", entry->lookup_name, entry->physical_path);
    return 1;
}

int file_index_is_built()
{
    return built;
}

int32_t file_index_count()
{
    return built ? entries.count : 0;
}

const file_index_entry* file_index_entry_at(int32_t i)
{
    return built && i >= 0 && i < entries.count ? &array_items<file_index_entry>(&entries)[i] : nullptr;
}

void file_index_free()
{
    // The array is set up only by a build, so without one there is nothing in it to release.
    if (built) {
        drop_index_entries(&entries, 0);
        array_free(&entries);
    }
    checked_free(name_list);
    name_list = nullptr;
    built = false;
}

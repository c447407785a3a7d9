/*
 * Builds the list of root folders on first use and keeps it until free_search_roots, which also
 * ends the life of the pointers handed out. The order is the search priority: home first, then
 * game data. Without a home folder the game-data root moves up to index 0, so code that means to
 * write to root 0 must compare it with get_game_data_root.
 */
#include "core/search_roots.h"

#include "core/alloc.h"
#include "core/file_system.h"
#include "core/game_data.h"
#include "platform/home_folder.h"
#include "platform/log.h"

#include <cstdlib>
#include <cstring>

const char* folder_browser_program = "xdg-open";

// Two roots at most, plus the closing null pointer.
static char* roots[3];
static int root_count;
static int game_data_root = -1;
static bool roots_built = false;

static void build_roots()
{
    // Set before the work, so a root that can't be found now is not looked for again until
    // free_search_roots.
    roots_built = true;
    root_count = 0;
    game_data_root = -1;
    char folder[4096];
    if (local_app_data_folder(folder, sizeof folder)) {
        for (char* p = folder; *p; ++p)
            if (*p == '\\')
                *p = '/';
        if (char* home = path_join(folder, "/Velmoor/"))
            roots[root_count++] = home;
    }
    const char* qz_home = getenv("QZ_HOME");
    char* game_data = nullptr;
    if (qz_home)
        game_data = path_join(qz_home, "/");
    else if (program_data_folder(game_data_archive_name, folder, sizeof folder))
        game_data = path_join(folder, "/");
    if (game_data) {
        // Taken before the increment: 1 when a home root was added, else 0.
        game_data_root = root_count;
        roots[root_count++] = game_data;
    }
    roots[root_count] = nullptr;
}

const char* get_search_root(int i)
{
    if (!roots_built)
        build_roots();
    return i >= 0 && i < root_count ? roots[i] : nullptr;
}

int get_game_data_root()
{
    if (!roots_built)
        build_roots();
    return game_data_root;
}

void free_search_roots()
{
    for (int i = 0; i < root_count; ++i) {
        checked_free(roots[i]);
        roots[i] = nullptr;
    }
    root_count = 0;
    game_data_root = -1;
    roots_built = false;
}

char* path_join(const char* a, const char* b)
{
    if (!a)
        return nullptr;
    size_t a_length = strlen(a), b_length = strlen(b);
    char* joined = (char*)checked_malloc(a_length + b_length + 1);
    if (!joined)
        return nullptr;
    memcpy(joined, a, a_length);
    memcpy(joined + a_length, b, b_length + 1);
    size_t kept = 0;
    // Compacts in place, which works because kept never gets ahead of i: "/home/u/" and "/x" join
    // as "/home/u//x" and end as "/home/u/x".
    for (size_t i = 0; joined[i]; ++i) {
        char c = joined[i] == '\\' ? '/' : joined[i];
        if (c == '/' && kept > 0 && joined[kept - 1] == '/')
            continue;
        joined[kept++] = c;
    }
    joined[kept] = 0;
    return joined;
}

void open_home_folder()
{
    const char* home = get_search_root(0);
    if (!home)
        return;
    size_t length = strlen(home);
    if (length < 1024)
        create_parent_folders(home);
    char* folder = (char*)xmalloc((uint32_t)length + 1);
    memcpy(folder, home, length + 1);
    // Strips the closing slash for the browser's argument, but leaves a path of just "/" alone.
    while (length > 1 && folder[length - 1] == '/')
        folder[--length] = 0;
    const char* argv[] = { folder_browser_program, folder, nullptr };
    if (run_program(argv) < 0)
        log_printf("Can't run %s to show %s\n", folder_browser_program, folder);
    checked_free(folder);
}

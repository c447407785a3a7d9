/*
 * Creates the home folder before the first log message, then tries the search roots in order. The
 * first archive whose leading bytes give the expected digest ends the search. An archive that
 * can't be opened is passed over silently, a mismatch is logged.
 */
#include "core/game_data.h"

#include "core/digest.h"
#include "core/file_system.h"
#include "core/search_roots.h"
#include "platform/log.h"

#include <cstdio>
#include <cstring>

const char* expected_game_data_digest = nullptr;

// Digests the first bytes of the open file and closes it.
static int archive_matches(FILE* file)
{
    ripemd160_context context;
    ripemd160_init(&context);
    uint8_t buffer[256];
    uint32_t total = 0;
    // 4,096 full reads of 256 bytes make up the 1,048,576; a shorter file ends the loop early and
    // is digested as far as it goes.
    while (total < game_data_digest_bytes) {
        size_t got = fread(buffer, 1, sizeof buffer, file);
        if (got == 0)
            break;
        ripemd160_update(&context, buffer, (uint32_t)got);
        total += (uint32_t)got;
    }
    fclose(file);
    ripemd160_final(&context);
    return expected_game_data_digest && digest_matches_hex(expected_game_data_digest, context.digest);
}

int startup_log_and_find_data()
{
    const char* home = get_search_root(0);
    if (home && strlen(home) < 1024)
        create_parent_folders(home);
    if (home) {
        char message[1024];
        snprintf(message, sizeof message, "KAVO_LOGFILE=%slastlog.txt", home);
        log_printf("%s", message);
    }
    for (int i = 0; const char* root = get_search_root(i); ++i) {
        char path[1100];
        // Nothing is put between the two parts, so a root must bring its own trailing slash.
        snprintf(path, sizeof path, "%s%s", root, game_data_archive_name);
        FILE* file = open_file_ignoring_case(path, "rb");
        if (!file)
            continue;
        if (archive_matches(file)) {
            log_printf("Game data found: %s\n", path);
            return 1;
        }
        log_printf("%s is not the game data this program was built with\n", path);
    }
    return 0;
}

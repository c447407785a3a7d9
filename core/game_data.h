// The first step of start-up: the home folder, the log file in it, and
// finding the game data. The game data is accepted only from a search root
// whose "zzzz.saf" starts with the bytes this build made: the RIPEMD-160 of
// its first 1,048,576 bytes must be the expected digest.
#pragma once
#include <cstdint>

const char* const game_data_archive_name = "zzzz.saf";
const uint32_t game_data_digest_bytes = 1048576;

// The expected digest as 40 hexadecimal digits. The program sets it to the
// digest of the archive its build generated; while it is NULL no game data
// is accepted.
extern const char* expected_game_data_digest;

// Creates the home folder, starts the log there ("lastlog.txt") and looks for
// the game data in each root. 1 when found, else 0.
int startup_log_and_find_data();

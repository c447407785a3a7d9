// Knock-out times in tics by crash count (0..15), added to every crash's
// length; the race server's "knockout" command fills it, all 0 otherwise.
#pragma once
#include <cstdint>

enum { KNOCKOUT_ENTRIES = 16 };

extern int32_t knockout_table[KNOCKOUT_ENTRIES];

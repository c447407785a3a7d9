/*
 * Storage for the shared table, zero until something fills it.
 */
#include "bike/knockout_table.h"

int32_t knockout_table[KNOCKOUT_ENTRIES];

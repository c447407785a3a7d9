// Platform options: entries of the form [name:value] in the environment
// variable KAVO_OPTIONS, read the first time any option is asked for and kept
// for the rest of the run. The first entry of a name counts.
#pragma once
#include <cstdint>

// Forgets the text read, so the next option asked for reads KAVO_OPTIONS
// again (a test's child process starts over).
void options_forget();

// "yes]"/"on]" give 1, "no]"/"off]" give 0; anything else logs
// "unrecognized setting for <name>" and gives the default.
int option_bool(const char* name, int default_value);

// A decimal number (strtol rules) directly behind "[name:"; what follows it is
// not looked at. Nothing readable logs and gives the default.
int32_t option_int(const char* name, int32_t default_value);

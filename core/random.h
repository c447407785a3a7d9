// The program's one seeded random generator, MT19937. The race seeds it at
// every track load; robot riders and wheel effects draw from it, so the order
// of draws within a tic decides who gets which value.
#pragma once
#include <cstdint>

// Restarts the sequence. Before the first seed the generator yields 0.
void mt_seed(uint32_t seed);

// The next 32-bit value of the reference generator's output.
uint32_t mt_rand();

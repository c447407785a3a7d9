// The broad phase of the rider-to-rider pass: which pairs of riders' spheres
// are worth the exact test, without testing every pair.
#pragma once
#include <cstdint>

#include "bike/object_contacts.h"

struct rider_pair {
    int32_t i, j;
};

// Every pair i < j of the `count` spheres that rider_bounds_apart might not
// call apart, in order of i, then j; any pair left out it would call apart.
// `out` has room for count * (count - 1) / 2 pairs; returns how many it holds.
int32_t rider_pairs_near(const rider_bounds* bounds, int32_t count, rider_pair* out);

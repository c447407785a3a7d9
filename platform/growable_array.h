// The dynamic array record shared by every subsystem. The element storage is
// owned by the array; the owner sets the record up itself (element size,
// storage for a starting capacity, capacity, count 0).
#pragma once
#include <cstdint>

struct growable_array {
    void* items;
    int32_t capacity;
    int32_t count;
    int32_t element_size;
};

// The platform library's own append, on the bare runtime allocator (the
// platform's threads never use the checked one). Always copies from `element`.
// Returns 1, or 0 when growing failed (the array is left as it was).
int platform_array_append(growable_array* array, const void* element);

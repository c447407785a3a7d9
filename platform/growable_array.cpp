/*
 * Appends one element by copying its bytes behind the last one, enlarging the storage first when
 * it is full; a failed enlargement returns before the record is touched.
 */
#include "platform/growable_array.h"

#include <cstdlib>
#include <cstring>

// Appending to a detached or never-set-up array (capacity 0) must still make
// room, so growth has a floor.
static const int64_t min_growth_elements = 16;

int platform_array_append(growable_array* array, const void* element)
{
    if (array->count >= array->capacity) {
        int64_t new_capacity = (int64_t)array->capacity * 2;
        if (new_capacity < min_growth_elements)
            new_capacity = min_growth_elements;
        // Worked out in 64 bits so that doubling cannot wrap: capacity 100 with 12-byte elements
        // becomes 200, or 2400 bytes.
        int64_t bytes = new_capacity * array->element_size;
        if (bytes > INT32_MAX)
            return 0;
        void* grown = realloc(array->items, (size_t)bytes);
        if (!grown)
            return 0;
        array->items = grown;
        array->capacity = (int32_t)new_capacity;
    }
    char* slot = (char*)array->items + (size_t)array->count * array->element_size;
    memcpy(slot, element, (size_t)array->element_size);
    array->count++;
    return 1;
}

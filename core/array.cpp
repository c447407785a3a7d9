/*
 * Keeps equal-sized elements in one block from the checked allocator and replaces the fields only
 * once new storage is in hand, so a failed append leaves the array as it was.
 */
#include "core/array.h"

#include "core/alloc.h"

#include <cstring>

static const int64_t min_growth_elements = 16;

// Storage stays below 2 GiB: capacity x element size must fit 32 bits.
static const int64_t max_storage_bytes = INT32_MAX;

void array_init(growable_array* array, int32_t element_size, int32_t capacity)
{
    array->element_size = element_size;
    array->items = xmalloc((uint32_t)((int64_t)element_size * capacity));
    array->capacity = capacity;
    array->count = 0;
}

int array_append(growable_array* array, const void* element)
{
    if (array->count >= array->capacity) {
        // Growth follows the count: 5 elements ask for 10 and get 16, while 20 get 40. After a
        // detach or free the count is 0, so 16 restarts the array.
        int64_t new_capacity = (int64_t)array->count * 2;
        if (new_capacity < min_growth_elements)
            new_capacity = min_growth_elements;
        int64_t bytes = new_capacity * array->element_size;
        if (bytes > max_storage_bytes)
            return 0;
        void* grown = checked_realloc(array->items, (uint64_t)bytes);
        if (!grown)
            return 0;
        array->items = grown;
        array->capacity = (int32_t)new_capacity;
    }
    char* slot = (char*)array->items + (size_t)array->count * array->element_size;
    // element must not point into this array's own storage, which the growth above may have moved.
    if (element)
        memcpy(slot, element, (size_t)array->element_size);
    else
        memset(slot, 0, (size_t)array->element_size);
    array->count++;
    return 1;
}

void* array_detach(growable_array* array)
{
    void* storage = array->items;
    uint64_t bytes = (uint64_t)array->count * (uint64_t)array->element_size;
    if (storage) {
        // A failed shrink leaves the old block valid, so that one is handed over instead.
        void* shrunk = checked_realloc(storage, bytes);
        if (shrunk)
            storage = shrunk;
    }
    array->items = nullptr;
    array->capacity = 0;
    array->count = 0;
    return storage;
}

void array_free(growable_array* array)
{
    checked_free(array->items);
    array->items = nullptr;
    array->capacity = 0;
    array->count = 0;
}

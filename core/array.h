// growable_array on the checked allocator.
#pragma once
#include "platform/growable_array.h"

// Sets the array up with storage for `capacity` elements (xmalloc: fatal when
// out of memory).
void array_init(growable_array* array, int32_t element_size, int32_t capacity);

// Appends a copy of `element`, or zero bytes when it is NULL. A full array
// doubles its capacity (an empty, detached one grows to 16 elements).
// Returns 1, or 0 when growing failed; the array is then left as it was.
int array_append(growable_array* array, const void* element);

// Shrinks the storage to the elements in use and hands it to the caller, who
// frees it with checked_free; the array is left empty (element size kept).
void* array_detach(growable_array* array);

// Frees the storage and leaves the array empty.
void array_free(growable_array* array);

template <typename T>
inline T* array_items(const growable_array* array)
{
    return (T*)array->items;
}

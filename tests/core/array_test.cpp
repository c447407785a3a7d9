/*
 * Drives a growable array through append, growth, detach and free, and reads its fields directly
 * to check them. Append returns 1 on success and 0 on failure, and a failure must leave the array
 * as it was. Detached storage belongs to the caller, who releases it with checked_free.
 */
#include "core/alloc.h"
#include "core/array.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(GrowableArray, FullArrayDoublesAndKeepsElements)
{
    growable_array array;
    array_init(&array, sizeof(int32_t), 16);
    for (int32_t i = 0; i < 16; ++i)
        ASSERT_EQ(array_append(&array, &i), 1);
    EXPECT_EQ(array.capacity, 16);
    int32_t seventeen = 17;
    // The first 16 elements fit the initial capacity, so this append is the one that grows the
    // storage.
    ASSERT_EQ(array_append(&array, &seventeen), 1);
    EXPECT_EQ(array.capacity, 32);
    EXPECT_EQ(array.count, 17);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(array_items<int32_t>(&array)[i], i);
    EXPECT_EQ(array_items<int32_t>(&array)[16], 17);
    array_free(&array);
}

TEST(GrowableArray, NullSourceAppendsZeroBytes)
{
    // With the usual alignment, 8 + 20 bytes are followed by 4 of padding; the byte loop below
    // covers the padding as well.
    struct record { double a; int32_t b[5]; };
    growable_array array;
    array_init(&array, sizeof(record), 1);
    record filled;
    memset(&filled, 0x5A, sizeof filled);
    ASSERT_EQ(array_append(&array, &filled), 1);
    ASSERT_EQ(array_append(&array, nullptr), 1);
    const unsigned char* bytes = (const unsigned char*)array.items + sizeof(record);
    for (size_t i = 0; i < sizeof(record); ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    array_free(&array);
}

TEST(GrowableArray, DetachHandsOverExactlyTheElements)
{
    growable_array array;
    array_init(&array, 8, 16);
    for (int64_t i = 0; i < 5; ++i)
        array_append(&array, &i);
    int64_t* storage = (int64_t*)array_detach(&array);
    ASSERT_NE(storage, nullptr);
    for (int64_t i = 0; i < 5; ++i)
        EXPECT_EQ(storage[i], i);
    EXPECT_EQ(array.items, nullptr);
    EXPECT_EQ(array.capacity, 0);
    EXPECT_EQ(array.count, 0);
    // The element size survives the detach, so the array can be appended to again without another
    // init.
    EXPECT_EQ(array.element_size, 8);
    checked_free(storage);
}

TEST(GrowableArray, AppendAfterDetachGrowsToAUsableCapacity)
{
    growable_array array;
    array_init(&array, sizeof(int32_t), 16);
    int32_t value = 3;
    array_append(&array, &value);
    checked_free(array_detach(&array));
    ASSERT_EQ(array_append(&array, &value), 1);
    // Capacity is 0 after a detach and doubling 0 gives 0, so growth needs a minimum to make room.
    EXPECT_GE(array.capacity, 16);
    EXPECT_EQ(array.count, 1);
    array_free(&array);
}

TEST(GrowableArray, StorageThatWouldPass2GiBFailsAndKeepsTheArray)
{
    growable_array array;
    array_init(&array, 1 << 26, 1); // 64 MiB elements
    ASSERT_EQ(array_append(&array, nullptr), 1);
    // Growing from 1 to 16 elements would need 1 GiB: allowed in principle,
    // but 32 elements (2 GiB) is not representable and must fail cleanly.
    array.capacity = 1;
    // Count equal to capacity makes the next append grow. The fields are set by hand, so the limit
    // is reached without allocating that much memory.
    array.count = 1;
    array.element_size = 1 << 27; // pretend 128 MiB elements: 16 x 128 MiB = 2 GiB
    void* before = array.items;
    // 2^31 bytes is one more than an int32_t can hold. The refusal must come before the pointer,
    // count or capacity changes.
    EXPECT_EQ(array_append(&array, nullptr), 0);
    EXPECT_EQ(array.items, before);
    EXPECT_EQ(array.count, 1);
    EXPECT_EQ(array.capacity, 1);
    array_free(&array);
}

} // namespace

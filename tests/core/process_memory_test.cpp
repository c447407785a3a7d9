#include <gtest/gtest.h>

#include "core/process_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace {

// Four touched pages; a range from the middle of the first to the middle of
// the last gives back only the two whole pages inside it: they read as zeros
// and leave the resident set, while the bytes of the partial pages stay.
TEST(GiveBackPages, OnlyWholePagesInsideTheRangeGoBack)
{
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    unsigned char* block =
        (unsigned char*)mmap(nullptr, 4 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    memset(block, 0xab, 4 * page);

    const size_t start = page / 2, end = 3 * page + page / 2;
    EXPECT_EQ(give_back_pages(block + start, end - start), 1);

    unsigned char resident[4];
    ASSERT_EQ(mincore(block, 4 * page, resident), 0);
    EXPECT_TRUE(resident[0] & 1);
    EXPECT_FALSE(resident[1] & 1);
    EXPECT_FALSE(resident[2] & 1);
    EXPECT_TRUE(resident[3] & 1);
    for (size_t i = 0; i < 4 * page; i++) {
        const unsigned char expected = i >= page && i < 3 * page ? 0 : 0xab;
        ASSERT_EQ(block[i], expected) << i;
    }

    // A range holding no whole page gives nothing back and is no failure.
    EXPECT_EQ(give_back_pages(block + 1, page - 2), 1);
    EXPECT_EQ(block[1], 0xab);
    munmap(block, 4 * page);
}

} // namespace

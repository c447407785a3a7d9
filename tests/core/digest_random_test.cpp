/*
 * Checks the RIPEMD-160 digest against known results and the Mersenne Twister against the standard
 * library's generator. A digest is made by init, updates in pieces of any size, and then final,
 * after which the context holds the 20 bytes. The generator keeps one state for the whole process,
 * so its sequence tests seed it first.
 */
#include "core/digest.h"
#include "core/random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::string hex(const uint8_t digest[20])
{
    std::string text;
    // Two hex digits and the terminating NUL; zero padding keeps the text at 40 characters.
    char pair[3];
    for (int i = 0; i < 20; ++i) {
        snprintf(pair, sizeof pair, "%02x", digest[i]);
        text += pair;
    }
    return text;
}

std::string digest_of(const std::string& input)
{
    ripemd160_context context;
    ripemd160_init(&context);
    ripemd160_update(&context, input.data(), (uint32_t)input.size());
    ripemd160_final(&context);
    return hex(context.digest);
}

TEST(Ripemd160, PublishedVectors)
{
    struct { std::string input; const char* digest; } cases[] = {
        { "", "9c1185a5c5e9fc54612808977ee8f548b2258d31" },
        { "a", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe" },
        { "abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc" },
        { "message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36" },
        { "abcdefghijklmnopqrstuvwxyz", "f71c27109c692c1b56bbdceb5b9d2865b3708dbc" },
        // 56 bytes: the padding needs a second block.
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "12a053384a9c0c88e405a06c27dcf49ada62eb2b" },
        { "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
          "9b752e45573d4b39f4dbd3323cab82bf63326bfb" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(digest_of(c.input), c.digest) << '"' << c.input << '"';
}

// After the input come one marker byte and an eight-byte length: 55 + 9 = 64 fills one block
// exactly, while 56 + 9 = 65 spills into a second. At 64 bytes the padding forms a block of its
// own.
TEST(Ripemd160, PaddingBoundary)
{
    // 55 bytes fit the length into the last block; 56 do not.
    EXPECT_EQ(digest_of(std::string(55, 'a')), "0d8a8c9063a48576a7c97e9f95253a6e53ff6765");
    EXPECT_EQ(digest_of(std::string(56, 'a')), "e72334b46c83cc70bef979e15453706c95b888be");
    EXPECT_EQ(digest_of(std::string(64, 'a')), "9dfb7d374ad924f3f88de96291c33e9abed53e32");
}

TEST(Ripemd160, MillionBytesInOneUpdateOrMany)
{
    std::string million(1000000, 'a');
    EXPECT_EQ(digest_of(million), "52783243c1697bdbe16d37f97f68f08325dc1528");
    ripemd160_context context;
    ripemd160_init(&context);
    // One million is 15,625 full blocks of 64, so the buffer is empty again when final adds its
    // padding.
    for (int i = 0; i < 1000000; ++i)
        ripemd160_update(&context, "a", 1);
    ripemd160_final(&context);
    EXPECT_EQ(hex(context.digest), "52783243c1697bdbe16d37f97f68f08325dc1528");
}

// Cycles through the sizes and clips the last piece to what is left: 130 bytes with {7, 0, 121} go
// in as 7, 0, 121 and 2. At least one size must be nonzero, or the loop would not end on a
// non-empty input. An empty input makes no update call.
std::string digest_in_pieces(const std::string& input, const std::vector<uint32_t>& sizes)
{
    ripemd160_context context;
    ripemd160_init(&context);
    size_t at = 0;
    for (size_t k = 0; at < input.size(); ++k) {
        uint32_t size = sizes[k % sizes.size()];
        if (size > input.size() - at)
            size = (uint32_t)(input.size() - at);
        ripemd160_update(&context, input.data() + at, size);
        at += size;
    }
    ripemd160_final(&context);
    return hex(context.digest);
}

TEST(Ripemd160, PiecesOfAnySizeGiveTheWholeInputsDigest)
{
    // Pieces that leave a block part filled, then cross one or several
    // block edges, and empty updates in between.
    const std::vector<std::vector<uint32_t>> piece_sizes = {
        {1}, {3}, {63}, {64}, {65}, {7, 0, 121}, {200, 1, 64, 5}, {1000, 13},
    };
    // The three sizes add up to 4,157, which is 61 more than a multiple of 64, so successive
    // rounds start at different places within a block.
    EXPECT_EQ(digest_in_pieces(std::string(1000000, 'a'), {4093, 1, 63}), "52783243c1697bdbe16d37f97f68f08325dc1528");
    // A fixed seed gives the same input bytes on each run, so a failure can be repeated.
    std::mt19937 bytes(7);
    for (size_t length : {0u, 1u, 63u, 64u, 65u, 130u, 5000u}) {
        std::string input(length, '\0');
        for (char& c : input)
            c = (char)bytes();
        // Byte by byte never takes the path that hashes straight from the input.
        const std::string one_at_a_time = digest_in_pieces(input, {1});
        EXPECT_EQ(digest_of(input), one_at_a_time) << length;
        for (const auto& sizes : piece_sizes)
            EXPECT_EQ(digest_in_pieces(input, sizes), one_at_a_time) << length << " bytes, first piece " << sizes[0];
    }
}

TEST(Ripemd160, DigestMatchesHexIgnoresCase)
{
    ripemd160_context context;
    ripemd160_init(&context);
    ripemd160_update(&context, "abc", 3);
    ripemd160_final(&context);
    EXPECT_EQ(digest_matches_hex("8eb208f7e05d987a9b044a8e98c6b087f15a0bfc", context.digest), 1);
    EXPECT_EQ(digest_matches_hex("8EB208F7E05D987A9B044A8E98C6B087F15A0BFC", context.digest), 1);
    // Three near misses: a wrong last digit, a text of 38 digits, and a correct digest followed by
    // one extra character.
    EXPECT_EQ(digest_matches_hex("8eb208f7e05d987a9b044a8e98c6b087f15a0bfd", context.digest), 0);
    EXPECT_EQ(digest_matches_hex("8eb208f7e05d987a9b044a8e98c6b087f15a0b", context.digest), 0);
    EXPECT_EQ(digest_matches_hex("8eb208f7e05d987a9b044a8e98c6b087f15a0bfz", context.digest), 0);
}

TEST(Mt19937, MatchesReferenceGeneratorAcrossRegenerations)
{
    mt_seed(5489);
    std::mt19937 reference(5489);
    // The generator makes 624 words at a time, so 2,000 draws cross three regenerations and stop
    // 128 words into the fourth batch.
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(mt_rand(), reference()) << "draw " << i;
    // Seeding again must discard the rest of that batch; 700 draws then cross one more
    // regeneration.
    mt_seed(123456789u);
    reference.seed(123456789u);
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(mt_rand(), reference()) << "draw " << i;
}

// Drawn while the program starts, before any test can seed the generator.
const uint32_t draws_before_any_seed[2] = { mt_rand(), mt_rand() };

// The draws are saved before main because other tests seed the same generator; drawing here would
// make the result depend on test order.
TEST(Mt19937, YieldsZeroBeforeTheFirstSeed)
{
    EXPECT_EQ(draws_before_any_seed[0], 0u);
    EXPECT_EQ(draws_before_any_seed[1], 0u);
}

} // namespace

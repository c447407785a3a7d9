/*
 * Tests the scrambled file format from its parts upwards: the AES-256 cipher and the big-number
 * arithmetic, then the reader built on them, then the key files. A scrambled file starts with a
 * 64-byte header, which the public key opens to give the cipher key, the data length and a tag,
 * and goes on in encrypted 16-byte blocks. The reader tests work on bytes in memory, while the
 * test of a replaced key opens files in child processes, because the key in use and the search
 * roots are process state.
 */
#include "core/aes256.h"
#include "core/bignum.h"
#include "core/scrambled.h"
#include "core/search_roots.h"
#include "tests/core/stream_fixtures.h"

#include <random>

namespace {

std::string to_hex(const uint8_t* bytes, int n)
{
    std::string text;
    char pair[3];
    for (int i = 0; i < n; ++i) {
        // Two digits and the terminator fill pair exactly; the padding zero keeps bytes below 16
        // two digits wide.
        snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

TEST(Aes256, Fips197AppendixC3)
{
    uint8_t key[32], block[16];
    for (int i = 0; i < 32; ++i)
        key[i] = (uint8_t)i;
    const uint8_t cipher_text[16] = { 0x8e, 0xa2, 0xb7, 0xca, 0x51, 0x67, 0x45, 0xbf,
                                      0xea, 0xfc, 0x49, 0x90, 0x4b, 0x49, 0x60, 0x89 };
    memcpy(block, cipher_text, 16);
    aes256_context context;
    aes256_init(&context, key);
    aes256_decrypt_block(&context, block);
    EXPECT_EQ(to_hex(block, 16), "00112233445566778899aabbccddeeff");
    // The schedule is walked again for every block.
    memcpy(block, cipher_text, 16);
    aes256_decrypt_block(&context, block);
    EXPECT_EQ(to_hex(block, 16), "00112233445566778899aabbccddeeff");

    // The scrambler's encryption is the inverse.
    aes256_encryptor encryptor;
    aes256_encrypt_init(&encryptor, key);
    aes256_encrypt_block(&encryptor, block);
    EXPECT_EQ(to_hex(block, 16), to_hex(cipher_text, 16));

    aes256_done(&context);
    // The whole context is compared with zeros, so any part of the key schedule left behind by
    // aes256_done fails the test.
    uint8_t zero[sizeof context] = {};
    EXPECT_EQ(memcmp(&context, zero, sizeof context), 0);
}

TEST(Bignum, ModularPowerMatchesWideArithmetic)
{
    std::mt19937_64 random(7);
    for (int round = 0; round < 200; ++round) {
        // The modulus is made odd with its top bit set, so it is always a full 64 bits long. The
        // shift runs from 0 to 59, which gives exponents from full length down to a few bits.
        uint64_t n = random() | 0x8000000000000001ull, base = random(), exponent = random() >> (round % 60);
        // Square-and-multiply in 128 bits serves as the reference. Both factors stay below n,
        // hence below 2^64, so no product overflows.
        unsigned __int128 result = 1, square = base % n;
        for (uint64_t e = exponent; e; e >>= 1) {
            if (e & 1)
                result = result * square % n;
            square = square * square % n;
        }
        bignum bn, bb, be, out;
        bignum_from_bytes(&bn, (const uint8_t*)&n, 8);
        bignum_from_bytes(&bb, (const uint8_t*)&base, 8);
        bignum_from_bytes(&be, (const uint8_t*)&exponent, 8);
        bignum_modulus modulus;
        ASSERT_EQ(bignum_modulus_init(&modulus, &bn), 1);
        bignum_mod_power(&modulus, &bb, &be, &out);
        uint64_t got;
        bignum_to_bytes(&out, (uint8_t*)&got, 8);
        ASSERT_EQ(got, (uint64_t)result) << n << " " << base << " " << exponent;
    }
}

TEST(Bignum, HexRoundTripAndLimits)
{
    bignum a;
    ASSERT_EQ(bignum_from_hex(&a, "00DeadBeef0123456789"), 1);
    char text[300];
    ASSERT_EQ(bignum_to_hex(&a, text, sizeof text), 1);
    // Leading zeros are dropped and the digits come back in lower case.
    EXPECT_STREQ(text, "deadbeef0123456789");
    EXPECT_EQ(bignum_from_hex(&a, ""), 0);
    EXPECT_EQ(bignum_from_hex(&a, "12g4"), 0);
    EXPECT_EQ(bignum_from_hex(&a, std::string(265, 'f').c_str()), 0);
    bignum too_long;
    // 2^512 takes 513 bits: it can be read as a number but is refused as a modulus.
    ASSERT_EQ(bignum_from_hex(&too_long, ("1" + std::string(128, '0')).c_str()), 1); // 2^512
    bignum_modulus modulus;
    EXPECT_EQ(bignum_modulus_init(&modulus, &too_long), 0);
}

// Opens scrambled bytes with the reader, as a stream would.
struct scrambled_fixture {
    FILE* file;
    scrambled_reader* reader;
    // The default for stored is larger than the data of any test here, so the limit comes from the
    // header or the end of the file unless a test passes its own.
    explicit scrambled_fixture(const std::string& bytes, uint32_t stored = 0xFFFFFFFFu)
    {
        file = fmemopen((void*)bytes.data(), bytes.size(), "rb");
        reader = file ? open_scrambled(file, stored) : nullptr;
    }
    ~scrambled_fixture()
    {
        // The reader is closed before the FILE it reads from, which the fixture closes itself,
        // also when the header was refused.
        close_scrambled(reader);
        if (file)
            fclose(file);
    }
};

TEST(ScrambledReader, RoundTripInAnySplitOfReads)
{
    // The small sizes lie on both sides of a block boundary, where padding and the last partial
    // block are easiest to get wrong.
    for (size_t size : { 0, 1, 15, 16, 17, 125, 4000, 70001 }) {
        std::string plain = pattern_bytes(size);
        std::string bytes = scrambled_bytes(plain);
        // Data is padded to whole blocks: 17 bytes give 64 + 32 = 96, while empty data leaves the
        // header alone.
        EXPECT_EQ(bytes.size(), 64 + (size + 15) / 16 * 16);
        scrambled_fixture whole(bytes);
        ASSERT_NE(whole.reader, nullptr);
        std::string one(size + 100, '\0');
        // The read asks for 100 bytes more than there are, and its result must be the true length
        // without the padding.
        EXPECT_EQ(read_scrambled(whole.reader, one.data(), (int32_t)one.size()), (int32_t)size);
        EXPECT_EQ(one.substr(0, size), plain);

        // Reads of 5, 20, 100, ... bytes deliver the same bytes.
        scrambled_fixture pieces(bytes);
        std::string joined;
        int32_t steps[] = { 5, 20, 100, 1, 16, 33 };
        for (int i = 0; joined.size() < size; ++i) {
            char buffer[100];
            int32_t got = read_scrambled(pieces.reader, buffer, steps[i % 6]);
            // Besides checking the read, this ends the loop if the reader stops early; otherwise
            // joined would never reach size.
            ASSERT_GT(got, 0);
            joined.append(buffer, (size_t)got);
        }
        EXPECT_EQ(joined, plain) << size;
        char spare;
        EXPECT_EQ(read_scrambled(pieces.reader, &spare, 1), 0);
    }
}

TEST(ScrambledReader, SeventeenBytesTakeTwoBlocksAndZeroReadsNothing)
{
    std::string plain = pattern_bytes(17);
    scrambled_fixture fixture(scrambled_bytes(plain));
    ASSERT_NE(fixture.reader, nullptr);
    char buffer[100];
    EXPECT_EQ(read_scrambled(fixture.reader, buffer, 0), 0);
    EXPECT_EQ(read_scrambled(fixture.reader, buffer, -4), 0);
    // Empty and negative requests leave the position alone, so the next read still starts at the
    // first byte.
    EXPECT_EQ(fixture.reader->position, 0u);
    // The second block holds one data byte and 15 of padding, which must not be delivered.
    EXPECT_EQ(read_scrambled(fixture.reader, buffer, 100), 17);
    EXPECT_EQ(std::string(buffer, 17), plain);
}

TEST(ScrambledReader, BlockOffsetIsXoredIntoFirstFourBytes)
{
    const scramble_key_pair& pair = test_key_pair();
    std::string plain = pattern_bytes(48);
    std::string bytes = scrambled_bytes(plain);
    scramble_key key;
    public_scramble_key(&pair, &key);
    uint8_t opened[64];
    // The test decrypts the blocks by itself, with the cipher key taken from the opened header, so
    // an error shared by scrambler and reader would still show.
    open_scramble_header(&key, (const uint8_t*)bytes.data(), opened);
    aes256_context cipher;
    aes256_init(&cipher, opened + scramble_key_offset);
    for (uint32_t j = 0; j < 3; ++j) {
        uint8_t block[16];
        memcpy(block, bytes.data() + 64 + 16 * j, 16);
        aes256_decrypt_block(&cipher, block);
        uint32_t offset = 16 * j;
        // The offset is applied low byte first. Block 0 has offset 0 and is unchanged; block 2 has
        // offset 32, so only its first byte differs, by 0x20. The other twelve bytes must decrypt
        // directly to the plain text.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(block[i] ^ (uint8_t)(offset >> (8 * i)), (uint8_t)plain[16 * j + i]) << j;
        EXPECT_EQ(memcmp(block + 4, plain.data() + 16 * j + 4, 12), 0);
    }
}

TEST(ScrambledReader, RefusesBadHeaders)
{
    const scramble_key_pair& pair = test_key_pair();
    std::string good = scrambled_bytes("hello");
    {
        // One byte short of a full header.
        scrambled_fixture short_header(good.substr(0, 63));
        EXPECT_EQ(short_header.reader, nullptr);
    }
    {
        std::string damaged = good;
        // A single flipped bit in the header is enough for a refusal.
        damaged[10] ^= 1;
        scrambled_fixture fixture(damaged);
        EXPECT_EQ(fixture.reader, nullptr);
    }
    {
        // Data scrambled for another key does not open.
        scramble_key_pair other;
        ASSERT_EQ(make_scramble_key_pair(&other), 1);
        char* buffer = nullptr;
        size_t size = 0;
        FILE* memory = open_memstream(&buffer, &size);
        scramble_data(&other, "hello", 5, memory);
        // The buffer and size of a memory stream are only settled by a flush or close, so the
        // stream is closed before they are copied.
        fclose(memory);
        std::string foreign(buffer, size);
        free(buffer);
        test_key_pair();
        scrambled_fixture fixture(foreign);
        EXPECT_EQ(fixture.reader, nullptr);
    }
    {
        // A header that claims the length 0xFFFFFFFF.
        uint8_t opened[64] = {};
        // The tag is the right one, so the length is what the reader has to object to. Raising the
        // block to the private exponent then yields the header that the public key opens back to
        // these bytes.
        memset(opened + scramble_length_offset, 0xff, 4);
        memcpy(opened + scramble_tag_offset, pair.tag, scramble_tag_bytes);
        bignum value;
        bignum_modulus modulus;
        bignum_modulus_init(&modulus, &pair.modulus);
        bignum_from_bytes(&value, opened, 64);
        bignum_mod_power(&modulus, &value, &pair.private_exponent, &value);
        std::string header(64, '\0');
        bignum_to_bytes(&value, (uint8_t*)header.data(), 64);
        scrambled_fixture fixture(header + std::string(32, 'x'));
        EXPECT_EQ(fixture.reader, nullptr);
    }
}

TEST(ScrambledReader, ShortFileEndsAtLastWholeBlockAndStoredSizeBoundsTheData)
{
    std::string plain = pattern_bytes(100);
    std::string bytes = scrambled_bytes(plain); // 64 + 112
    {
        scrambled_fixture cut(bytes.substr(0, 64 + 50));
        ASSERT_NE(cut.reader, nullptr);
        char buffer[200];
        // Fifty bytes of data hold three whole blocks, 48 bytes; the two left over cannot be
        // decrypted and are dropped.
        EXPECT_EQ(read_scrambled(cut.reader, buffer, 200), 48);
        EXPECT_EQ(std::string(buffer, 48), plain.substr(0, 48));
    }
    {
        // Followed by other bytes (as in an archive), but only 64 + 40 stored.
        scrambled_fixture member(bytes + std::string(64, 'n'), 64 + 40);
        ASSERT_NE(member.reader, nullptr);
        char buffer[200];
        EXPECT_EQ(read_scrambled(member.reader, buffer, 200), 32);
        EXPECT_EQ(std::string(buffer, 32), plain.substr(0, 32));
    }
}

TEST(ScrambleKey, ParsesKeyFileText)
{
    scramble_key key;
    const char* text = "# comment\n"
                       "modulus a99d981951dbb5eb6f8dfe257e580fcb6c614912925b830e6c69e6b4e4a9014857c84b82272757b8ab00d5"
                       "3712061266924f7e81a798372173e330565dc4101b\n\nexponent 10001\ntag 0011223344556677\n";
    ASSERT_EQ(scramble_key_parse(text, &key), 1);
    EXPECT_EQ(key.tag[0], 0x00);
    EXPECT_EQ(key.tag[7], 0x77);
    // The exponent is written in hex: 10001 is 65537, which has 17 bits.
    EXPECT_EQ(bignum_bit_length(&key.exponent), 17);
    // Each text from here on spoils one thing, so each refusal has its own cause: no tag, a short
    // modulus, then a tag of four bytes instead of eight.
    std::string without_tag = std::string(text).substr(0, strstr(text, "tag") - text);
    EXPECT_EQ(scramble_key_parse(without_tag.c_str(), &key), 0);
    EXPECT_EQ(scramble_key_parse("modulus 12345\nexponent 3\ntag 0011223344556677\n", &key), 0); // too small
    std::string short_tag = std::string(text);
    short_tag.replace(short_tag.find("0011223344556677"), 16, "00112233");
    EXPECT_EQ(scramble_key_parse(short_tag.c_str(), &key), 0);
}

TEST(ScrambleKey, KeyFileWithTheGameDataReplacesTheBuiltInKey)
{
    temp_folder folder;
    scramble_key_pair pair;
    ASSERT_EQ(make_scramble_key_pair(&pair), 1);
    ASSERT_EQ(write_public_key_file(&pair, (folder / "scramble.key").c_str()), 1);
    char* buffer = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&buffer, &size);
    scramble_data(&pair, "stock", 5, memory);
    fclose(memory);
    // The stored name carries ".scram", while the child below opens plain "data" and gets the
    // unscrambled text.
    write_file(folder / "data.scram", std::string(buffer, size));
    free(buffer);

    auto result = run_in_subprocess([&] {
        setenv("QZ_HOME", folder.path.c_str(), 1);
        // Roots and key are reset after QZ_HOME is set and before the first open, so that both are
        // looked up again from this folder.
        free_search_roots();
        use_scramble_key(nullptr);
        test_stream s;
        if (!s.open_path(folder / "data"))
            return 1;
        // The exit code tells the failures apart: 1 when the file did not open, 2 when it gave
        // other text.
        return s.read_all() == "stock" ? 0 : 2;
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;

    // Without the key file the built-in key is used, which cannot open it.
    remove((folder / "scramble.key").c_str());
    result = run_in_subprocess([&] {
        setenv("QZ_HOME", folder.path.c_str(), 1);
        free_search_roots();
        use_scramble_key(nullptr);
        test_stream s;
        // Here the codes are turned round: failing to open is the success.
        return s.open_path(folder / "data") ? 1 : 0;
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

TEST(ScrambleKey, BuiltInKeyIsValid)
{
    scramble_key key;
    memset(&key, 0, sizeof key);
    scramble_key_defaults(&key);
    // A modulus of 512 bits matches the 64-byte header that it has to open.
    EXPECT_EQ(bignum_bit_length(&key.modulus.n), 512);
    EXPECT_EQ(bignum_bit_length(&key.exponent), 17);
}

} // namespace

namespace {

TEST(Scrambler, PrivateKeyFileRoundTrip)
{
    temp_folder folder;
    scramble_key_pair pair, read_back;
    ASSERT_EQ(make_scramble_key_pair(&pair), 1);
    ASSERT_EQ(write_private_key_file(&pair, (folder / "private.key").c_str()), 1);
    struct stat info;
    ASSERT_EQ(stat((folder / "private.key").c_str(), &info), 0);
    // The file holds the private exponent, so only its owner may read or write it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(read_private_key_file((folder / "private.key").c_str(), &read_back), 1);
    EXPECT_EQ(bignum_compare(&read_back.modulus, &pair.modulus), 0);
    EXPECT_EQ(bignum_compare(&read_back.private_exponent, &pair.private_exponent), 0);
    EXPECT_EQ(memcmp(read_back.tag, pair.tag, sizeof pair.tag), 0);
    // The public file alone is not a private key.
    ASSERT_EQ(write_public_key_file(&pair, (folder / "scramble.key").c_str()), 1);
    EXPECT_EQ(read_private_key_file((folder / "scramble.key").c_str(), &read_back), 0);
}

} // namespace

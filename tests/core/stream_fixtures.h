// Fixtures shared by the stream tests: files written into a fresh folder,
// gzip data made by zlib, scrambled data made with a throw-away key pair, and
// streams that close themselves.
#pragma once
#include "core/alloc.h"
#include "core/scramble_key.h"
#include "core/vfs_stream.h"
#include "tests/support/subprocess.h"
#include "tools/scrambler.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

inline void write_file(const std::string& path, const std::string& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

struct gzip_header_fields {
    const char* name = nullptr;
    const char* comment = nullptr;
    std::string extra;
    bool header_crc = false;
};

// A gzip member made by zlib itself, with the optional header fields.
inline std::string gzip_bytes(const std::string& plain, const gzip_header_fields& fields = {})
{
    z_stream z;
    memset(&z, 0, sizeof z);
    deflateInit2(&z, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    gz_header header;
    memset(&header, 0, sizeof header);
    header.name = (Bytef*)fields.name;
    header.comment = (Bytef*)fields.comment;
    if (!fields.extra.empty()) {
        header.extra = (Bytef*)fields.extra.data();
        header.extra_len = (uInt)fields.extra.size();
    }
    header.hcrc = fields.header_crc;
    deflateSetHeader(&z, &header);
    std::string out(deflateBound(&z, plain.size()) + 1024, '\0');
    z.next_in = (Bytef*)plain.data();
    z.avail_in = (uInt)plain.size();
    z.next_out = (Bytef*)out.data();
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// One throw-away key pair per test program; the reader is switched to its
// public half.
inline const scramble_key_pair& test_key_pair()
{
    static scramble_key_pair pair;
    static bool made = false;
    if (!made) {
        made = make_scramble_key_pair(&pair) == 1;
        EXPECT_TRUE(made);
    }
    scramble_key key;
    EXPECT_EQ(public_scramble_key(&pair, &key), 1);
    use_scramble_key(&key);
    return pair;
}

inline std::string scrambled_bytes(const std::string& plain)
{
    const scramble_key_pair& pair = test_key_pair();
    char* buffer = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&buffer, &size);
    EXPECT_EQ(scramble_data(&pair, plain.data(), (uint32_t)plain.size(), memory), 1);
    fclose(memory);
    std::string bytes(buffer, size);
    free(buffer);
    return bytes;
}

// Bytes 0..n-1 of a pattern that repeats neither in 16 nor in 256 bytes.
inline std::string pattern_bytes(size_t n)
{
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = (char)((i * 7 + i / 251) & 0xff);
    return bytes;
}

// A stream on the checked allocator that is closed and freed with the test.
struct test_stream {
    vfs_file* stream = (vfs_file*)checked_malloc(sizeof(vfs_file));
    bool open = false;
    ~test_stream()
    {
        if (open)
            close_physical(stream);
        checked_free(stream);
    }
    bool open_path(const std::string& path, const char* mode = "rb")
    {
        open = open_physical(stream, path.c_str(), mode) == 1;
        return open;
    }
    bool open_member(const std::string& path, uint32_t offset, uint32_t size, int kind)
    {
        open = open_physical_member(stream, path.c_str(), offset, size, kind) == 1;
        return open;
    }
    std::string read_all()
    {
        std::string out;
        char buffer[777];
        int32_t got;
        while ((got = vfs_read(stream, buffer, sizeof buffer)) > 0)
            out.append(buffer, (size_t)got);
        return out;
    }
};

struct temp_folder {
    std::string path = make_temp_folder();
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    ~temp_folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// A stream over a fuzzer's input bytes, for the targets whose readers take a
// stream, and a scratch file for those that open a name.
#pragma once
#include "core/alloc.h"
#include "core/vfs_stream.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// A new plain (or gzip) stream over the bytes, or NULL.
inline vfs_file* open_memory_stream(const uint8_t* data, size_t size, int kind = vfs_plain)
{
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return nullptr;
    vfs_file* stream = static_cast<vfs_file*>(checked_malloc(sizeof(vfs_file)));
    if (!start_stream_on_file(stream, file, 0, static_cast<uint32_t>(size), kind)) {
        checked_free(stream);
        return nullptr;
    }
    return stream;
}

inline void close_memory_stream(vfs_file* stream)
{
    if (!stream)
        return;
    close_physical(stream);
    checked_free(stream);
}

// A folder of this process under /tmp, made once.
inline const std::string& scratch_folder()
{
    static const std::string path = [] {
        std::string p = "/tmp/velmoor_fuzz_" + std::to_string(getpid());
        mkdir(p.c_str(), 0700);
        return p;
    }();
    return path;
}

// Writes the bytes to path (made of scratch_folder and a relative name).
inline bool write_scratch(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = fwrite(data, 1, size, file) == size;
    return fclose(file) == 0 && ok;
}

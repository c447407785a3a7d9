// Reads arbitrary input as key-file text, as a scrambled file (raw, and with
// gzip inside) under a key pair made at start-up, or as the blocks after a
// good header made with that pair once. The first byte picks which.
#include "core/scramble_key.h"
#include "core/scrambled.h"
#include "fuzz/memory_stream.h"
#include "tools/scrambler.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const scramble_key_pair& key_pair()
{
    static scramble_key_pair pair;
    static bool made = [] {
        if (!make_scramble_key_pair(&pair))
            abort();
        scramble_key key;
        public_scramble_key(&pair, &key);
        use_scramble_key(&key);
        return true;
    }();
    (void)made;
    return pair;
}

// Everything the reader gives, or the bytes up to a failure.
std::string read_all(const uint8_t* data, size_t size, int kind)
{
    std::string out;
    vfs_file* stream = open_memory_stream(data, size, kind);
    if (!stream)
        return out;
    char buffer[4096];
    int32_t got;
    while ((got = vfs_read(stream, buffer, sizeof buffer)) > 0 && out.size() < (1u << 22))
        out.append(buffer, (size_t)got);
    close_memory_stream(stream);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1u << 16)
        return 0;
    const scramble_key_pair& pair = key_pair();
    const int reader = data[0] & 3;
    data++;
    size--;
    if (reader == 0) {
        std::string text((const char*)data, size);
        scramble_key key;
        scramble_key_parse(text.c_str(), &key);
    } else if (reader == 1 || reader == 2) {
        read_all(data, size, reader == 1 ? vfs_scrambled : vfs_gzip_scrambled);
    } else {
        // The header opens, so the blocks and the length are what is tried.
        static const std::string good = [&] {
            std::string plain(4096, 'p');
            char* buffer = nullptr;
            size_t length = 0;
            FILE* memory = open_memstream(&buffer, &length);
            if (!memory || !scramble_data(&pair, plain.data(), (uint32_t)plain.size(), memory))
                abort();
            fclose(memory);
            std::string bytes(buffer, length);
            free(buffer);
            return bytes;
        }();
        std::string file = good.substr(0, scramble_header_bytes) + std::string((const char*)data, size);
        read_all((const uint8_t*)file.data(), file.size(), vfs_scrambled);
    }
    return 0;
}

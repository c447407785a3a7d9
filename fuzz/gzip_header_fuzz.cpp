// Feeds arbitrary bytes to a gzip stream: the header parser and the inflate
// loop must neither crash, hang nor read past the data they were given.
#include "core/alloc.h"
#include "core/vfs_stream.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 1u << 20)
        return 0;
    // The first byte picks how the stream is read; the rest is the file.
    uint8_t pattern = data[0];
    FILE* file = fmemopen((void*)(data + 1), size - 1, "rb");
    if (!file)
        return 0;
    vfs_file* stream = (vfs_file*)checked_malloc(sizeof(vfs_file));
    if (start_stream_on_file(stream, file, 0, (uint32_t)(size - 1), vfs_gzip)) {
        char buffer[3000];
        for (int step = 0;; ++step) {
            int32_t want = 1 + (pattern >> (step % 8) & 1) * 2999;
            if (want == 1 ? vfs_getc(stream) < 0 : vfs_read(stream, buffer, want) <= 0)
                break;
        }
        close_physical(stream);
    }
    checked_free(stream);
    return 0;
}

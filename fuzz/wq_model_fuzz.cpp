// Reads arbitrary input as a ".wq" model: the header forms, parts, bone
// weights and triangles, with the mesh preparation (bad triangle removal and
// tangents) that follows, but no GL upload.
#include "core/alloc.h"
#include "core/vfs_stream.h"
#include "render/model.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16)
        return 0;
    FILE* file = fmemopen((void*)data, size, "rb");
    if (!file)
        return 0;
    vfs_file* stream = (vfs_file*)checked_malloc(sizeof(vfs_file));
    if (start_stream_on_file(stream, file, 0, (uint32_t)size, vfs_plain)) {
        model* m = read_model_stream(stream, "fuzz.wq");
        if (m)
            free_model(m);
        close_physical(stream);
    }
    checked_free(stream);
    return 0;
}

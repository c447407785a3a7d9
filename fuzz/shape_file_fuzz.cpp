// Reads arbitrary input as a ".shp" collision shape file.
#include "bike/collision_shape.h"
#include "fuzz/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16)
        return 0;
    vfs_file* stream = open_memory_stream(data, size);
    if (!stream)
        return 0;
    if (shape_set* shape = read_shape(stream, "fuzz.shp"))
        checked_free(shape);
    close_memory_stream(stream);
    return 0;
}

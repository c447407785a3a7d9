// Runs the image readers over arbitrary input. The first byte picks the
// reader: the stream readers take the bytes from memory, the readers by
// name from a file rewritten for every input.
#include "core/alloc.h"
#include "core/vfs_stream.h"
#include "render/image_readers.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

const std::string& scratch_file()
{
    // The process id in the name keeps fuzzers running side by side from overwriting each other's
    // input; being static, the path is built once per process.
    static const std::string path = "/tmp/velmoor_image_fuzz_" + std::to_string(getpid()) + ".img";
    return path;
}

// Handles readers 0 to 3, which open a path themselves, so the input has to be on disk first.
void by_name(int reader, const uint8_t* data, size_t size)
{
    FILE* file = fopen(scratch_file().c_str(), "wb");
    if (!file)
        return;
    fwrite(data, 1, size, file);
    // Closing flushes the buffered bytes; without it the reader could see a short or empty file.
    fclose(file);
    const char* name = scratch_file().c_str();
    uint8_t* pixels = nullptr;
    uint16_t* samples = nullptr;
    int32_t width = 0, height = 0, channels = 0;
    char* info = nullptr;
    int ok = 0;
    if (reader == 0)
        ok = read_png(name, &pixels, &width, &height, &channels, &info);
    else if (reader == 1)
        ok = read_png_grey16(name, &samples, &width, &height);
    else if (reader == 2)
        ok = load_image_rgba(name, &pixels, &width, &height);
    else
        ok = load_image_rgb(name, &pixels, &width, &height);
    if (ok) {
        // Only reader 1 fills samples, the others fill pixels, so the one that is set is the
        // buffer to release.
        checked_free(pixels ? static_cast<void*>(pixels) : static_cast<void*>(samples));
        if (info)
            checked_free(info);
    }
}

void from_memory(int reader, const uint8_t* data, size_t size)
{
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return;
    vfs_file* stream = static_cast<vfs_file*>(checked_malloc(sizeof(vfs_file)));
    if (!start_stream_on_file(stream, file, 0, static_cast<uint32_t>(size), vfs_plain)) {
        checked_free(stream);
        return;
    }
    // Indexed by reader - 5: readers 5 and 6 get W6 and W7, readers 7 and 8 get P3 and P6.
    static const char* const tokens[] = { "W6", "W7", "P3", "P6" };
    uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    int ok;
    if (reader == 4)
        ok = read_pgm(stream, &pixels, &width, &height);
    else {
        const char* token = tokens[reader - 5];
        if (reader <= 6)
            ok = (reader == 5 ? read_predictive_rgb : read_predictive_rgba)(token, stream, &pixels, &width, &height);
        else
            ok = read_ppm(token, stream, &pixels, &width, &height);
    }
    if (ok)
        checked_free(pixels);
    // The stream must be closed while its memory is still allocated, so the free comes last.
    close_physical(stream);
    checked_free(stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Two bytes at least, so that one remains after the selector.
    if (size < 2 || size > 1u << 16)
        return 0;
    // For example, a first byte of 14 gives 5: read_predictive_rgb with W6, from memory.
    const int reader = data[0] % 9;
    if (reader < 4)
        by_name(reader, data + 1, size - 1);
    else
        from_memory(reader, data + 1, size - 1);
    return 0;
}

// Runs the stream scanf over arbitrary input with the formats the loaders
// use and a few that reach every conversion. The first byte picks the
// format; every destination is a block large enough for any conversion.
#include "core/alloc.h"
#include "core/vfs_scanf.h"
#include "core/vfs_stream.h"

#include <cstdint>
#include <cstdio>

static const char* const formats[] = {
    "ct03 %d ",
    "SOUNDTABLE %d %d",
    " [ %f %f %f ] %f %f ",
    "%15s",
    " %80s ",
    " %1023s ",
    " %1[#]%*[^\n]",
    "%d %i %o %x %hd",
    "%lf %Lf %3f %llf %qf",
    "%5c%n %hn",
    "%20[a-z0-9-]%*[^\n]%n",
    "%% %*d %*s %*c %*f %*[^]x-]",
    "%2i%3x%4o%*5d%1f",
    "%[^",
    "%u %d",
    " %30[]a-]%10[^]] %7c",
};
static const int format_count = sizeof formats / sizeof formats[0];

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 1u << 16)
        return 0;
    const char* format = formats[data[0] % format_count];
    FILE* file = fmemopen((void*)(data + 1), size - 1, "rb");
    if (!file)
        return 0;
    vfs_file* stream = (vfs_file*)checked_malloc(sizeof(vfs_file));
    if (start_stream_on_file(stream, file, 0, (uint32_t)(size - 1), vfs_plain)) {
        // Each slot is a multiple of 16 bytes, so every one is aligned for long double.
        alignas(16) static char slots[8][1104];
        for (int call = 0; call < 1000; ++call) {
            int result = vfs_scanf(stream, format, slots[0], slots[1], slots[2], slots[3], slots[4], slots[5],
                                   slots[6], slots[7]);
            // A call that stored nothing is followed by one byte skipped, so
            // that every input is worked through to its end.
            if (result <= 0 && vfs_getc(stream) < 0)
                break;
        }
        close_physical(stream);
    }
    checked_free(stream);
    return 0;
}

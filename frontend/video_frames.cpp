#include "frontend/video_frames.h"

#include "core/alloc.h"
#include "platform/log.h"
#include "render/gl_direct.h"

int write_video_frame(FILE* out, const uint8_t* pixels, int32_t width, int32_t height)
{
    if (fprintf(out, "P6\n%d %d\n255\n", width, height) < 0)
        return 0;
    // Row by row through the stream, bottom row first: a 1024 x 768 frame
    // written as one block of 2.4 MB took 4 to 16 ms of the program's thread
    // on Linux (to a pipe and to a file), the same rows through the stream's
    // buffer about 2 ms.
    const size_t row = (size_t)width * 3;
    for (int32_t y = height - 1; y >= 0; y--)
        if (fwrite(pixels + (size_t)y * row, 1, row, out) != row)
            return 0;
    return fflush(out) == 0;
}

void record_video_frame(int32_t width, int32_t height, int32_t* recording)
{
    if (width <= 0 || height <= 0)
        return;
    uint8_t* pixels = (uint8_t*)checked_malloc((uint64_t)width * (uint64_t)height * 3);
    if (!pixels)
        return;
    qzglReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    if (!write_video_frame(stdout, pixels, width, height)) {
        log_printf("Can't write a video frame to standard output: recording stopped\n");
        *recording = 0;
    }
    checked_free(pixels);
}

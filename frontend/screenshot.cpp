/*
 * Saves the picture on screen as a numbered PNG file when one has been asked for. A request only
 * sets a flag; take_requested_screenshot later clears it, reads the pixels back from GL, takes the
 * next free number and writes the file. The number comes from the file index once and from a
 * counter after that, until reset_screenshots.
 */
#include "frontend/screenshot.h"

#include <cstdio>

#include "core/alloc.h"
#include "core/console.h"
#include "core/file_index.h"
#include "platform/log.h"
#include "render/gl_direct.h"
#include "render/image_readers.h"

namespace {

int requested;
uint32_t screenshot_counter; // 0 until the file index has been looked at

} // namespace

void request_screenshot()
{
    requested = 1;
}

int screenshot_requested()
{
    return requested;
}

uint32_t next_screenshot_number(const char* const* names)
{
    uint32_t highest = 0;
    for (int32_t i = 0; names && names[i]; i++) {
        unsigned number;
        // sscanf returns 1 as soon as the number is read, whatever follows it, so
        // "screenshot007.png" counts as 7. Gaps are not filled: 1 and 5 give 6 next.
        if (sscanf(names[i], "screenshot%u.ppm", &number) == 1 && number > highest)
            highest = number;
    }
    return highest + 1;
}

uint32_t take_screenshot_number()
{
    if (screenshot_counter == 0) {
        const uint32_t n = next_screenshot_number(file_index_build());
        // Stores the number after the one handed out, which is at least 2, so 0 keeps its meaning.
        screenshot_counter = n + 1;
        return n;
    }
    return screenshot_counter++;
}

void reset_screenshots()
{
    requested = 0;
    screenshot_counter = 0;
}

int save_screenshot_file(const char* path, const char* shown_name, const uint8_t* pixels, int32_t width,
                         int32_t height)
{
    char text[160];
    if (!write_png_rgb(path, pixels, width, height)) {
        snprintf(text, sizeof text, "Can't save \"%s\"", shown_name);
        log_printf("Can't write the screenshot %s\n", path);
        console_print(text);
        return 0;
    }
    snprintf(text, sizeof text, "Saved \"%s\"", shown_name);
    console_print(text);
    return 1;
}

void take_requested_screenshot(int32_t width, int32_t height)
{
    if (!requested)
        return;
    // Cleared before anything can fail, so a failed attempt is dropped and not repeated on the
    // next call.
    requested = 0;
    if (width <= 0 || height <= 0)
        return;
    // Three bytes per pixel, multiplied in 64 bits so that a large size can't overflow an int.
    uint8_t* pixels = (uint8_t*)checked_malloc((uint64_t)width * (uint64_t)height * 3);
    if (!pixels) {
        console_print("Can't save a screenshot: out of memory");
        return;
    }
    qzglReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    const uint32_t n = take_screenshot_number();
    char path[64], shown[64];
    snprintf(path, sizeof path, "@screenshot%03u.png", n);
    snprintf(shown, sizeof shown, "screenshot%03u.png", n);
    save_screenshot_file(path, shown, pixels, width, height);
    checked_free(pixels);
}

#include "render/font_services.h"

#include "core/alloc.h"

uint8_t* load_font_image(const char*, int32_t*, int32_t*)
{
    // Will read the image as an RGBA pyramid through the image readers.
    return nullptr;
}

uint8_t* allocate_rgba_pyramid(int32_t width, int32_t height)
{
    uint64_t bytes = 0;
    for (int32_t w = width, h = height;; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) {
        bytes += 4ull * w * h;
        if (w == 1 && h == 1)
            break;
    }
    return static_cast<uint8_t*>(xmalloc(static_cast<uint32_t>(bytes)));
}

void build_font_mips(uint8_t*, int32_t, int32_t)
{
    // Will build the lower levels with the image layer's alpha-weighted
    // reduction.
}

texture_id upload_font_texture(const uint8_t*, int32_t, int32_t)
{
    // Will upload the pyramid as a clamped, fully mipmapped RGBA texture.
    return 0;
}

// Cuts a font's cells from an arbitrary picture: the first two bytes give
// its width and height, the next one how many characters the font lists,
// and the rest, repeated, its RGBA pixels.
#include "render/font.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 1u << 16)
        return 0;
    const int32_t width = data[0] + 1, height = data[1] + 1;
    std::string characters;
    for (int i = 0; i < data[2]; i++)
        characters += (char)(' ' + i % 95);
    const uint8_t* bytes = data + 3;
    const size_t count = size - 3;
    std::vector<uint8_t> pixels((size_t)width * height * 4);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = bytes[i % count];
    static font f;
    cut_font_cells(&f, pixels.data(), width, height, characters.c_str());
    return 0;
}

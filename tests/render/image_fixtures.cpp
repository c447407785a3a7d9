#include "tests/render/image_fixtures.h"

#include "render/image_predictive.h"
#include "render/image_pyramid.h"

#include <cstring>

std::vector<uint8_t> encode_predictive(const std::vector<uint8_t>& pixels, int width, int height, int channels)
{
    std::vector<uint8_t> out(pixels.size());
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            for (int c = 0; c < channels; c++) {
                auto at = [&](int px, int py) { return pixels[(static_cast<size_t>(py) * width + px) * channels + c]; };
                int left = x > 0 ? at(x - 1, y) : 0;
                int above = y > 0 ? at(x, y - 1) : 0;
                int above_left = x > 0 && y > 0 ? at(x - 1, y - 1) : 0;
                int prediction = predict_channel(x, y, left, above, above_left);
                out[(static_cast<size_t>(y) * width + x) * channels + c] =
                    static_cast<uint8_t>(at(x, y) - prediction);
            }
    return out;
}

std::string predictive_file(const std::vector<uint8_t>& pixels, int width, int height, int channels,
                            const std::string& header_comment)
{
    std::string text = channels == 4 ? "W7\n" : "W6\n";
    if (!header_comment.empty())
        text += "# " + header_comment + "\n";
    text += std::to_string(width) + " " + std::to_string(height) + "\n";
    std::vector<uint8_t> body = encode_predictive(pixels, width, height, channels);
    text.append(reinterpret_cast<const char*>(body.data()), body.size());
    return text;
}

std::vector<uint8_t> noise_image(int width, int height, int channels, uint32_t seed)
{
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * channels);
    for (size_t i = 0; i < out.size(); i++) {
        uint32_t h = static_cast<uint32_t>(i) * 2654435761u ^ seed * 40503u;
        h ^= h >> 15;
        h *= 2246822519u;
        h ^= h >> 13;
        out[i] = static_cast<uint8_t>(h >> 7);
    }
    return out;
}

std::vector<uint8_t> pyramid_of(const std::vector<uint8_t>& level0, int width, int height, int channels)
{
    std::vector<uint8_t> out(image_pyramid_size(width, height, channels));
    memcpy(out.data(), level0.data(), level0.size());
    build_mips(out.data(), width, height, channels);
    return out;
}

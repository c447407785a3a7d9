// Image fixtures for the reader and texture tests: the W6/W7 encoder (the
// inverse of the program's decoder, as the data generator writes the format)
// and small deterministic pictures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The body bytes of a W6/W7 image of `channels` (3 or 4) per pixel.
std::vector<uint8_t> encode_predictive(const std::vector<uint8_t>& pixels, int width, int height, int channels);

// A whole W6 (3 channels) or W7 (4 channels) file.
std::string predictive_file(const std::vector<uint8_t>& pixels, int width, int height, int channels,
                            const std::string& header_comment = "");

// Level 0 of a deterministic noisy picture (a hash of x, y and channel).
std::vector<uint8_t> noise_image(int width, int height, int channels, uint32_t seed = 1);

// A full pyramid: `level0` followed by its lower levels built by build_mips.
std::vector<uint8_t> pyramid_of(const std::vector<uint8_t>& level0, int width, int height, int channels);

// A PNG written by libpng: `rows` hold the file's samples as libpng takes
// them (packed for depths below 8, big-endian for 16). Text chunks before
// the image data and after it; a palette with optional transparency.
struct png_fixture {
    int width = 1, height = 1, bit_depth = 8, colour_type = 2;
    bool interlaced = false;
    std::vector<std::vector<uint8_t>> rows;
    std::vector<uint8_t> palette;       // RGB triples
    std::vector<uint8_t> transparency;  // tRNS alphas for palette entries
    std::vector<std::pair<std::string, std::string>> text_before, text_after;
};
bool write_png_fixture(const std::string& path, const png_fixture& png);
png_fixture png_of(int width, int height, int bit_depth, int colour_type, std::vector<std::vector<uint8_t>> rows,
                   std::vector<uint8_t> palette = {}, std::vector<uint8_t> transparency = {});

// Writes bytes to a file.
bool write_file(const std::string& path, const std::string& bytes);

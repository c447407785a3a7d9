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

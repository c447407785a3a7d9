// A small PNG writer for looking at what the GL tests draw (the program's own
// image writers are not built yet).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes bottom-up RGBA rows (as glReadPixels gives them) as an RGBA PNG.
bool write_test_png(const std::string& path, int width, int height, const std::vector<uint8_t>& bottom_up_rgba);

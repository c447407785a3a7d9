// Screenshots: the Screenshot key asks for one during a tic, and the frame
// loop takes it from the finished picture before the buffer swap (after the
// swap the back buffer's contents are undefined). Each is numbered after
// the highest screenshot already in the file index and written as a PNG in
// the home folder; the console says whether it was saved.
#pragma once
#include <cstdint>

// Asks for a screenshot of the next frame drawn.
void request_screenshot();
// 1 while a request waits for a frame.
int screenshot_requested();
// With a request waiting: reads the client area back and saves it. Called
// after the frame is drawn and before the swap.
void take_requested_screenshot(int32_t width, int32_t height);

// One more than the highest number among the names that scan as
// "screenshot%u.ppm" (a name counts once its number converts, whatever
// follows it); 1 when none does. `names` ends with NULL.
uint32_t next_screenshot_number(const char* const* names);
// The number of the next screenshot: from the file index the first time,
// then counting on.
uint32_t take_screenshot_number();
// No request waiting, and the next number comes from the file index again:
// a new program run's home may hold other screenshots.
void reset_screenshots();
// Writes the pixels (RGB, rows from the bottom up) to `path` and prints
// "Saved \"<shown>\"", or a line saying it could not be saved. 1 when written.
int save_screenshot_file(const char* path, const char* shown_name, const uint8_t* pixels, int32_t width,
                         int32_t height);

// --record-video: every drawn frame as a binary PPM picture on standard
// output, for piping into an encoder. A write error (the reader went away)
// stops the recording instead of the program.
#pragma once
#include <cstdint>
#include <cstdio>

// Writes "P6\n<w> <h>\n255\n" and the rows of `pixels` (RGB, read back from
// the bottom row up) from the top of the picture down. 1 when every byte was
// written.
int write_video_frame(FILE* out, const uint8_t* pixels, int32_t width, int32_t height);

// Reads the current frame back and writes it to standard output; when that
// fails, recording stops (`*recording` = 0) after a log line. A frame whose
// buffer cannot be allocated is skipped.
void record_video_frame(int32_t width, int32_t height, int32_t* recording);

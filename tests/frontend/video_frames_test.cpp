/*
 * Checks the bytes write_video_frame puts in a stream, read back from a temporary file, and its
 * result of 0 when the stream is a pipe with no reader.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "frontend/video_frames.h"

namespace {

TEST(VideoFrames, ABinaryPpmWithTheTopRowFirst)
{
    const int32_t w = 3, h = 2;
    // Read-back order: the bottom row first.
    const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(write_video_frame(f, pixels.data(), w, h), 1);
    rewind(f);
    std::string bytes;
    int c;
    while ((c = fgetc(f)) != EOF) bytes += (char)c;
    fclose(f);
    const std::string header = "P6\n3 2\n255\n";
    ASSERT_EQ(bytes.size(), header.size() + 18);
    EXPECT_EQ(bytes.substr(0, header.size()), header);
    const std::string body = bytes.substr(header.size());
    // A row is 3 x 3 = 9 bytes, so the 10 that began the second row in memory now leads.
    EXPECT_EQ((uint8_t)body[0], 10);  // the top row comes first
    EXPECT_EQ((uint8_t)body[8], 18);
    EXPECT_EQ((uint8_t)body[9], 1);
}

TEST(VideoFrames, AWriteErrorIsReported)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]); // the reader went away
    // By default SIGPIPE would kill the test program at the write; ignored, the write fails with
    // EPIPE instead.
    void (*previous)(int) = signal(SIGPIPE, SIG_IGN);
    FILE* f = fdopen(ends[1], "wb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> pixels(64 * 64 * 3, 7);
    EXPECT_EQ(write_video_frame(f, pixels.data(), 64, 64), 0);
    fclose(f);
    // Put back only after fclose, which may still flush buffered bytes into the broken pipe.
    signal(SIGPIPE, previous);
}

} // namespace

// The program on the stock track: the driving harness's riders leave the
// starting gate, pass a timing gate and are drawn and heard, with nothing
// wrong in the log and shutdown in order. A late frame is saved as a PNG.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/image_readers.h"
#include "tests/frontend/program_run.h"
#include "tests/support/subprocess.h"

namespace {

const int width = 320, height = 240;

// Near-white, colourless pixels in the middle half of a frame (rows top
// first): the riders under the chase camera, the ground being brown and
// green and the sky blue.
int rider_pixels(const uint8_t* rgb)
{
    int n = 0;
    for (int y = height / 4; y < height * 3 / 4; y++)
        for (int x = width / 4; x < width * 3 / 4; x++) {
            const uint8_t* p = rgb + ((size_t)y * width + x) * 3;
            const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
            n += lo > 150 && hi - lo < 30;
        }
    return n;
}

TEST(DrivingHarness, RidersLeaveTheGatePassAGateAndAreDrawnAndHeard)
{
    program_run run;
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    const size_t frame_bytes = header.size() + (size_t)width * height * 3;
    const std::string audio = run.home + "/engines.raw";
    // Warp runs many tics per frame, so the first gate comes within seconds;
    // the wheels wear the ground at full strength.
    run.start({"--record-video", "--warp", "--erode", "1", "--record-audio", audio, "--width", std::to_string(width), "--height",
               std::to_string(height), "--track", "tracks/stock"});
    ASSERT_TRUE(run.wait_for([&] { return run.log().find("leads through crossing 1 ") != std::string::npos; }))
        << run.log() << run.err();
    EXPECT_EQ(run.finish(), 0) << run.err();
    const std::string log = run.log();
    expect_in_order(log, {"Loading terrain", "Driving harness: 4 riders on \"tracks/stock\"",
                          "Driving harness: rider ", " leads through crossing 1 at ", "Deallocating bikes",
                          "Finished deallocating bikes", "Closing audio", "Writing config files", "Deleting models"});
    for (const char* trouble : {"rror", "Can't", "No timing gates", "not found", "failed"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;

    const std::string video = run.out();
    ASSERT_GE(video.size(), 4 * frame_bytes);
    const size_t frames = video.size() / frame_bytes;
    const uint8_t* first = (const uint8_t*)video.data() + header.size();
    const uint8_t* last = (const uint8_t*)video.data() + (frames - 1) * frame_bytes + header.size();
    // The riders are in the middle of the first and of the last frame, and
    // the camera has moved with them: the frames differ.
    EXPECT_GT(rider_pixels(first), 200);
    EXPECT_GT(rider_pixels(last), 200);
    size_t changed = 0;
    for (size_t i = 0; i < (size_t)width * height * 3; i++) changed += std::abs(first[i] - last[i]) > 24;
    EXPECT_GT(changed, (size_t)width * height / 4);
    // Rows bottom first for the PNG writer.
    std::vector<uint8_t> flipped((size_t)width * height * 3);
    for (int y = 0; y < height; y++)
        std::copy(last + (size_t)y * width * 3, last + (size_t)(y + 1) * width * 3,
                  flipped.begin() + (ptrdiff_t)((size_t)(height - 1 - y) * width * 3));
    const std::string png = std::string(VELMOOR_TEST_DATA) + "/../../build/driving_harness_frame.png";
    EXPECT_TRUE(write_png_rgb(png.c_str(), flipped.data(), width, height));

    // The engines are heard: the mix the program recorded is not silent.
    const std::string sound = read_whole_file(audio);
    ASSERT_GT(sound.size(), 1000u);
    int loud = 0;
    for (size_t i = 0; i + 1 < sound.size(); i += 2) {
        const int16_t sample = (int16_t)((uint8_t)sound[i] | (uint8_t)sound[i + 1] << 8);
        loud += std::abs(sample) > 64;
    }
    EXPECT_GT(loud, 1000);
}

} // namespace

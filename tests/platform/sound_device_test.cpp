// The output drivers end to end: SDL's disk audio driver writes whatever
// reaches the device into a file, which is compared with what the mixer makes.
#include "platform/sound.h"
#include "platform/sound_buffers.h"
#include "platform/sound_dsound.h"
#include "platform/sound_waveout.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Bytes whose mixed values at level 15 are never 128, so the device's own
// silence (before the first fragment, and on an underrun) can be told apart.
std::vector<uint8_t> test_sound()
{
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (uint8_t)(140 + (i * 7) % 110);
    return data;
}

// The device plays at its own pace, which the machine's load changes: rather
// than sleeping for a time, the test waits (up to 20 s) until what the device
// wrote to its file is enough.
bool wait_for_device(const std::string& file, const std::function<bool(const std::string&)>& enough)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!enough(read_whole_file(file))) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

size_t heard_bytes(const std::string& played)
{
    size_t heard = 0;
    for (char c : played)
        heard += (uint8_t)c != 128;
    return heard;
}

// 16-bit stereo frames whose right channel is not silent.
int loud_right_frames(const std::string& played)
{
    int loud = 0;
    for (size_t i = 0; i + 4 <= played.size(); i += 4)
        loud += played[i + 2] != 0 || played[i + 3] != 0;
    return loud;
}

// An earlier test of this process may have started SDL's audio with another
// driver: the child starts it afresh from its own environment.
void forget_audio_driver()
{
    while (SDL_WasInit(SDL_INIT_AUDIO))
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

voice* start_voice(sound_handle* handle, const std::vector<uint8_t>& data)
{
    voice* v = sound_create_sample(handle, (int32_t)data.size(), data.data(), 0);
    if (!v)
        return nullptr;
    sound_set_loop(v, 1);
    sound_set_pan(v, -0x2000);
    sound_play(v);
    return v;
}

TEST(SoundDevice, WaveOutBytesReachingTheDeviceAreTheMixersOutput)
{
    std::string folder = make_temp_folder();
    std::string device_file = folder + "/device.raw";
    std::string expected_file = folder + "/expected.raw";
    auto result = run_in_subprocess([&] {
        forget_audio_driver();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", device_file.c_str(), 1);
        setenv("KAVO_OPTIONS", "[dsnd:off]", 1);
        std::vector<uint8_t> data = test_sound();

        sound_handle* handle = sound_open(nullptr);
        if (!handle || current_sound_driver() != &waveout_sound_driver)
            return 2;
        waveout_status status = waveout_get_status();
        if (!status.stereo || status.frames_per_fragment != 344)
            return 3;
        voice* v = start_voice(handle, data);
        if (!v)
            return 4;
        if (!wait_for_device(device_file, [](const std::string& played) { return heard_bytes(played) > 344u * 2 * 20; }))
            return 5;
        sound_free(v);
        sound_close(handle);

        // The same voice through the readback driver, one fragment per block.
        handle = sound_open_readback(nullptr, 22050, 344);
        v = start_voice(handle, data);
        FILE* out = fopen(expected_file.c_str(), "wb");
        for (int block = 0; block < 200; block++)
            fwrite(sound_render(handle), 1, 344 * 2, out);
        fclose(out);
        sound_free(v);
        sound_close(handle);
        return 0;
    });
    ASSERT_EQ(result.exit_code, 0) << result.output;

    std::string played = read_whole_file(device_file);
    std::string expected = read_whole_file(expected_file);
    std::string heard;
    for (char c : played)
        if ((uint8_t)c != 128)
            heard += c;
    // Twenty fragments and more of sound got through, and every byte of it in order.
    ASSERT_GT(heard.size(), 344u * 2 * 16) << played.size();
    ASSERT_LE(heard.size(), expected.size());
    EXPECT_TRUE(expected.compare(0, heard.size(), heard) == 0);
    EXPECT_EQ(expected.find((char)128), std::string::npos);
}

TEST(SoundDevice, DirectSoundMixesItsBuffersIntoTheDevice)
{
    std::string folder = make_temp_folder();
    std::string device_file = folder + "/device.raw";
    auto result = run_in_subprocess([&] {
        forget_audio_driver();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", device_file.c_str(), 1);
        sound_handle* handle = sound_open(nullptr);
        if (!handle || current_sound_driver() != &dsound_sound_driver)
            return 2;
        if (sound_buffer_device_rate(dsound_device(handle)) != 44100)
            return 3;
        std::vector<uint8_t> data(22050, 228); // +100 in every sample
        voice* v = sound_create_sample(handle, (int32_t)data.size(), data.data(), 0);
        sound_set_loop(v, 1);
        sound_set_volume(v, 0x7fff);
        sound_set_pan(v, 0x7fff); // right only
        sound_play(v);
        if (!wait_for_device(device_file, [](const std::string& played) { return loud_right_frames(played) > 4410 + 441; }))
            return 4;
        sound_free(v);
        sound_close(handle);
        return 0;
    });
    ASSERT_EQ(result.exit_code, 0) << result.output;
    std::string played = read_whole_file(device_file);
    ASSERT_GE(played.size(), 4u * 4410);
    // 16-bit stereo: the right channel carries the sound at about full
    // volume, the left one nothing.
    int loud_frames = 0;
    for (size_t i = 0; i + 4 <= played.size(); i += 4) {
        int16_t left = (int16_t)((uint8_t)played[i] | ((uint8_t)played[i + 1] << 8));
        int16_t right = (int16_t)((uint8_t)played[i + 2] | ((uint8_t)played[i + 3] << 8));
        ASSERT_EQ(left, 0) << i;
        if (right != 0) {
            ASSERT_NEAR(right, 100 * 256, 100 * 256 * 0.01) << i;
            loud_frames++;
        }
    }
    EXPECT_GT(loud_frames, 4410);
}

TEST(SoundDevice, NoDriverOpensWhenBothAreSwitchedOff)
{
    auto result = run_in_subprocess([] {
        setenv("KAVO_OPTIONS", "[dsnd:off][waveout:off]", 1);
        return sound_open(nullptr) == nullptr && current_sound_driver() == nullptr ? 0 : 1;
    });
    EXPECT_EQ(result.exit_code, 0);
}

TEST(SoundDevice, AnUnavailableDeviceLeavesNoDriver)
{
    auto result = run_in_subprocess([] {
        forget_audio_driver();
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        return sound_open(nullptr) == nullptr && current_sound_driver() == nullptr ? 0 : 1;
    });
    EXPECT_EQ(result.exit_code, 0);
}

} // namespace

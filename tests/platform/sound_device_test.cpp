// The output drivers end to end, down to the audio output's callback: the
// output is a stand-in whose clock moves only with the waveOut driver's waits
// or when the test moves it, and which keeps every byte it was given.
#include "platform/audio_output.h"
#include "platform/sound.h"
#include "platform/sound_buffers.h"
#include "platform/sound_dsound.h"
#include "platform/sound_waveout.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Bytes whose mixed values at level 15 are never 128, so the device's own
// silence (on an underrun) can be told apart.
std::vector<uint8_t> test_sound()
{
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (uint8_t)(140 + (i * 7) % 110);
    return data;
}

struct clocked_output {
    std::recursive_mutex lock;
    SDL_AudioSpec spec = {};
    bool open = false;
    int64_t now_ms = 0;
    int64_t frames_played = 0;
    std::string played;
};

clocked_output* output = nullptr;

int bytes_per_frame(const SDL_AudioSpec& spec)
{
    return spec.channels * (SDL_AUDIO_BITSIZE(spec.format) / 8);
}

// Moves the output's clock: the callback is asked for every frame due by then.
void advance_output(int32_t milliseconds)
{
    std::lock_guard<std::recursive_mutex> guard(output->lock);
    output->now_ms += milliseconds;
    if (!output->open)
        return;
    int64_t due = output->now_ms * output->spec.freq / 1000 - output->frames_played;
    if (due <= 0)
        return;
    std::vector<uint8_t> bytes((size_t)due * (size_t)bytes_per_frame(output->spec));
    output->spec.callback(output->spec.userdata, bytes.data(), (int)bytes.size());
    output->played.append(bytes.begin(), bytes.end());
    output->frames_played += due;
}

uint32_t clocked_open(const SDL_AudioSpec* want, SDL_AudioSpec* have, int)
{
    std::lock_guard<std::recursive_mutex> guard(output->lock);
    if (output->open)
        return 0;
    output->spec = *want;
    output->spec.silence = want->format == AUDIO_U8 ? 0x80 : 0;
    *have = output->spec;
    output->open = true;
    output->frames_played = output->now_ms * want->freq / 1000;
    return 1;
}

void clocked_lock(uint32_t)
{
    output->lock.lock();
}

void clocked_unlock(uint32_t)
{
    output->lock.unlock();
}

void clocked_close(uint32_t)
{
    std::lock_guard<std::recursive_mutex> guard(output->lock);
    output->open = false;
}

const audio_output_ops clocked_output_ops = {
    clocked_open, clocked_lock, clocked_unlock, clocked_close, advance_output,
};

std::string played_so_far()
{
    std::lock_guard<std::recursive_mutex> guard(output->lock);
    return output->played;
}

// The waveOut driver's thread moves the clock itself; the test only waits for
// it to have played enough. How long that takes changes with the machine's
// load, what is played does not: the limit is there only to end a hang.
bool wait_for_output(const std::function<bool(const std::string&)>& enough)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!enough(played_so_far())) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Each test runs in a child of its own (the options are read once per
// process), which plays through the stand-in output.
void use_clocked_output()
{
    output = new clocked_output;
    audio_output_use(&clocked_output_ops);
}

size_t heard_bytes(const std::string& played)
{
    size_t heard = 0;
    for (char c : played)
        heard += (uint8_t)c != 128;
    return heard;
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
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("KAVO_OPTIONS", "[dsnd:off]", 1);
        use_clocked_output();
        std::vector<uint8_t> data = test_sound();

        sound_handle* handle = sound_open(nullptr);
        if (!handle || current_sound_driver() != &waveout_sound_driver)
            return 2;
        waveout_status status = waveout_get_status();
        if (!status.stereo || status.frames_per_fragment != 344 || output->spec.freq != 22050 ||
            output->spec.format != AUDIO_U8 || output->spec.channels != 2)
            return 3;
        voice* v = start_voice(handle, data);
        if (!v)
            return 4;
        if (!wait_for_output([](const std::string& played) { return heard_bytes(played) > 344u * 2 * 20; }))
            return 5;
        sound_free(v);
        sound_close(handle);
        if (output->open)
            return 6;
        std::string played = played_so_far();
        FILE* out = fopen(device_file.c_str(), "wb");
        fwrite(played.data(), 1, played.size(), out);
        fclose(out);

        // The same voice through the readback driver, one fragment per block,
        // as many blocks as the output was given.
        handle = sound_open_readback(nullptr, 22050, 344);
        v = start_voice(handle, data);
        out = fopen(expected_file.c_str(), "wb");
        for (size_t block = 0; block <= played.size() / (344 * 2); block++)
            fwrite(sound_render(handle), 1, 344 * 2, out);
        fclose(out);
        sound_free(v);
        sound_close(handle);
        return 0;
    });
    ASSERT_EQ(result.exit_code, 0) << result.output;

    std::string played = read_whole_file(device_file);
    std::string expected = read_whole_file(expected_file);
    // Nothing ran dry once the voice was heard: the driver keeps its
    // fragments ahead of the output's clock.
    size_t first = played.find_first_not_of((char)128);
    size_t last = played.find_last_not_of((char)128);
    ASSERT_NE(first, std::string::npos);
    std::string heard = played.substr(first, last + 1 - first);
    EXPECT_EQ(heard.find((char)128), std::string::npos);
    // Twenty fragments and more of sound got through, and every byte of it in order.
    ASSERT_GT(heard.size(), 344u * 2 * 20);
    ASSERT_LE(heard.size(), expected.size());
    EXPECT_TRUE(expected.compare(0, heard.size(), heard) == 0);
    EXPECT_EQ(expected.find((char)128), std::string::npos);
}

TEST(SoundDevice, DirectSoundMixesItsBuffersIntoTheDevice)
{
    auto result = run_in_subprocess([&] {
        forget_audio_driver();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        use_clocked_output();
        sound_handle* handle = sound_open(nullptr);
        if (!handle || current_sound_driver() != &dsound_sound_driver)
            return 2;
        if (sound_buffer_device_rate(dsound_device(handle)) != 44100 || output->spec.format != AUDIO_S16SYS ||
            output->spec.channels != 2)
            return 3;
        std::vector<uint8_t> data(22050, 228); // +100 in every sample
        voice* v = sound_create_sample(handle, (int32_t)data.size(), data.data(), 0);
        sound_set_loop(v, 1);
        sound_set_volume(v, 0x7fff);
        sound_set_pan(v, 0x7fff); // right only
        sound_play(v);
        // 0.7 s: past the end of the sample, which loops.
        for (int i = 0; i < 7; i++)
            advance_output(100);
        sound_free(v);
        sound_close(handle);
        if (output->open)
            return 4;
        std::string played = played_so_far();
        if (played.size() != 4u * 44100 * 7 / 10)
            return 5;
        // 16-bit stereo: every frame carries the sound at about full volume
        // on the right channel and nothing on the left.
        for (size_t i = 0; i + 4 <= played.size(); i += 4) {
            int16_t left = (int16_t)((uint8_t)played[i] | ((uint8_t)played[i + 1] << 8));
            int16_t right = (int16_t)((uint8_t)played[i + 2] | ((uint8_t)played[i + 3] << 8));
            if (left != 0 || std::abs(right - 100 * 256) > 100 * 256 / 100) {
                fprintf(stderr, "frame %zu: left %d right %d\n", i / 4, left, right);
                return 6;
            }
        }
        return 0;
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;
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

/*
 * Tests the DirectSound output from the bottom up: the conversion of linear levels to millibels
 * (hundredths of a decibel), the software buffers that mix into 16-bit stereo, and the driver that
 * puts voices on top of those buffers. The buffer tests use an offline device and render it
 * themselves, so they can check exact samples and cursors. The driver tests open the system's
 * output, whose clock is not theirs, and therefore look at buffer state instead. The fixtures
 * release buffers and voices before the device that made them.
 */
#include "platform/sound.h"
#include "platform/sound_buffers.h"
#include "platform/sound_dsound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(DsoundMillibels, TableEntries)
{
    // Entry i is 2000 log10(i / 1024), cut toward zero: entry 512, half of full scale, is -602.06
    // and so -602. Entry 0 has no logarithm and takes the floor of -10000.
    EXPECT_EQ(millibel_table_entry(0), -10000);
    EXPECT_EQ(millibel_table_entry(1024), 0);
    EXPECT_EQ(millibel_table_entry(1), -6020); // 2000 log10(1/1024), truncated toward zero
    EXPECT_EQ(millibel_table_entry(512), -602);
    EXPECT_EQ(millibel_table_entry(256), -1204);
    EXPECT_EQ(millibel_table_entry(1023), 0); // -0.85 truncates to 0
    for (int i = 1; i <= 1024; i++)
        ASSERT_GE(millibel_table_entry(i), millibel_table_entry(i - 1)) << i;
}

struct level_case {
    int32_t level;
    int32_t millibels;
};

TEST(DsoundMillibels, FromLevelInterpolatesAndClamps)
{
    // There is one table entry per 32 levels. Level 16 lies halfway between entries 0 and 1, so it
    // gets -10000 + 3980 / 2 = -8010; level 16383 is just short of entry 512 and still gives entry
    // 511's -603. Levels beyond either end are held at -10000 or 0.
    const level_case cases[] = {
        { -1, -10000 }, { -100000, -10000 }, { 0x8000, 0 },    { 0x7fffffff, 0 }, { 0, -10000 },
        { 32, -6020 },  { 16, -10000 + 3980 / 2 }, { 0x4000, -602 }, { 0x7fff, 0 }, { 16383, -603 },
    };
    for (const level_case& c : cases)
        EXPECT_EQ(millibels_from_level(c.level), c.millibels) << c.level;
}

struct pan_case {
    int32_t volume, pan;
    int32_t pan_millibels, volume_millibels;
};

TEST(DsoundMillibels, PanAndVolumeValues)
{
    // Panning moves the overall volume too. For pan p the level is the volume times (0x8000 + |p|)
    // / 2, over 0x8000: at 0x4000 the factor is 0x6000, which gives 24575, while the centre gives
    // 16383. The sign picks the side to turn down, a positive pan quieting the left.
    const pan_case cases[] = {
        // Centred at full volume: no pan, half the volume (level 16,383).
        { 0x7fff, 0, 0, -603 },
        // Fully to one side: the other side silenced, about full volume.
        { 0x7fff, -0x7fff, -10000, millibels_from_level(32766) },
        { 0x7fff, 0x7fff, 10000, millibels_from_level(32766) },
        { 0x7fff, -0x4000, millibels_from_level(0x3fff), millibels_from_level(0x6000 * 0x7fff / 0x8000) },
        { 0x7fff, 0x4000, -millibels_from_level(0x3fff), millibels_from_level(0x6000 * 0x7fff / 0x8000) },
        { 0, 0, 0, -10000 },
    };
    for (const pan_case& c : cases) {
        EXPECT_EQ(dsound_pan_millibels(c.pan), c.pan_millibels) << c.pan;
        EXPECT_EQ(dsound_volume_millibels(c.volume, c.pan), c.volume_millibels) << c.volume << " " << c.pan;
    }
    // Pins what about full volume means in the rows above: at most one millibel down.
    EXPECT_GT(millibels_from_level(32766), -2);
}

// The buffer layer mixing without an output device.
class SoundBuffers : public ::testing::Test {
protected:
    sound_buffer_device* device = nullptr;
    std::vector<sound_buffer*> buffers;
    static constexpr uint32_t all_controls =
        sound_buffer_control_frequency | sound_buffer_control_pan | sound_buffer_control_volume;

    void SetUp() override
    {
        // At this rate a buffer made with the default frequency moves one byte per rendered frame.
        device = sound_buffer_device_open_offline(22050);
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        for (sound_buffer* b : buffers)
            sound_buffer_release(b);
        sound_buffer_device_release(device);
    }
    // Makes a buffer filled with one byte value. Locking the full size from offset 0 cannot wrap,
    // so the first region covers it and the second is ignored. The fixture releases the buffer; a
    // test that releases it early has to take it out of buffers.
    sound_buffer* make(uint32_t bytes, uint8_t value, int32_t frequency = 22050)
    {
        sound_buffer* b = nullptr;
        EXPECT_EQ(sound_buffer_create(device, bytes, frequency, all_controls, &b), sound_buffer_ok);
        uint8_t *first, *second;
        uint32_t first_bytes, second_bytes;
        EXPECT_EQ(sound_buffer_lock(b, 0, bytes, &first, &first_bytes, &second, &second_bytes), sound_buffer_ok);
        memset(first, value, first_bytes);
        sound_buffer_unlock(b);
        buffers.push_back(b);
        return b;
    }
    std::vector<int16_t> render(int32_t frames)
    {
        // Two samples per frame: left at even indices, right at odd.
        std::vector<int16_t> out((size_t)frames * 2);
        sound_buffer_device_render(device, out.data(), frames);
        return out;
    }
};

TEST_F(SoundBuffers, VolumeAndPanAttenuate)
{
    sound_buffer* b = make(1000, 200);
    sound_buffer_play(b, 1);
    std::vector<int16_t> out = render(4);
    // Bytes are unsigned around 128, so 200 becomes (200 - 128) * 256.
    EXPECT_EQ(out[0], 72 * 256);
    EXPECT_EQ(out[1], 72 * 256);
    sound_buffer_set_pan(b, -10000);
    out = render(4);
    EXPECT_EQ(out[0], 72 * 256);
    EXPECT_EQ(out[1], 0);
    sound_buffer_set_pan(b, 2000); // the left side down by 20 dB
    sound_buffer_set_volume(b, -602);
    out = render(4);
    // Pan and volume multiply: 2000 millibels is a factor of 0.1 and 602 about 0.5, while the
    // right side feels the volume alone.
    EXPECT_NEAR(out[0], 72 * 256 * 0.1 * 0.5, 20);
    EXPECT_NEAR(out[1], 72 * 256 * 0.5, 20);
    // Out of range is refused, not clamped: volume ends at 0, pan at -10000.
    EXPECT_EQ(sound_buffer_set_volume(b, 1), sound_buffer_error);
    EXPECT_EQ(sound_buffer_set_pan(b, -10001), sound_buffer_error);
}

TEST_F(SoundBuffers, FrequencyLoopingAndTheEnd)
{
    sound_buffer* once = make(100, 250);
    sound_buffer* half = make(1000, 129, 11025);
    sound_buffer_play(once, 0);
    sound_buffer_play(half, 1);
    std::vector<int16_t> out = render(128);
    // Frame 99 is the one-shot's last byte, 250 - 128 = 122, plus 1 from the looping buffer.
    EXPECT_EQ(out[2 * 99], 122 * 256 + 256);
    EXPECT_EQ(out[2 * 100], 256); // only the half-rate buffer is left
    uint32_t cursor = 0;
    sound_buffer_get_position(half, &cursor);
    // 128 frames at half the device rate use 64 bytes.
    EXPECT_EQ(cursor, 64u);
    EXPECT_FALSE(sound_buffer_get_state(once).playing);
    sound_buffer_get_position(once, &cursor);
    // A buffer that ran out has gone back to its start.
    EXPECT_EQ(cursor, 0u);

    sound_buffer_set_frequency(half, 44100);
    render(1000);
    sound_buffer_get_position(half, &cursor);
    // 1000 frames at twice the device rate are 2000 bytes, so the cursor passes the end twice and
    // is at 64 again.
    EXPECT_EQ(cursor, (64u + 2000u) % 1000u);
    // Zero means the frequency the buffer was created with.
    EXPECT_EQ(sound_buffer_set_frequency(half, 0), sound_buffer_ok);
    EXPECT_EQ(sound_buffer_get_state(half).frequency, 11025);
    EXPECT_EQ(sound_buffer_set_frequency(half, 50), sound_buffer_error);
}

TEST_F(SoundBuffers, DuplicatesShareDataAndPlayOnTheirOwn)
{
    sound_buffer* original = make(500, 160);
    sound_buffer* copy = nullptr;
    ASSERT_EQ(sound_buffer_duplicate(original, &copy), sound_buffer_ok);
    buffers.push_back(copy);
    EXPECT_EQ(sound_buffer_get_state(copy).data, sound_buffer_get_state(original).data);
    sound_buffer_play(copy, 0);
    std::vector<int16_t> out = render(2);
    EXPECT_EQ(out[0], 32 * 256);
    EXPECT_FALSE(sound_buffer_get_state(original).playing);
    // Released first, the original leaves the data to the duplicate.
    sound_buffer_release(original);
    // Taken off the list, or TearDown would release it a second time.
    buffers.erase(buffers.begin());
    out = render(2);
    EXPECT_EQ(out[0], 32 * 256);
}

TEST_F(SoundBuffers, LockWrapsIntoTwoRegions)
{
    sound_buffer* b = make(100, 128);
    uint8_t *first, *second;
    uint32_t first_bytes, second_bytes;
    // 10 bytes remain from 90 to the end, and the other 15 continue at the start.
    ASSERT_EQ(sound_buffer_lock(b, 90, 25, &first, &first_bytes, &second, &second_bytes), sound_buffer_ok);
    EXPECT_EQ(first_bytes, 10u);
    EXPECT_EQ(second_bytes, 15u);
    EXPECT_EQ(second, sound_buffer_get_state(b).data);
    sound_buffer_unlock(b);
    EXPECT_EQ(sound_buffer_lock(b, 100, 1, &first, &first_bytes, &second, &second_bytes), sound_buffer_error);
    EXPECT_EQ(sound_buffer_lock(b, 0, 101, &first, &first_bytes, &second, &second_bytes), sound_buffer_error);
    sound_buffer* none = nullptr;
    EXPECT_EQ(sound_buffer_create(device, 0, 22050, 0, &none), sound_buffer_error);
    EXPECT_EQ(none, nullptr);
}

// The DirectSound driver over the system's output (silent under the dummy
// audio driver).
class Dsound : public ::testing::Test {
protected:
    sound_handle* handle = nullptr;
    std::vector<voice*> voices;
    void SetUp() override
    {
        handle = dsound_sound_driver.open(nullptr);
        ASSERT_NE(handle, nullptr) << "no audio device";
    }
    void TearDown() override
    {
        for (voice* v : voices)
            dsound_sound_driver.free(v);
        dsound_sound_driver.close(handle);
    }
    voice* make(const std::vector<uint8_t>& data, int32_t rate = 0)
    {
        voice* v = dsound_sound_driver.create_sample(handle, (int32_t)data.size(), data.data(), rate);
        // A refused sample is not kept, so TearDown frees real voices only.
        if (v)
            voices.push_back(v);
        return v;
    }
    // Returns a snapshot by value: ask again after each change.
    sound_buffer_state state(voice* v) { return sound_buffer_get_state(dsound_voice_buffer(v)); }
};

TEST_F(Dsound, SampleGetsABufferOfItsOwn)
{
    std::vector<uint8_t> data(32768);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (uint8_t)(i * 7);
    voice* v = make(data);
    ASSERT_NE(v, nullptr);
    sound_buffer_state s = state(v);
    EXPECT_EQ(s.bytes, 32768u);
    EXPECT_EQ(s.frequency, 22050);
    EXPECT_EQ(memcmp(s.data, data.data(), data.size()), 0);
    // Created with rate 0, the voice takes 22050 and may change it later, unlike the one below
    // with a rate of its own.
    EXPECT_EQ(dsound_sound_driver.set_rate(v, 44100), 1);
    EXPECT_EQ(state(v).frequency, 44100);

    voice* fixed = make(std::vector<uint8_t>(10, 1), 11025);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(state(fixed).frequency, 11025);
    EXPECT_EQ(dsound_sound_driver.set_rate(fixed, 22050), 0); // made without frequency control

    EXPECT_EQ(make({}), nullptr);
    EXPECT_EQ(dsound_sound_driver.render(handle), nullptr);
    EXPECT_EQ(dsound_sound_driver.update(handle), 1);
    EXPECT_EQ(dsound_sound_driver.open_readback(nullptr, 88320, 690), nullptr);
}

TEST_F(Dsound, VolumeAndPanReachTheBuffer)
{
    voice* v = make(std::vector<uint8_t>(100, 128));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(dsound_sound_driver.set_volume(v, 0x7fff), 1);
    EXPECT_EQ(state(v).volume, dsound_volume_millibels(0x7fff, 0));
    EXPECT_EQ(state(v).pan, 0);
    EXPECT_EQ(dsound_sound_driver.set_pan(v, -0x8000), 1); // clamped to -0x7fff
    EXPECT_EQ(state(v).pan, -10000);
    EXPECT_EQ(state(v).volume, millibels_from_level(32766));
    EXPECT_EQ(dsound_sound_driver.set_volume(v, 0), 1);
    EXPECT_EQ(state(v).volume, -10000);
}

TEST_F(Dsound, WriteGoesIntoTheCopyAndTheBufferAsARing)
{
    voice* v = make(std::vector<uint8_t>(32768, 128));
    ASSERT_NE(v, nullptr);
    voice* copy = dsound_sound_driver.create_voice(v);
    ASSERT_NE(copy, nullptr);
    voices.push_back(copy);
    std::vector<uint8_t> data(100);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (uint8_t)(i + 1);
    // 68 bytes fit from 32700 to the end, so value 69 lands at offset 0 and value 100 at 31.
    EXPECT_EQ(dsound_sound_driver.write(v, 100, data.data(), 32700), 1);
    const uint8_t* bytes = state(v).data;
    EXPECT_EQ(bytes[32700], 1);
    EXPECT_EQ(bytes[32767], 68);
    EXPECT_EQ(bytes[0], 69);
    EXPECT_EQ(bytes[31], 100);
    EXPECT_EQ(bytes[32], 128);
    EXPECT_EQ(bytes[32699], 128);
    // The duplicate shares the data.
    EXPECT_EQ(state(copy).data, bytes);

    // A lost buffer is refilled from the copy, which kept the write.
    sound_buffer_device_lose_buffers(dsound_device(handle));
    // The first play finds the buffer lost: it reports 0 but restores the data, and the next play
    // succeeds.
    EXPECT_EQ(dsound_sound_driver.play(v), 0);
    EXPECT_FALSE(state(v).lost);
    EXPECT_EQ(state(v).data[0], 69);
    EXPECT_EQ(state(v).data[32767], 68);
    EXPECT_EQ(dsound_sound_driver.play(v), 1);
    EXPECT_EQ(dsound_sound_driver.write(v, 0, data.data(), 0), 1);
}

TEST_F(Dsound, PlayStopLoopAndDuplicates)
{
    voice* v = make(std::vector<uint8_t>(22050, 200));
    ASSERT_NE(v, nullptr);
    dsound_sound_driver.set_loop(v, 3);
    voice* copy = dsound_sound_driver.create_voice(v);
    ASSERT_NE(copy, nullptr);
    voices.push_back(copy);
    EXPECT_EQ(dsound_sound_driver.play(v), 1);
    EXPECT_TRUE(state(v).playing);
    EXPECT_TRUE(state(v).looping);
    EXPECT_FALSE(state(copy).playing);
    dsound_sound_driver.set_loop(copy, 0);
    EXPECT_EQ(dsound_sound_driver.play(copy), 1);
    EXPECT_FALSE(state(copy).looping);
    // The output runs on its own clock, so only the range can be checked.
    int32_t position = dsound_sound_driver.get_position(v);
    EXPECT_GE(position, 0);
    EXPECT_LT(position, 22050);
    EXPECT_EQ(dsound_sound_driver.stop(v), 1);
    EXPECT_FALSE(state(v).playing);
    // Freeing the original leaves the duplicate's data alone.
    dsound_sound_driver.free(v);
    voices.erase(voices.begin());
    EXPECT_EQ(state(copy).data[100], 200);
}

TEST(SoundOpen, DirectSoundIsTriedFirst)
{
    sound_handle* handle = sound_open(nullptr);
    ASSERT_NE(handle, nullptr) << "no audio device";
    EXPECT_EQ(current_sound_driver(), &dsound_sound_driver);
    // One driver at a time: a second open is refused while the first is open.
    EXPECT_EQ(sound_open(nullptr), nullptr);
    sound_close(handle);
    EXPECT_EQ(current_sound_driver(), nullptr);
}

} // namespace

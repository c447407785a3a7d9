/*
 * Tests the software mixer, largely by way of the readback driver, which hands each mixed block of
 * unsigned 8-bit output back to the caller. Voices share samples and keep one node per channel,
 * with a level from 0 to 31 and a position; a render looks bytes up in the level's table, adds the
 * results and clips them around 128. Volume, pan, stop and restart on a playing voice wait until
 * the sample's top bit changes or the block ends, so the tests choose their sample bytes with that
 * bit in mind. Opening and closing must stay paired, since a single driver can be current.
 */
#include "platform/log.h"
#include "platform/sound.h"
#include "platform/sound_mixer.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The expected frame numbers below depend on these two: after one 64-frame block a 20-byte loop
// stands at 64 mod 20 = 4.
constexpr int32_t rate = 22050;
constexpr int32_t frames = 64;

// Reads the mixer's own record behind a voice handle. The cast holds for voices that this mixer
// made.
mixer_voice* inside(voice* v)
{
    return reinterpret_cast<mixer_voice*>(v);
}

// Output byte of one node at a level: the table value plus the 128 bias.
int out(int level, int byte)
{
    // Level 0 is plain silence and is not looked up. For other levels the tables must have been
    // built, which creating a sample does.
    return 128 + (level ? mixer_level_table(level)[byte] : 0);
}

// The readback driver mixing 64-frame stereo blocks at 22,050 Hz.
class Readback : public ::testing::Test {
protected:
    sound_handle* handle = nullptr;
    std::vector<voice*> voices;

    void SetUp() override
    {
        handle = sound_open_readback(nullptr, rate, frames);
        ASSERT_NE(handle, nullptr);
    }
    void TearDown() override
    {
        for (voice* v : voices)
            sound_free(v);
        sound_close(handle);
        EXPECT_EQ(current_sound_driver(), nullptr);
    }
    mixer_block* block() { return reinterpret_cast<mixer_block*>(handle); }

    voice* make(const std::vector<uint8_t>& data, int32_t sample_rate = 0)
    {
        voice* v = sound_create_sample(handle, (int32_t)data.size(), data.data(), sample_rate);
        if (v)
            voices.push_back(v);
        return v;
    }
    voice* play(const std::vector<uint8_t>& data, int32_t volume, int32_t pan, bool loop)
    {
        voice* v = make(data);
        EXPECT_NE(v, nullptr);
        // Levels are set before playing so that they hold from the first frame; on a playing voice
        // they would wait for a top-bit change.
        sound_set_volume(v, volume);
        sound_set_pan(v, pan);
        sound_set_loop(v, loop ? 1 : 0);
        EXPECT_EQ(sound_play(v), 1);
        return v;
    }
    struct stereo {
        std::vector<int> left, right;
    };
    // Splits the interleaved bytes into two lists of its own, so a result can still be read after
    // a later render.
    stereo render()
    {
        const uint8_t* bytes = sound_render(handle);
        stereo s;
        for (int i = 0; i < frames; i++) {
            s.left.push_back(bytes[2 * i]);
            s.right.push_back(bytes[2 * i + 1]);
        }
        return s;
    }
};

// Ten bytes with the top bit set, then ten without.
std::vector<uint8_t> square_wave()
{
    std::vector<uint8_t> data(20);
    for (int i = 0; i < 20; i++)
        data[(size_t)i] = i < 10 ? 200 : 60;
    return data;
}

TEST(SoundMixer, LevelTablesScaleByLevelOverThirtyTwo)
{
    voice* v = nullptr;
    sound_handle* handle = sound_open_readback(nullptr, rate, frames);
    ASSERT_NE(handle, nullptr);
    uint8_t byte = 128;
    v = sound_create_sample(handle, 1, &byte, 0); // builds the tables
    ASSERT_NE(v, nullptr);
    const int8_t* top = mixer_level_table(31);
    // The magnitude is cut by one before scaling: 255 - 128 = 127 becomes 126, and 126 x 31 / 32
    // is 122. Byte 0 is -128, becomes -127 and gives -123; bytes 127 and 129 come out as 0.
    EXPECT_EQ(top[255], 122);
    EXPECT_EQ(top[0], -123);
    EXPECT_EQ(top[1], -122);
    EXPECT_EQ(top[128], 0);
    EXPECT_EQ(top[129], 0);
    EXPECT_EQ(top[127], 0);
    EXPECT_EQ(mixer_level_table(15)[200], 33); // 71 x 15 / 32
    EXPECT_EQ(mixer_level_table(1)[255], 3);
    EXPECT_EQ(mixer_level_table(1)[0], -3);
    sound_free(v);
    sound_close(handle);
}

struct level_case {
    int32_t volume, pan;
    int left, right;
};

TEST_F(Readback, LevelsFromVolumeAndPan)
{
    // Both arguments are clamped before use: volume 0x12345 acts as 0x7fff, -5 as 0, and pan 99999
    // as 0x7fff. Fractions are dropped, so a centred 0x4000 splits into 7 and 8, and 0x1000 fully
    // left gives 3 rather than 4.
    const level_case cases[] = {
        { 0x7fff, 0, 15, 15 },       { 0x7fff, 0x7fff, 0, 31 },  { 0x7fff, -0x8000, 31, 0 },
        { 0x7fff, 99999, 0, 31 },    { 0x7fff, -99999, 31, 0 },  { 0x4000, 0, 7, 8 },
        { -5, 0, 0, 0 },             { 0x12345, 0, 15, 15 },     { 0x1000, -0x8000, 3, 0 },
    };
    voice* v = make(std::vector<uint8_t>(10, 128));
    ASSERT_NE(v, nullptr);
    sound_play(v); // a playing voice moves between level lists
    for (const level_case& c : cases) {
        sound_set_volume(v, c.volume);
        sound_set_pan(v, c.pan);
        EXPECT_EQ(inside(v)->left.level, c.left) << c.volume << " " << c.pan;
        EXPECT_EQ(inside(v)->right.level, c.right) << c.volume << " " << c.pan;
    }
}

TEST(SoundMixer, MonoOutputTreatsEveryPanAsFullyLeft)
{
    int32_t left[frames], right[frames];
    uint8_t output[frames];
    // Built by hand rather than through a driver, so the test calls the mixer directly and the
    // block borrows these local arrays. Mono needs one output byte per frame.
    mixer_block block = { output, left, right, 16, 0, rate, frames, 0 };
    std::vector<uint8_t> data(100, 255);
    voice* v = mixer_create_sample(&block, (int32_t)data.size(), data.data(), 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(inside(v)->pan, -0x8000);
    mixer_set_pan(v, 0x7fff);
    // With one channel there is nothing to pan, so the value stays at fully left and the level at
    // 31.
    EXPECT_EQ(inside(v)->pan, -0x8000);
    EXPECT_EQ(inside(v)->left.level, 31);
    mixer_set_loop(v, 1);
    mixer_play(v);
    mix_block(&block);
    for (int i = 0; i < frames; i++)
        ASSERT_EQ(output[i], 250) << i;
    mixer_free(v);
}

TEST_F(Readback, CentredAndPannedVoices)
{
    voice* v = play(std::vector<uint8_t>(1000, 255), 0x7fff, 0, true);
    stereo s = render();
    EXPECT_EQ(s.left[0], 187); // level 15: 126 x 15 / 32 = 59
    EXPECT_EQ(s.right[63], 187);
    sound_set_pan(v, 0x7fff);
    s = render();
    // Byte 255 never changes its top bit, so the old levels hold to the end
    // of the block; the new ones start with the next.
    EXPECT_EQ(s.left[63], 187);
    EXPECT_EQ(s.right[63], 187);
    s = render();
    EXPECT_EQ(s.left[0], 128);
    EXPECT_EQ(s.right[0], 250);
}

TEST_F(Readback, VolumeChangeWaitsForTheTopBitToChange)
{
    play(square_wave(), 0x7fff, 0, true);
    stereo first = render();
    for (int i = 0; i < frames; i++) {
        int byte = square_wave()[(size_t)(i % 20)];
        ASSERT_EQ(first.left[(size_t)i], out(15, byte)) << i;
        ASSERT_EQ(first.right[(size_t)i], out(15, byte)) << i;
    }
    sound_set_volume(voices[0], 0x4000); // levels 7 left, 8 right
    stereo second = render();
    // The block starts at byte 4 (64 mod 20): bytes 4..9 still have the top
    // bit set and play at the old level; the new level starts at byte 10.
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(second.left[(size_t)i], out(15, 200)) << i;
        EXPECT_EQ(second.right[(size_t)i], out(15, 200)) << i;
    }
    for (int i = 6; i < frames; i++) {
        int byte = square_wave()[(size_t)((i + 4) % 20)];
        ASSERT_EQ(second.left[(size_t)i], out(7, byte)) << i;
        ASSERT_EQ(second.right[(size_t)i], out(8, byte)) << i;
    }
}

TEST_F(Readback, MixedValuesClipToTheByteRange)
{
    for (int i = 0; i < 3; i++)
        play(std::vector<uint8_t>(500, 255), 0x7fff, 0x7fff, true);
    for (int i = 0; i < 3; i++)
        play(std::vector<uint8_t>(500, 0), 0x7fff, -0x8000, true);
    stereo s = render();
    EXPECT_EQ(s.right[0], 255); // 3 x 122 = 366
    EXPECT_EQ(s.left[0], 0);    // 3 x -123 = -369
    // Within the range the sum passes unclipped: 366 - 369 = -3.
    for (int i = 0; i < 3; i++)
        play(std::vector<uint8_t>(500, 0), 0x7fff, 0x7fff, true);
    s = render();
    EXPECT_EQ(s.right[0], 125);
}

TEST_F(Readback, VoiceBudgetHearsTheLoudestNodesAndSilentOnesKeepMoving)
{
    // 20 voices, fully left, at levels 31 down to 12; byte 132 gives 2 at
    // levels 22..31 and 1 at levels 12..21.
    std::vector<uint8_t> data(300, 132);
    for (int level = 31; level >= 12; level--) {
        // Fully left, level * 1024 + 1 is just enough volume for that level; without the 1 it
        // would be one lower, as 0x1000 giving 3 shows.
        voice* v = play(data, level * 1024 + 1, -0x8000, false);
        ASSERT_EQ(inside(v)->left.level, level);
    }
    ASSERT_EQ(block()->voice_budget, 16);
    stereo s = render();
    // The 16 loudest are levels 31 to 16: ten give 2 and six give 1, which makes 154 with the
    // bias.
    EXPECT_EQ(s.left[0], 128 + 10 * 2 + 6 * 1);
    EXPECT_EQ(s.right[0], 128);
    s = render();
    // The four unheard voices must move as well, or they would come in out of step later.
    for (voice* v : voices)
        EXPECT_EQ(sound_get_position(v), 2 * frames);

    // The four loudest stop: four quieter voices are heard, in step.
    for (int i = 0; i < 4; i++)
        sound_stop(voices[(size_t)i]);
    // Constant bytes never change their top bit, so the stopped voices sound through this block
    // and are gone in the next.
    render();
    s = render();
    EXPECT_EQ(s.left[0], 128 + 6 * 2 + 10 * 1);
    for (size_t i = 4; i < voices.size(); i++)
        EXPECT_EQ(sound_get_position(voices[i]), 4 * frames);
    EXPECT_EQ(sound_get_position(voices[0]), 0);

    block()->voice_budget = 40;
    s = render();
    EXPECT_EQ(s.left[0], 128 + 6 * 2 + 10 * 1);
}

TEST_F(Readback, OneShotEndsDuringTheSecondBlockAndIsIdleAfter)
{
    voice* v = play(std::vector<uint8_t>(100, 200), 0x7fff, -0x8000, false);
    EXPECT_EQ(sound_get_position(v), 0); // restart pending
    stereo first = render();
    EXPECT_EQ(first.left[63], out(31, 200));
    EXPECT_EQ(sound_get_position(v), 64);
    stereo second = render();
    // 36 bytes are left after the first 64, and the rest of the block is silence at once.
    for (int i = 0; i < 36; i++)
        ASSERT_EQ(second.left[(size_t)i], out(31, 200)) << i;
    for (int i = 36; i < frames; i++)
        ASSERT_EQ(second.left[(size_t)i], 128) << i;
    for (int i = 0; i < frames; i++)
        ASSERT_EQ(second.right[(size_t)i], 128) << i;
    EXPECT_EQ(sound_get_position(v), 0);
    EXPECT_FALSE(inside(v)->flags & voice_playing);
    stereo third = render();
    EXPECT_EQ(third.left[0], 128);

    // Played anew it starts from the beginning, without a leftover fade.
    sound_play(v);
    stereo again = render();
    EXPECT_EQ(again.left[0], out(31, 200));
    EXPECT_EQ(sound_get_position(v), 64);
}

TEST_F(Readback, StopFadesAtTheNextTopBitChange)
{
    voice* v = play(square_wave(), 0x7fff, -0x8000, true);
    render();
    sound_stop(v);
    stereo s = render();
    // The block starts at byte 4, so six high bytes still play before the top bit falls and the
    // voice goes silent.
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(s.left[(size_t)i], out(31, 200)) << i;
    for (int i = 6; i < frames; i++)
        ASSERT_EQ(s.left[(size_t)i], 128) << i;
    EXPECT_FALSE(inside(v)->flags & voice_playing);
    EXPECT_EQ(sound_get_position(v), 0);
}

TEST_F(Readback, PlayWhilePlayingRestartsAfterTheNextTopBitChange)
{
    voice* v = play(square_wave(), 0x7fff, -0x8000, true);
    render();
    sound_play(v);
    stereo s = render();
    // Bytes 4..9 finish at the old level, then the sample starts over.
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(s.left[(size_t)i], out(31, 200)) << i;
    for (int i = 6; i < frames; i++) {
        int byte = square_wave()[(size_t)((i - 6) % 20)];
        ASSERT_EQ(s.left[(size_t)i], out(31, byte)) << i;
    }
    // The restart comes six frames in, leaving 58 frames, and 58 mod 20 = 18.
    EXPECT_EQ(sound_get_position(v), (frames - 6) % 20);
}

// The position after k frames at a rate, from the step's integer part and its
// truncated 31-bit fraction.
int64_t reference_position(int64_t k, int32_t voice_rate)
{
    // For 33075 the whole step is 1 and the fraction 11025 x 97391 = 1073735775, a little under
    // half of 2^31. After 64 frames that adds 31, not 32, which makes 95. The products need 64
    // bits.
    int64_t whole = voice_rate / rate;
    int64_t fraction = (int64_t)(voice_rate % rate) * ((1LL << 31) / rate);
    return k * whole + (k * fraction >> 31);
}

TEST_F(Readback, FractionalStepFollowsTheThirtyOneBitFraction)
{
    // Alternating bytes show which sample each frame took.
    std::vector<uint8_t> data(100000);
    // The data is long enough that no rate here reaches the loop: 44107 takes about 384 bytes in
    // three blocks.
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (i & 1) ? 0 : 255;
    for (int32_t voice_rate : { 33075, 11025, 44107, 1000, 22050 }) {
        voice* v = play(data, 0x7fff, -0x8000, true);
        ASSERT_EQ(sound_set_rate(v, voice_rate), 1);
        for (int b = 0; b < 3; b++) {
            stereo s = render();
            for (int i = 0; i < frames; i++) {
                int64_t index = reference_position(b * frames + i, voice_rate);
                ASSERT_EQ(s.left[(size_t)i], out(31, data[(size_t)index])) << voice_rate << " " << b << " " << i;
            }
            EXPECT_EQ(sound_get_position(v), reference_position((b + 1) * frames, voice_rate)) << voice_rate;
        }
        sound_stop(v);
        // Lets the stopped voice fade out now, so that it is not mixed into the next voice's
        // blocks.
        render();
    }
    EXPECT_EQ(reference_position(64, 33075), 95); // one carry short of 96
    EXPECT_EQ(sound_set_rate(voices[0], 0), 0);
    EXPECT_EQ(sound_set_rate(voices[0], -5), 0);
}

TEST_F(Readback, RightChannelIsResynchronisedWithTheLeft)
{
    std::vector<uint8_t> data(10000);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (i & 1) ? 0 : 255;
    // Fully left: the right node is silent and skips ahead arithmetically,
    // without the fraction, so alone it would drift.
    voice* v = play(data, 0x7fff, -0x8000, true);
    sound_set_rate(v, 33075);
    render();
    // After one block the left node is at 95, while the right, skipping whole steps, would be at
    // 64 on its own.
    EXPECT_EQ(inside(v)->right.position, inside(v)->left.position);
    sound_set_pan(v, 0);
    stereo s = render();
    // The left channel first finishes its half-wave at the old level 31
    // (bytes 255 and 0 give 250 and 5); both then play the same samples.
    int i = 0;
    while (i < frames && (s.left[(size_t)i] == 250 || s.left[(size_t)i] == 5)) {
        // Levels may still differ here, but both channels must be on the same side of 128, which
        // shows they read the same sample.
        EXPECT_EQ(s.left[(size_t)i] > 128, s.right[(size_t)i] > 128) << i;
        i++;
    }
    EXPECT_LT(i, 8);
    for (; i < frames; i++)
        ASSERT_EQ(s.left[(size_t)i], s.right[(size_t)i]) << i;
}

struct resample_case {
    int32_t length;
    int32_t sample_rate;
    int32_t stored;
};

TEST_F(Readback, CreateSampleResamplesByPickingSamples)
{
    // The stored length is length x 22050 / sample_rate, and 0 means no resampling: 3 bytes at 7
    // Hz become 3 x 3150 = 9450.
    const resample_case cases[] = {
        { 1000, 11025, 2000 }, { 1000, 44100, 500 }, { 1000, 0, 1000 }, { 3, 7, 9450 }, { 1000, 22050, 1000 },
    };
    for (const resample_case& c : cases) {
        std::vector<uint8_t> data((size_t)c.length);
        for (size_t i = 0; i < data.size(); i++)
            data[i] = (uint8_t)(i * 37 + 11);
        voice* v = make(data, c.sample_rate);
        ASSERT_NE(v, nullptr);
        mixer_sample* sample = inside(v)->sample;
        ASSERT_EQ(sample->length, c.stored);
        // Bytes are picked from the source, not interpolated: when 1000 become 500, stored byte i
        // is source byte 2i.
        for (int64_t i = 0; i < c.stored; i++)
            ASSERT_EQ(sample->data[i], data[(size_t)(i * c.length / c.stored)]) << c.sample_rate << " " << i;
        EXPECT_EQ(inside(v)->rate, rate);
        EXPECT_EQ(inside(v)->volume, 0x7fff);
        EXPECT_EQ(inside(v)->pan, 0);
        EXPECT_EQ(inside(v)->flags, voice_stereo);
    }
    // 1,000 bytes at 11,025 for a 22,050 output: each byte twice.
    mixer_sample* doubled = inside(voices[0])->sample;
    EXPECT_EQ(doubled->data[0], doubled->data[1]);
    EXPECT_EQ(doubled->data[1998], doubled->data[1999]);
}

TEST_F(Readback, CreateSampleRefusesWhatWouldStoreNothing)
{
    // There is one byte behind this pointer, while the last call claims 2^30, so the refusal has
    // to come from the numbers before data is read.
    uint8_t byte = 200;
    EXPECT_EQ(make({}, 0), nullptr);
    EXPECT_EQ(sound_create_sample(handle, 0, &byte, 0), nullptr);
    EXPECT_EQ(sound_create_sample(handle, -3, &byte, 0), nullptr);
    EXPECT_EQ(sound_create_sample(handle, 1, &byte, 100000), nullptr); // 22050 / 100000 bytes
    EXPECT_EQ(sound_create_sample(handle, 1, &byte, -1), nullptr);
    // Products are taken in 64 bits: 2^30 bytes' worth at a high rate.
    EXPECT_EQ(sound_create_sample(handle, 1 << 30, &byte, 1), nullptr);
}

struct ring_case {
    int32_t size, length, offset;
    int32_t skipped, written, at;
};

TEST(SoundMixer, RingWriteSpans)
{
    // When the data is longer than the ring, the front is skipped and the start moves on with it:
    // 150 bytes into 100 at offset 0 drop 50 and begin at 50. Offsets wrap both ways, so -1
    // becomes 99.
    const ring_case cases[] = {
        { 32768, 10, 32760, 0, 10, 32760 }, { 32768, 10, 32768 + 5, 0, 10, 5 }, { 100, 150, 0, 50, 100, 50 },
        { 100, 100, 40, 0, 100, 40 },       { 100, 5, -1, 0, 5, 99 },          { 0, 10, 0, 0, 0, 0 },
        { 100, 0, 10, 0, 0, 0 },
    };
    for (const ring_case& c : cases) {
        ring_span span = ring_write_span(c.size, c.length, c.offset);
        EXPECT_EQ(span.length, c.written) << c.size << " " << c.length << " " << c.offset;
        if (c.written) {
            EXPECT_EQ(span.skipped, c.skipped) << c.size << " " << c.length << " " << c.offset;
            EXPECT_EQ(span.offset, c.at) << c.size << " " << c.length << " " << c.offset;
        }
    }
}

TEST_F(Readback, WriteCopiesIntoTheSampleAsARing)
{
    voice* v = make(std::vector<uint8_t>(32768, 128));
    ASSERT_NE(v, nullptr);
    uint8_t ten[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    EXPECT_EQ(sound_write(v, 10, ten, 32760), 1);
    const uint8_t* data = inside(v)->sample->data;
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(data[32760 + i], i + 1);
    EXPECT_EQ(data[0], 9);
    EXPECT_EQ(data[1], 10);
    EXPECT_EQ(data[2], 128);
    EXPECT_EQ(data[32759], 128);

    // Longer than the sample: only the last bytes count, shifted on.
    voice* small = make(std::vector<uint8_t>(4, 0));
    uint8_t six[6] = { 11, 12, 13, 14, 15, 16 };
    EXPECT_EQ(sound_write(small, 6, six, 1), 1);
    const uint8_t* s = inside(small)->sample->data;
    // Bytes 13..16 start at offset 1 + 2 = 3.
    EXPECT_EQ(s[3], 13);
    EXPECT_EQ(s[0], 14);
    EXPECT_EQ(s[1], 15);
    EXPECT_EQ(s[2], 16);
}

TEST_F(Readback, StreamedWritesReachTheOutput)
{
    voice* v = play(std::vector<uint8_t>(256, 128), 0x7fff, -0x8000, true);
    stereo s = render();
    EXPECT_EQ(s.left[0], 128);
    std::vector<uint8_t> loud(64, 255);
    // The first block used bytes 0 to 63, so this lands exactly where the next one reads.
    sound_write(v, 64, loud.data(), 64);
    s = render();
    for (int i = 0; i < frames; i++)
        ASSERT_EQ(s.left[(size_t)i], out(31, 255)) << i;
}

TEST_F(Readback, VoicesShareTheirSampleUntilTheLastIsFreed)
{
    voice* original = play(square_wave(), 0x4000, 0x1234, true);
    sound_set_rate(original, 30000);
    voice* copy = sound_create_voice(original);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(inside(copy)->sample, inside(original)->sample);
    EXPECT_EQ(inside(copy)->sample->reference_count, 2);
    EXPECT_EQ(inside(copy)->rate, 30000);
    EXPECT_EQ(inside(copy)->volume, 0x4000);
    EXPECT_EQ(inside(copy)->pan, 0x1234);
    EXPECT_EQ(inside(copy)->left.level, inside(original)->left.level);
    // The playing bit is not inherited: the copy is idle at position 0 until it is played itself.
    EXPECT_EQ(inside(copy)->flags, voice_loop | voice_stereo);
    EXPECT_EQ(sound_get_position(copy), 0);

    sound_play(copy);
    render();
    sound_free(original);
    // Swaps the freed voice for the copy in the list, so TearDown frees each voice once.
    voices.erase(voices.begin());
    voices.push_back(copy);
    EXPECT_EQ(inside(copy)->sample->reference_count, 1);
    stereo s = render(); // still reads the shared data
    EXPECT_NE(s.right[0], 128);
}

TEST_F(Readback, RecordingBlocksAreOneTicOfStereo)
{
    // The fixture's driver has to close first, as a second open would be refused. The new handle
    // takes its place and TearDown closes it.
    sound_close(handle);
    handle = sound_open_readback(nullptr, record_audio_rate, record_audio_frames_per_tic);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(record_audio_rate / 128, record_audio_frames_per_tic);
    EXPECT_EQ(block()->stereo, 1);
    EXPECT_EQ(block()->output_rate, 88320);
    EXPECT_EQ(block()->frames, 690);
    const uint8_t* bytes = sound_render(handle);
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 1380; i++)
        ASSERT_EQ(bytes[i], 128) << i;
    EXPECT_EQ(sound_update(handle), 1);
}

TEST_F(Readback, OnlyOneDriverIsCurrent)
{
    EXPECT_EQ(current_sound_driver(), &readback_sound_driver);
    EXPECT_EQ(sound_open(nullptr), nullptr);
    EXPECT_EQ(sound_open_readback(nullptr, rate, frames), nullptr);
    EXPECT_EQ(readback_sound_driver.open(nullptr), nullptr);
}

TEST(SoundDriver, WrappersWithoutADriverDoNothing)
{
    // The test means nothing while a driver is open, so it stops at once in that case.
    ASSERT_EQ(current_sound_driver(), nullptr);
    uint8_t byte = 1;
    EXPECT_EQ(sound_render(nullptr), nullptr);
    EXPECT_EQ(sound_create_sample(nullptr, 1, &byte, 0), nullptr);
    EXPECT_EQ(sound_update(nullptr), 0);
    EXPECT_EQ(sound_open_readback(nullptr, 0, 690), nullptr);
    EXPECT_EQ(sound_open_readback(nullptr, 88320, 0), nullptr);
    EXPECT_EQ(current_sound_driver(), nullptr);
}

} // namespace

namespace {

TEST(SoundReadbackLog, OpenLogsItsSteps)
{
    std::string folder = make_temp_folder();
    std::string path = folder + "/log.txt";
    auto result = run_in_subprocess([&] {
        unsetenv("KAVO_LOGFILE");
        unsetenv("KAVO_LOGFILE_FLAGS");
        // Set before the first option lookup in this child; the value becomes the block's voice
        // budget in place of 16.
        setenv("KAVO_OPTIONS", "[sound-channels:3]", 1);
        log_printf("KAVO_LOGFILE=%s", path.c_str());
        sound_handle* handle = sound_open_readback(nullptr, record_audio_rate, record_audio_frames_per_tic);
        if (!handle)
            return 1;
        int budget = reinterpret_cast<mixer_block*>(handle)->voice_budget;
        sound_close(handle);
        return budget == 3 ? 0 : 2;
    });
    EXPECT_EQ(result.exit_code, 0);
    std::string log = read_whole_file(path);
    size_t opening = log.find("Opening readback audio...\n");
    ASSERT_NE(opening, std::string::npos) << log;
    // Searched from the opening line on, so the two messages must come in this order.
    EXPECT_NE(log.find("Audio opened!\n", opening), std::string::npos) << log;
}

} // namespace

/*
 * Tests sounds that are loaded by name and then controlled by index, looking past the calls at the
 * mixer voice behind each one. The fixture serves raw 16-bit samples from memory and puts the
 * listener at the origin, unturned and still. A load takes the next index, the setters store
 * values in script_sounds, and update_script_sounds turns these into the voice's rate, pan and
 * volume. The sounds are global, so they are freed after each test to let the next one start again
 * at index 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "bike/script_sound.h"
#include "bike/sound_listener.h"
#include "platform/sound_mixer.h"
#include "tests/bike/sound_fixtures.h"

namespace {

mixer_voice* mixer_of(int index)
{
    // The index must be one that a load has returned; nothing is checked here.
    return (mixer_voice*)script_sounds[index].sound_voice;
}

class ScriptSounds : public ::testing::Test {
protected:
    fake_files layer;
    readback_sound driver;

    void SetUp() override
    {
        layer.files["@beep.raw"] = raw_samples({0x1234, -0x0100, 0x7fff, -0x8000});
        // The length is passed because the data holds zero bytes, which would otherwise end the
        // string early. Read low byte first, it is 0x1000, -0x1000 and one odd byte.
        layer.files["@five.raw"] = std::string("\x00\x10\x00\xf0\x55", 5);
        layer.files["@empty.raw"] = "";
        listener_view = sound_listener{{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
    }
    void TearDown() override { free_script_sounds(); }
};

TEST_F(ScriptSounds, HighBytesBecomeUnsignedSamples)
{
    int beep = script_sound_load("@beep.raw");
    ASSERT_EQ(beep, 0);
    const mixer_sample* sample = mixer_of(beep)->sample;
    ASSERT_EQ(sample->length, 4);
    // Only the signed high byte survives, moved up by 128: 0x1234 gives 18 + 128 = 146, and
    // -0x0100 has the high byte 0xff, or -1, which gives 127.
    EXPECT_EQ(sample->data[0], 0x12 + 128);
    EXPECT_EQ(sample->data[1], 0xff - 128);
    EXPECT_EQ(sample->data[2], 0xff);
    EXPECT_EQ(sample->data[3], 0);
    // Silent, still and not looping until the script says otherwise.
    EXPECT_EQ(mixer_of(beep)->volume, 0);
    EXPECT_FALSE(mixer_of(beep)->flags & voice_loop);
    EXPECT_EQ(script_sounds[beep].frequency, 0.0f);

    int five = script_sound_load("@five.raw");
    ASSERT_EQ(five, 1);
    ASSERT_EQ(mixer_of(five)->sample->length, 2); // the fifth byte is ignored
    EXPECT_EQ(mixer_of(five)->sample->data[0], 0x90);
    EXPECT_EQ(mixer_of(five)->sample->data[1], 0x70);
}

TEST_F(ScriptSounds, FailedLoadsChangeNothing)
{
    EXPECT_EQ(script_sound_load("@empty.raw"), -1);
    EXPECT_EQ(script_sound_load("@missing.raw"), -1);
    EXPECT_EQ(script_sound_load(nullptr), -1);
    EXPECT_EQ(script_sound_count, 0);
    // Two bytes past the limit is one whole sample too many.
    layer.files["@huge.raw"] = std::string(SCRIPT_SOUND_FILE_LIMIT + 2, '\x10');
    EXPECT_EQ(script_sound_load("@huge.raw"), -1);
    EXPECT_EQ(script_sound_count, 0);
}

TEST_F(ScriptSounds, NoDriverNoSounds)
{
    sound_close(main_sound);
    main_sound = nullptr;
    EXPECT_EQ(script_sound_load("@beep.raw"), -1);
    // The load has to give up before it looks for the file, so the file layer has recorded no
    // attempt.
    EXPECT_TRUE(layer.tried.empty());
}

TEST_F(ScriptSounds, SameNameSharesTheSampleAndPlaysAlone)
{
    int a = script_sound_load("@beep.raw");
    int b = script_sound_load("@beep.raw");
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    EXPECT_EQ(layer.tried.size(), 1u); // read once
    EXPECT_EQ(mixer_of(a)->sample, mixer_of(b)->sample);
    EXPECT_EQ(mixer_of(a)->sample->reference_count, 2);
    EXPECT_NE(script_sounds[a].sound_voice, script_sounds[b].sound_voice);
    EXPECT_EQ(script_sound_start(a), 1);
    EXPECT_EQ(script_sound_start(b), 1);
    // Stopping one sound only marks its own voice as ending, although both voices play the same
    // sample.
    EXPECT_EQ(script_sound_stop(a), 1);
    EXPECT_TRUE(mixer_of(a)->flags & voice_ending);
    EXPECT_FALSE(mixer_of(b)->flags & voice_ending);
    // A nonzero value other than 1 also turns looping on.
    EXPECT_EQ(script_sound_set_loop(b, 7), 1);
    EXPECT_TRUE(mixer_of(b)->flags & voice_loop);
    EXPECT_FALSE(mixer_of(a)->flags & voice_loop);
}

TEST_F(ScriptSounds, AtMost4096)
{
    // Loads of one name share a sample, so filling the table needs only one copy of the data.
    for (int i = 0; i < SCRIPT_SOUND_MAX; i++) ASSERT_EQ(script_sound_load("@beep.raw"), i);
    EXPECT_EQ(script_sound_load("@five.raw"), -1);
    EXPECT_EQ(script_sound_count, SCRIPT_SOUND_MAX);
    free_script_sounds();
    EXPECT_EQ(script_sound_count, 0);
    EXPECT_EQ(script_sound_load("@five.raw"), 0);
}

TEST_F(ScriptSounds, BadIndexesGiveZero)
{
    ASSERT_EQ(script_sound_load("@beep.raw"), 0);
    // With one sound loaded, 1 is the first unused index and 4096 the first past the table;
    // negative ones must be refused before they reach the array.
    for (int bad : {-1, 1, 4096, -100000}) {
        EXPECT_EQ(script_sound_start(bad), 0) << bad;
        EXPECT_EQ(script_sound_stop(bad), 0) << bad;
        EXPECT_EQ(script_sound_set_loop(bad, 1), 0) << bad;
        EXPECT_EQ(script_sound_set_freq(bad, 100), 0) << bad;
        EXPECT_EQ(script_sound_set_vol(bad, 1), 0) << bad;
        EXPECT_EQ(script_sound_set_pos(bad, 1, 2, 3), 0) << bad;
        EXPECT_EQ(script_sound_set_vel(bad, 1, 2, 3), 0) << bad;
    }
    EXPECT_EQ(script_sounds[0].volume, 0.0f);
    EXPECT_EQ(script_sounds[0].frequency, 0.0f);
}

TEST_F(ScriptSounds, PerFrameRateVolumeAndPan)
{
    int here = script_sound_load("@beep.raw");
    int away = script_sound_load("@beep.raw");
    int unset = script_sound_load("@five.raw");
    EXPECT_EQ(script_sound_set_freq(here, 22050), 1);
    EXPECT_EQ(script_sound_set_vol(here, 0.5f), 1);
    EXPECT_EQ(script_sound_set_pos(here, 0, 0, 0), 1);
    EXPECT_EQ(script_sound_set_freq(away, 11025), 1);
    EXPECT_EQ(script_sound_set_vol(away, 3), 1); // clamped to 1 after the distance
    EXPECT_EQ(script_sound_set_pos(away, -97, 0, 0), 1);
    EXPECT_EQ(script_sound_set_vel(away, -100, 0, 0), 1); // moving away to the left
    menu_competitor_volume = 8;

    update_script_sounds(0.5f);
    EXPECT_EQ(mixer_of(here)->rate, 22050); // no Doppler shift at the listener
    EXPECT_EQ(mixer_of(here)->pan, 0);
    // The stored 0.5, the 0.5 passed to the update and 0.1 * 8 from the menu make 0.2 of 32767,
    // cut to 6553.
    EXPECT_EQ(mixer_of(here)->volume, (int32_t)(0.5f * 0.5f * 0.1f * 8 * 32767));
    // Moving away at 100 divides the rate by about 1.0877, so 11025 drops to 10136.
    EXPECT_EQ(mixer_of(away)->rate, (int32_t)(1 / (1 + 0.0008767085f * 100) * 11025));
    EXPECT_EQ(mixer_of(away)->pan, -32767);
    // The volume of 3 is still at least 1 after the loss over 97 units, so the clamp makes it 1
    // and the result is 0.4 of 32767, cut to 13106.
    EXPECT_EQ(mixer_of(away)->volume, (int32_t)(1 * 0.5f * 0.1f * 8 * 32767));
    EXPECT_EQ(mixer_of(unset)->rate, 100); // frequency 0 plays at the lowest rate
    EXPECT_EQ(mixer_of(unset)->volume, 0);
}

} // namespace

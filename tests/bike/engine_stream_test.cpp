/*
 * Checks how engine sound reaches the mixer, using a driver whose output can be read back. Each
 * engine owns a looping voice; stream_engine_sound synthesises into the ring, copies it as bytes
 * into the voice's sample and keeps the write position a tenth of a second ahead of playback.
 * update_engine_sounds does this for the riders in the race and also sets rate, volume and pan
 * from their position and velocity relative to listener_view. The race, the listener, the menu
 * volumes and engine_sounds are globals, so tests set what they need and put much of it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "bike/engine_description.h"
#include "bike/engine_sound.h"
#include "bike/race_shared.h"
#include "core/digest.h"
#include "platform/sound_mixer.h"
#include "tests/bike/ode_world.h"
#include "tests/bike/sound_fixtures.h"

namespace {

mixer_voice* mixer_of(voice* v)
{
    return (mixer_voice*)v;
}

// Maps -1 to 0 and 1 to 254, with anything louder clipped at 255. A written zero becomes 127,
// which tells it apart from the 128 of an untouched sample.
uint8_t expected_byte(float v)
{
    long b = std::lround((v + 1) * 127);
    return (uint8_t)std::min(255L, std::max(0L, b));
}

class EngineStream : public ::testing::Test {
protected:
    fake_files layer;
    readback_sound driver;
    std::unique_ptr<engine_sound> sound{new engine_sound()};

    // Runs before the members are destroyed, so the voice is released while its driver still
    // exists.
    void TearDown() override
    {
        if (sound->engine_voice) sound_free(sound->engine_voice);
        free_engine_sound_data();
    }
};

TEST_F(EngineStream, VoiceIsASilentLoopAtTheDriversRate)
{
    setup_engine_sound(sound.get(), nullptr, nullptr);
    ASSERT_NE(sound->engine_voice, nullptr);
    mixer_voice* v = mixer_of(sound->engine_voice);
    EXPECT_EQ(v->sample->length, 32768);
    EXPECT_EQ(v->sample->data[0], 128);
    EXPECT_EQ(v->sample->data[32767], 128);
    EXPECT_EQ(v->volume, 0);
    EXPECT_TRUE(v->flags & voice_loop);
    EXPECT_TRUE(v->flags & voice_playing);
    EXPECT_EQ(v->rate, 44100);
}

TEST_F(EngineStream, StartsBehindAndCatchesUpToATenthAhead)
{
    setup_engine_sound(sound.get(), nullptr, nullptr);
    // The play position stays at 0 while nothing is mixed.
    EXPECT_EQ(stream_engine_sound(sound.get(), 5000, 1), 8820);
    EXPECT_EQ(stream_engine_sound(sound.get(), 5000, 1), 8820);
    // From 11025 round the ring to 4410 is 26153 samples. Two calls at the limit of 8820, a fifth
    // of a second, leave 8513 for the third.
    EXPECT_EQ(stream_engine_sound(sound.get(), 5000, 1), 32768 + 4410 - 11025 - 2 * 8820);
    EXPECT_EQ(sound->write_position, 4410);
    EXPECT_EQ(stream_engine_sound(sound.get(), 5000, 1), 0);

    // The voice's sample mirrors the ring, wrapped around its end.
    const uint8_t* data = mixer_of(sound->engine_voice)->sample->data;
    for (int i : {11025, 20000, 32767, 0, 4409})
        EXPECT_EQ(data[i], expected_byte(sound->ring[i])) << i;
    EXPECT_EQ(data[4410], 128); // not written yet

    // Once playing, each frame writes what was played.
    for (int block = 0; block < 20; block++) {
        sound_render(main_sound);
        int32_t written = stream_engine_sound(sound.get(), 5000, 1);
        int32_t position = sound_get_position(sound->engine_voice);
        // The distance is taken modulo the ring, since the write position can be numerically below
        // the play position after wrapping.
        EXPECT_EQ((sound->write_position - position + 32768) % 32768, 4410) << block;
        if (block > 0) {
            EXPECT_EQ(written, 441) << block;
        }
    }
}

TEST_F(EngineStream, GoldenSecondOfTheFourStroke)
{
    setup_engine_sound(sound.get(), nullptr, nullptr);
    voice* v = sound->engine_voice;
    ASSERT_NE(v, nullptr);
    sound_set_volume(v, 0x7fff);
    sound_set_pan(v, 0);
    ripemd160_context digest;
    ripemd160_init(&digest);
    int moving = 0;
    for (int block = 0; block < 100; block++) {
        // The first two blocks play the initial silence: writing starts at 11025 and needs a third
        // call to wrap round to where playback is. The digest covers this start too, so a change
        // in the catching up alters it.
        stream_engine_sound(sound.get(), 6500, 1.5f);
        const uint8_t* out = sound_render(main_sound);
        ASSERT_NE(out, nullptr);
        ripemd160_update(&digest, out, 441 * 2);
        for (int i = 1; i < 441 * 2; i++) moving += out[i] != out[i - 1];
    }
    ripemd160_final(&digest);
    char hex[41];
    // Each call writes two digits and a terminator that the next call overwrites; the last one
    // fills hex[40].
    for (int i = 0; i < 20; i++) snprintf(hex + 2 * i, 3, "%02x", digest.digest[i]);
    EXPECT_GT(moving, 10000); // a sound, not silence
    EXPECT_STREQ(hex, "47a91b0483af0d9abf5145a0bd6c5af7278b9f2e");
}

// A rider slot whose frame body sits at a place and moves at a velocity.
struct placed_rider {
    rider_slot slot = {};
    placed_rider(test_world& world, int row, const float p[3], const float v[3])
    {
        slot.bike = row;
        world.add_bodies(&slot);
        dBodySetPosition(slot.bodies[BODY_FRAME], p[0], p[1], p[2]);
        dBodySetLinearVel(slot.bodies[BODY_FRAME], v[0], v[1], v[2]);
    }
};

TEST_F(EngineStream, EveryFrameSetsRateVolumeAndPanOfEachRider)
{
    test_world world;
    race = race_shared{};
    listener_view = sound_listener{{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
    menu_volume = 10;
    menu_competitor_volume = 8;
    const float still[3] = {0, 0, 0};
    const float right[3] = {1, 0, 0}, far_left[3] = {-49, 0, 0}, ahead[3] = {0, 0, -10};
    const float approaching[3] = {0, 0, 100};
    placed_rider viewed(world, 1, right, still), competitor(world, 1, far_left, still),
        coming(world, 0, ahead, approaching);
    race.riders[2] = &viewed.slot;
    race.riders[5] = &competitor.slot;
    race.riders[7] = &coming.slot;
    race.viewed_slot = 2;
    // The rows cover both kinds of engine, two-stroke for slot 7 and four-stroke for the others.
    for (int i : {2, 5, 7}) setup_engine_sound(&engine_sounds[i], race.riders[i], nullptr);

    update_engine_sounds(1);
    mixer_voice* a = mixer_of(engine_sounds[2].engine_voice);
    mixer_voice* b = mixer_of(engine_sounds[5].engine_voice);
    mixer_voice* c = mixer_of(engine_sounds[7].engine_voice);
    EXPECT_EQ(a->volume, 32767); // 1 ft away: full loudness
    EXPECT_EQ(a->pan, 32767);    // on the right
    EXPECT_EQ(a->rate, 44100);
    EXPECT_EQ(b->volume, (int32_t)(0.8f / 2 * 32767)); // competitor volume, 49 ft away: half
    EXPECT_EQ(b->pan, -32767);
    EXPECT_EQ(c->pan, 0);
    // Full loudness lasts to 1 ft and the divisor grows by 1 for each further 48 ft, so 10 ft
    // gives 9 / 48 + 1 = 1.1875. The 0.8 is the competitor volume of 8 out of 10.
    EXPECT_EQ(c->volume, (int32_t)(0.8f / (9.0f / 48 + 1) * 32767));
    EXPECT_EQ(c->rate, (int32_t)(1 / (1 - 0.0008767085f * 100) * 44100));
    // Every engine streamed.
    for (int i : {2, 5, 7}) EXPECT_EQ(engine_sounds[i].write_position, 11025 + 8820) << i;

    // The front end's factor and the menu volume scale everything.
    menu_volume = 5;
    update_engine_sounds(0.25f);
    EXPECT_EQ(a->volume, (int32_t)(0.125f * 32767));
    update_engine_sounds(0);
    EXPECT_EQ(a->volume, 0);
    EXPECT_EQ(b->volume, 0);

    // These engines are global, so the fixture's teardown does not reach them. Clearing the
    // pointers keeps later tests from using freed voices.
    for (int i : {2, 5, 7}) {
        sound_free(engine_sounds[i].engine_voice);
        engine_sounds[i].engine_voice = nullptr;
    }
    race = race_shared{};
    menu_volume = 10;
}

TEST_F(EngineStream, RidersWithoutVoiceAreSkipped)
{
    test_world world;
    race = race_shared{};
    const float p[3] = {0, 0, 0};
    placed_rider rider(world, 1, p, p);
    race.riders[0] = &rider.slot;
    // The driver must be gone before setup, which otherwise creates a voice. The unmoved write
    // position then shows that nothing was streamed.
    sound_close(main_sound);
    main_sound = nullptr;
    setup_engine_sound(&engine_sounds[0], &rider.slot, nullptr);
    EXPECT_EQ(engine_sounds[0].engine_voice, nullptr);
    update_engine_sounds(1);
    EXPECT_EQ(engine_sounds[0].write_position, 11025);
    race = race_shared{};
}

struct heard_case {
    float source[3];
    float velocity[3];
    float listener_velocity[3];
    float doppler;
    float distance;
    int32_t pan;
};

TEST(Listener, DopplerDistanceAndPan)
{
    const float k = 0.0008767085f;
    // The factor is (1 + k * listener speed toward the source) / (1 - k * source speed toward the
    // listener), with 1 / k about 1141 ft/s. At 1200 the divisor turns negative, so the result is
    // held at 0.125. In the last case the distance is 5, and pan is the sideways share, -3 / 5.
    const heard_case cases[] = {
        {{0, 0, 0.01f}, {500, 0, 0}, {0, 0, 0}, 1, 1, 0},               // closer than 1/32 ft
        {{0, 0, -10}, {0, 0, 100}, {0, 0, 0}, 1 / (1 - k * 100), 1.1875f, 0}, // approaching
        {{0, 0, -10}, {0, 0, -100}, {0, 0, 0}, 1 / (1 + k * 100), 1.1875f, 0}, // receding
        {{0, 0, -10}, {0, 0, 0}, {0, 0, -50}, 1 + k * 50, 1.1875f, 0},        // listener moving toward it
        {{0, 0, -10}, {0, 0, 1200}, {0, 0, 0}, 0.125f, 1.1875f, 0},          // past the speed of sound
        {{49, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 2, 32767},                      // right, 49 ft: half the gain
        {{-3, 0, 4}, {0, 0, 0}, {0, 0, 0}, 1, 1 + 4.0f / 48, (int32_t)(-0.6f * 32767)},
    };
    for (const heard_case& c : cases) {
        listener_view = sound_listener{{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
        for (int i = 0; i < 3; i++) listener_view.velocity[i] = c.listener_velocity[i];
        EXPECT_FLOAT_EQ(doppler_factor(c.source, c.velocity), c.doppler) << c.source[0] << " " << c.source[2];
        EXPECT_FLOAT_EQ(distance_factor(c.source), c.distance) << c.source[0];
        EXPECT_EQ(listener_pan(c.source), c.pan) << c.source[0];
    }
    // A turned listener: its right is the world's -z.
    listener_view = sound_listener{{0, 0, 0}, {0, 0, 1, 0, 1, 0, -1, 0, 0}, {0, 0, 0}};
    const float behind_world[3] = {0, 0, -5};
    EXPECT_EQ(listener_pan(behind_world), 32767);
    listener_view = sound_listener{{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
}

TEST(Listener, GainToVolume)
{
    EXPECT_EQ(gain_to_volume(-0.5f), 0);
    EXPECT_EQ(gain_to_volume(0.5f), 16383);
    EXPECT_EQ(gain_to_volume(1), 32767);
    EXPECT_EQ(gain_to_volume(7), 0x7fff);
    // Comparisons with NaN are false, so it can pass through a simple clamp, and converting it to
    // an integer is undefined.
    EXPECT_EQ(gain_to_volume(NAN), 0);
}

} // namespace

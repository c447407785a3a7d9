/*
 * Checks the engine synthesiser with no sound driver open, from the description a bike gets to the
 * samples in its ring. Descriptions come from built-in data or text files in a fake file layer;
 * setup_engine_sound picks one and resets the playing state, and synthesise_engine_sound advances
 * that state sample by sample. Firings carry the control: each takes a new rate from rpm, bias and
 * scale and aims four readers at table entries, while pipe taps feed older ring samples back in.
 * Tests call setup first, then overwrite fields, because setup would undo their changes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "bike/engine_description.h"
#include "bike/engine_sound.h"
#include "bike/race_shared.h"
#include "core/console.h"
#include "tests/bike/sound_fixtures.h"

namespace {

// Rows of the bike table by class.
const int row_125 = 0, row_250f = 1, row_250 = 8, row_450f = 9, row_50 = 76;

// Holds the fake files, one engine and one rider slot. With no driver, setup leaves engine_voice
// null, so there is no voice to release here.
class EngineSound : public ::testing::Test {
protected:
    fake_files layer;
    std::unique_ptr<engine_sound> sound{new engine_sound()};
    rider_slot slot = {};

    // Tables and waveforms are cached by name, and tests reuse names for different contents:
    // @cycles.raw has 400 samples in one test and 300 in another. Without this call a later test
    // in the same process could be handed the earlier data.
    void TearDown() override { free_engine_sound_data(); }

    // Each call changes and returns the same slot, so an earlier result follows the newest row.
    rider_slot* slot_of_row(int row)
    {
        slot.bike = row;
        return &slot;
    }

    // Synthesises one sample at a time until the next firing; false when
    // none came within a second.
    bool run_to_firing(float rpm, float torque = 0)
    {
        uint32_t before = sound->firing_count;
        // A second is ample, since the slowest rate is 5 firings per second, or 8820 samples
        // apart. Going one sample at a time stops right at the firing, so the caller sees the rate
        // and reader positions it has just set.
        for (int k = 0; k < 44100; k++) {
            synthesise_engine_sound(sound.get(), rpm, torque, 1);
            if (sound->firing_count != before) return true;
        }
        return false;
    }
};

// Counts back from the newest line: 1 is the last one printed, 2 the one before it.
std::string last_console_line(int back = 1)
{
    return console_line_back(back);
}

TEST_F(EngineSound, BuiltInPipesAreTheirPipeLines)
{
    // The delays are written out because their spacing is not even: the four-stroke gaps begin 4,
    // 5, 4, 5, 5 and stay at 5 for the last six, which a plain split of 71 samples into 15 steps
    // would not give.
    const engine_description* four = builtin_engine_description(FOUR_STROKE_ENGINE);
    const engine_description* two = builtin_engine_description(TWO_STROKE_ENGINE);
    // Delays in samples, from the full pipe length down to length - shortening.
    const int four_delays[16] = {386, 382, 377, 373, 368, 363, 359, 354, 349, 345, 340, 335, 330, 325, 320, 315};
    const int two_delays[16] = {135, 133, 132, 130, 129, 127, 126, 124, 123, 121, 120, 118, 116, 115, 113, 112};
    for (int t = 0; t < 16; t++) {
        // The ring has 0x8000 samples, so adding 0x8000 - delay to a position and wrapping lands
        // that delay behind it; 386 gives 32382. The line's gain is shared equally among its 16
        // taps.
        EXPECT_EQ(four->tap_words[t], 0x8000 - four_delays[t]) << t;
        EXPECT_FLOAT_EQ(four->tap_gains[t], -0.85f / 16) << t;
        EXPECT_EQ(two->tap_words[t], 0x8000 - two_delays[t]) << t;
        EXPECT_FLOAT_EQ(two->tap_gains[t], -0.75f / 16) << t;
    }
}

TEST_F(EngineSound, PipeLinesSetTheirTaps)
{
    const engine_description* four = builtin_engine_description(FOUR_STROKE_ENGINE);
    engine_description d = {};
    // Gain 0 over taps 0 to 15 sets delays but keeps them silent, so a tap that a later line
    // leaves alone is recognised by its zero gain.
    build_pipe_table(&d, 1, 1, 0, 0, 15); // the neutral set

    engine_description only_length = d;
    // After the description come length, shortening, gain, first tap and last tap. These numbers
    // must reproduce the built-in four-stroke pipe byte for byte.
    build_pipe_table(&only_length, 5, 0.91820717f, -0.85f, 0, 15);
    EXPECT_EQ(memcmp(only_length.tap_words, four->tap_words, sizeof d.tap_words), 0);
    EXPECT_EQ(memcmp(only_length.tap_gains, four->tap_gains, sizeof d.tap_gains), 0);

    engine_description single = d;
    // With first equal to last there is nothing to spread: the tap sits at the full length, the
    // shortening of 0.5 has no effect, and the gain is not divided. A unit of length is about 77
    // samples, so length 2 gives 154.
    build_pipe_table(&single, 2, 0.5f, -0.6f, 3, 3);
    for (int t = 0; t < 16; t++) {
        if (t == 3) continue;
        EXPECT_EQ(single.tap_words[t], d.tap_words[t]) << t;
        EXPECT_EQ(single.tap_gains[t], 0.0f) << t;
    }
    EXPECT_EQ(single.tap_words[3], 0x8000 - 154);
    EXPECT_FLOAT_EQ(single.tap_gains[3], -0.6f);

    // Last below first is a single tap too; first is clamped to the taps.
    engine_description backwards = d, clamped = d;
    build_pipe_table(&backwards, 2, 0.5f, -0.6f, 3, 1);
    EXPECT_EQ(backwards.tap_words[3], 0x8000 - 154);
    // First is pulled from 40 down to 15, which leaves a single tap there with the whole gain.
    build_pipe_table(&clamped, 2, 0.5f, -0.6f, 40, 50);
    EXPECT_EQ(clamped.tap_words[15], 0x8000 - 154);
    EXPECT_FLOAT_EQ(clamped.tap_gains[15], -0.6f);

    // Shortening is limited to the length, so taking 5 off a length of 2 acts like taking 2 off.
    // The last delay is then 0, and its word 0x8000 is a full turn of the ring.
    engine_description too_short = d, whole = d;
    build_pipe_table(&too_short, 2, 5, -0.5f, 0, 15);
    build_pipe_table(&whole, 2, 2, -0.5f, 0, 15);
    EXPECT_EQ(memcmp(too_short.tap_words, whole.tap_words, sizeof d.tap_words), 0);
    EXPECT_EQ(too_short.tap_words[15], 0x8000); // shortened to nothing: the oldest sample

    // Two lines fill two ranges.
    engine_description halves = d;
    // Without shortening, the taps of a line share one delay. The second call must leave taps 0 to
    // 7 as they are, and each line's gain is divided by its own 8 taps, not by 16.
    build_pipe_table(&halves, 2, 0, -0.5f, 0, 7);
    build_pipe_table(&halves, 4, 0, 0.5f, 8, 15);
    EXPECT_EQ(halves.tap_words[0], 0x8000 - 154);
    EXPECT_EQ(halves.tap_words[8], 0x8000 - 309);
    EXPECT_FLOAT_EQ(halves.tap_gains[7], -0.5f / 8);
    EXPECT_FLOAT_EQ(halves.tap_gains[15], 0.5f / 8);
}

TEST_F(EngineSound, BuiltInWaveforms)
{
    const sound_table* four = builtin_engine_description(FOUR_STROKE_ENGINE)->table;
    const sound_table* two = builtin_engine_description(TWO_STROKE_ENGINE)->table;
    EXPECT_STREQ(four->name, "default_four_stroke");
    EXPECT_STREQ(two->name, "default_two_stroke");
    EXPECT_EQ(builtin_engine_description(FIFTY_ENGINE)->table, two);
    // The single row means rpm selects nothing; only load, 0 in one column and 1 in the other,
    // fades between the two entries.
    for (const sound_table* t : {four, two}) {
        ASSERT_EQ(t->rows, 1);
        ASSERT_EQ(t->columns, 2);
        for (int c = 0; c < 2; c++) {
            EXPECT_EQ(t->entries[c].length, 1024);
            EXPECT_EQ(t->entries[c].cycles, 1);
            EXPECT_EQ(t->entries[c].remap, nullptr);
            EXPECT_EQ(t->entries[c].rpm, 0.0f);
            EXPECT_EQ(t->entries[c].torque, (float)c);
        }
    }
    struct sample_case {
        int i;
        float four_stroke, two_stroke;
    };
    const sample_case cases[] = {
        {0, 0.00043341750f, 0},           {1, 0.053333275f, 0.024469161f},  {64, 0.19648211f, 0.74975473f},
        {200, 0.014300971f, -0.21359129f}, {255, -0.11784724f, -5.4031338e-05f}, {256, -0.12218711f, 0},
        {700, 0.068435110f, 0},           {1023, 0.00043341750f, 0},
    };
    // Entry 0 is the entry 1 wave at a quarter of its height, so one list of expected values
    // checks both.
    for (const sample_case& c : cases) {
        EXPECT_NEAR(four->entries[1].waveform[c.i], c.four_stroke, 2e-7f) << c.i;
        EXPECT_NEAR(four->entries[0].waveform[c.i], c.four_stroke * 0.25f, 1e-7f) << c.i;
        EXPECT_NEAR(two->entries[1].waveform[c.i], c.two_stroke, 2e-7f) << c.i;
        EXPECT_NEAR(two->entries[0].waveform[c.i], c.two_stroke * 0.25f, 1e-7f) << c.i;
    }
}

TEST_F(EngineSound, BuiltInDescriptionsByClass)
{
    struct class_case {
        int row;
        float firings, low, high;
    };
    const class_case cases[] = {
        {row_250f, 0.5f, -2.5f, 2.5f}, {row_450f, 0.5f, -2.5f, 2.5f}, {row_125, 1, -3.5f, 3.5f},
        {row_250, 1, -3.5f, 3.5f},     {row_50, 1, -3.5f, 1.5f},
    };
    for (const class_case& c : cases) {
        setup_engine_sound(sound.get(), slot_of_row(c.row), nullptr);
        const engine_description& d = sound->description;
        EXPECT_EQ(d.firings_per_revolution, c.firings) << c.row;
        EXPECT_EQ(d.low_torque, c.low) << c.row;
        EXPECT_EQ(d.high_torque, c.high) << c.row;
        EXPECT_EQ(d.minimum_rpm, 1000.0f);
        // The lists go round with the firing count, so each needs at least one entry. Bias 0 and
        // scale 1 are the values that change nothing.
        EXPECT_EQ(d.bias_count, 1);
        EXPECT_EQ(d.bias[0], 0.0f);
        EXPECT_EQ(d.scale_count, 1);
        EXPECT_EQ(d.scale[0], 1.0f);
    }
    // A null slot has no class to look up and gets the four-stroke description.
    setup_engine_sound(sound.get(), nullptr, nullptr);
    EXPECT_EQ(sound->description.table, builtin_engine_description(FOUR_STROKE_ENGINE)->table);
    EXPECT_EQ(sound->engine_voice, nullptr); // no sound driver
    // Writing starts 11025 samples into the ring, a quarter of a second at 44100 per second. The
    // rate of 10 holds only until the first firing computes its own.
    EXPECT_EQ(sound->write_position, 11025);
    EXPECT_EQ(sound->firing_rate, 10.0f);
    EXPECT_EQ(sound->previous_rpm, 1000.0f);
    // Readers begin on a real waveform with no weight and no step, so they add silence until a
    // firing aims them.
    for (const waveform_reader& r : sound->readers) {
        EXPECT_EQ(r.waveform, sound->description.table->entries[0].waveform);
        EXPECT_EQ(r.weight, 0.0f);
        EXPECT_EQ(r.step, 0);
    }
}

TEST_F(EngineSound, SearchChainFromTheTextureName)
{
    setup_engine_sound(sound.get(), slot_of_row(row_250f), "@bikes/kx/kx-red-2.png");
    // The texture's extension becomes .braap, then the name loses everything from its last '-' on,
    // once per try, until no '-' is left. The class default comes last.
    const std::vector<std::string> tries = {"@bikes/kx/kx-red-2.braap", "@bikes/kx/kx-red.braap",
                                            "@bikes/kx/kx.braap", "@default250f.braap"};
    EXPECT_EQ(layer.tried, tries);

    // The first name found ends the search.
    layer.tried.clear();
    layer.files["@bikes/kx/kx-red.braap"] = "minrpm 1500\n";
    setup_engine_sound(sound.get(), slot_of_row(row_250f), "@bikes/kx/kx-red-2.png");
    EXPECT_EQ(layer.tried, std::vector<std::string>(tries.begin(), tries.begin() + 2));
    EXPECT_EQ(sound->description.minimum_rpm, 1500.0f);

    // No extension after the last '/': straight to the class default.
    layer.tried.clear();
    // The only dot is in the directory name; taken for an extension, it would cut the path down to
    // @bikes.
    setup_engine_sound(sound.get(), slot_of_row(row_125), "@bikes.v2/kx-red");
    EXPECT_EQ(layer.tried, std::vector<std::string>{"@default125.braap"});
}

TEST_F(EngineSound, ClassDefaultFiles)
{
    const std::pair<int, const char*> cases[] = {{row_50, "@default50.braap"},
                                                 {row_125, "@default125.braap"},
                                                 {row_250f, "@default250f.braap"},
                                                 {row_250, "@default250.braap"},
                                                 {row_450f, "@default450f.braap"}};
    for (const auto& [row, name] : cases) {
        layer.tried.clear();
        EXPECT_EQ(default_engine_sound_file(slot_of_row(row)), nullptr);
        EXPECT_EQ(layer.tried, std::vector<std::string>{name});
    }
    layer.tried.clear();
    // Without a slot there is no class, so no file is even tried.
    EXPECT_EQ(default_engine_sound_file(nullptr), nullptr);
    EXPECT_TRUE(layer.tried.empty());
}

TEST_F(EngineSound, TextureThatNeverLoadedGoesToTheClassDefault)
{
    // No texture registered for the slot: no name to search next to.
    layer.files["@default450f.braap"] = "minrpm 1234\n";
    setup_engine_sound(sound.get(), slot_of_row(row_450f), nullptr);
    EXPECT_EQ(layer.tried, std::vector<std::string>{"@default450f.braap"});
    EXPECT_EQ(sound->description.minimum_rpm, 1234.0f);
}

TEST_F(EngineSound, DescriptionFileLines)
{
    // A number list ends at the first word that is not a number: bias keeps 0 and 200, and the 5
    // after x is dropped. Indented list lines still count, while the indented pipe line is ignored
    // and must not disturb tap 3.
    layer.files["@d.braap"] = "# a test engine\n"
                              "pipe 2 0.5 -0.6 3 3   # one tap\n"
                              "minrpm 1800\n"
                              "lowtorque -1\n"
                              "hightorque 4 # comment\n"
                              "  bias 0 200 x 5\n"
                              "\tscale 1 0.9\n"
                              " pipe 9\n"      // keyword lines with a format start in column one
                              "biased 7\n"     // a longer word is not the keyword
                              "scale\n"        // replaced again: now empty
                              "nonsense 1 2 3\n";
    setup_engine_sound(sound.get(), slot_of_row(row_250f), "@d.png");
    const engine_description& d = sound->description;
    EXPECT_EQ(d.minimum_rpm, 1800.0f);
    EXPECT_EQ(d.low_torque, -1.0f);
    EXPECT_EQ(d.high_torque, 4.0f);
    ASSERT_EQ(d.bias_count, 2);
    EXPECT_EQ(d.bias[1], 200.0f);
    ASSERT_EQ(d.scale_count, 1); // the empty list became {1}
    EXPECT_EQ(d.scale[0], 1.0f);
    // The file's taps replace the built-in ones: neutral except tap 3.
    engine_description neutral = {};
    build_pipe_table(&neutral, 1, 1, 0, 0, 15);
    for (int t = 0; t < 16; t++) {
        if (t == 3) continue;
        EXPECT_EQ(d.tap_words[t], neutral.tap_words[t]) << t;
        EXPECT_EQ(d.tap_gains[t], 0.0f) << t;
    }
    EXPECT_EQ(d.tap_words[3], 0x8000 - 154);
    EXPECT_FLOAT_EQ(d.tap_gains[3], -0.6f);
    // Still the class's built-in table and firing count.
    EXPECT_EQ(d.table, builtin_engine_description(FOUR_STROKE_ENGINE)->table);
    EXPECT_EQ(d.firings_per_revolution, 0.5f);
}

TEST_F(EngineSound, BiasListHoldsAtMostAHundred)
{
    std::string line = "bias";
    // Of the 120 numbers the first hundred are kept, so the last one held is 99.
    for (int i = 0; i < 120; i++) line += " " + std::to_string(i);
    layer.files["@many.braap"] = line + "\n";
    setup_engine_sound(sound.get(), nullptr, "@many.png");
    EXPECT_EQ(sound->description.bias_count, 100);
    EXPECT_EQ(sound->description.bias[99], 99.0f);
}

struct firing_case {
    int row;
    float rpm;
    float minimum_rpm;
    float rate;
};

TEST_F(EngineSound, FiringRates)
{
    // The rate is the larger of rpm and minimum_rpm, times firings per revolution, over 60: 10000
    // * 0.5 / 60 = 83.33 and 1000 * 0.5 / 60 = 8.33. The last case works out at 0.83 and is raised
    // to 5.
    const firing_case cases[] = {
        {row_250f, 10000, 1000, 83.333336f}, // four-stroke: half a firing per turn
        {row_125, 10000, 1000, 166.66667f},  // two-stroke: one
        {row_250f, 0, 1000, 8.3333337f},     // the rpm floor
        {row_250f, 100, 0, 5},               // never below 5 per second
    };
    for (const firing_case& c : cases) {
        setup_engine_sound(sound.get(), slot_of_row(c.row), nullptr);
        sound->description.minimum_rpm = c.minimum_rpm;
        // Synthesis moves the rpm from previous_rpm to the one passed in, so equal ends keep the
        // speed steady for the first firing.
        sound->previous_rpm = c.rpm;
        // This firing ends the starting rate of 10 and sets the one under test, so the period is
        // measured from here to the next. For 83.33 per second that is 529.2 samples, hence the
        // tolerance of one for whole counts.
        ASSERT_TRUE(run_to_firing(c.rpm));
        EXPECT_FLOAT_EQ(sound->firing_rate, c.rate) << c.rpm;
        // The next firing comes one period later.
        int samples = 0;
        uint32_t before = sound->firing_count;
        while (sound->firing_count == before && samples < 44100) {
            synthesise_engine_sound(sound.get(), c.rpm, 0, 1);
            samples++;
        }
        EXPECT_NEAR(samples, 44100 / c.rate, 1.0) << c.rpm;
    }
}

// A description's wild scale makes a firing rate whose step does not fit an
// integer: the engine keeps firing at the fastest rate instead of falling
// silent.
TEST_F(EngineSound, AWildScaleKeepsTheEngineFiring)
{
    setup_engine_sound(sound.get(), slot_of_row(row_250f), nullptr);
    // This gives 10000 * 100000 * 0.5 / 60, about 8.3 million firings a second or 189 per sample.
    // With 2^24 phase units to a period the step would be near 3.2e9, more than an int32_t can
    // hold.
    sound->description.scale[0] = 100000;
    sound->description.scale_count = 1;
    sound->previous_rpm = 10000;
    ASSERT_TRUE(run_to_firing(10000));
    const uint32_t before = sound->firing_count;
    synthesise_engine_sound(sound.get(), 10000, 0, 100);
    EXPECT_GE(sound->firing_count - before, 99u);
}

TEST_F(EngineSound, BiasAndScaleListsGoRoundPerFiring)
{
    setup_engine_sound(sound.get(), slot_of_row(row_250f), nullptr);
    sound->previous_rpm = 6000;
    engine_description& d = sound->description;
    // Bias adds to the rpm and scale multiplies it: 6200 / 120 = 51.67 and 6000 * 0.9 / 120 = 45.
    // The entry used is the firing count before the firing, modulo the list's length.
    d.bias[0] = 0;
    d.bias[1] = 200;
    d.bias_count = 2;
    std::vector<float> rates;
    for (int i = 0; i < 4; i++) {
        ASSERT_TRUE(run_to_firing(6000));
        rates.push_back(sound->firing_rate);
    }
    // Firing counts 0, 1, 2, 3 before each firing: every second one is 200 rpm faster.
    EXPECT_FLOAT_EQ(rates[0], 50);
    EXPECT_FLOAT_EQ(rates[1], 6200.0f / 120);
    EXPECT_FLOAT_EQ(rates[2], 50);
    EXPECT_FLOAT_EQ(rates[3], 6200.0f / 120);

    // Cutting the count to 1 leaves only bias[0], which is 0, in use. No firing may be added
    // before the next loop, or count 4 would no longer pick scale[0].
    d.bias_count = 1;
    d.scale[0] = 1;
    d.scale[1] = 0.9f;
    d.scale_count = 2;
    rates.clear();
    for (int i = 0; i < 2; i++) {
        ASSERT_TRUE(run_to_firing(6000));
        rates.push_back(sound->firing_rate);
    }
    // Counts 4 and 5: the second one 10% slower.
    EXPECT_FLOAT_EQ(rates[0], 50);
    EXPECT_FLOAT_EQ(rates[1], 45);
}

TEST_F(EngineSound, FiringRpmFollowsTheRpmAcrossASynthesis)
{
    setup_engine_sound(sound.get(), slot_of_row(row_250f), nullptr);
    sound->previous_rpm = 2000;
    sound->firing_rate = 44100; // fires on the first sample
    // One short of a full period of 2^24, so even a small step carries it over.
    sound->firing_phase = 0xFFFFFF;
    synthesise_engine_sound(sound.get(), 6000, 0, 4);
    // The first sample (k = 0) fires at the previous rpm, and at its new rate
    // the phase is over the top again at once: the second sample fires a
    // quarter of the way from 2000 to 6000 rpm.
    EXPECT_EQ(sound->firing_count, 2u);
    EXPECT_FLOAT_EQ(sound->firing_rate, 3000.0f / 120);
    // The target becomes the next call's starting point, so the rpm runs on without a jump between
    // calls.
    EXPECT_EQ(sound->previous_rpm, 6000.0f);
}

// A table of constant waveforms: entry (r, c) holds the value 0.1 r + 0.01 (c + 1).
std::string two_by_two_table()
{
    // The text gives the row and column counts, the row rpms and the column loads, then one line
    // per entry, row by row: a remap list ended by -1, the number of cycles and the file. A bare
    // -1 is an empty list.
    return "SOUNDTABLE 2 2\n2000 6000\n0 1\n"
           "-1 1 @w00.raw\n-1 1 @w01.raw\n"
           "-1 1 @w10.raw\n-1 1 @w11.raw\n";
}

class EngineTables : public EngineSound {
protected:
    void SetUp() override
    {
        for (int r = 0; r < 2; r++)
            for (int c = 0; c < 2; c++) {
                // Samples are 16-bit with 32768 standing for 1, so 0.12 is stored as 3932 and read
                // back as 0.119995. A constant value identifies the entry wherever the reader's
                // phase is.
                auto value = (int16_t)std::lround((0.1 * r + 0.01 * (c + 1)) * 32768);
                layer.files["@w" + std::to_string(r) + std::to_string(c) + ".raw"] =
                    raw_samples(std::vector<int16_t>(64, value));
            }
        layer.files["@grid.soundtable"] = two_by_two_table();
        // This torque range makes load a tenth of the torque: 2.5 gives 0.25, while 20 gives 2 and
        // is held to 1.
        layer.files["@grid.braap"] = "soundtable @grid.soundtable\nlowtorque 0\nhightorque 10\n";
    }

    float reader_value(int i) { return sound->readers[i].waveform[0]; }
};

struct blend_case {
    float rpm, torque;
    float row_weight, column_weight; // of the upper row and column
    int lower_row, upper_row, lower_column, upper_column;
};

TEST_F(EngineTables, ReadersBlendTheFourEntriesAroundRpmAndLoad)
{
    // Between rows, the weight is the fraction of the way up: (3000 - 2000) / (6000 - 2000) =
    // 0.25. Outside the rows both indices name the same end row with weight 1. A load exactly on
    // the first column uses it as the lower one, with weight 0 for the next.
    const blend_case cases[] = {
        {3000, 2.5f, 0.25f, 0.25f, 0, 1, 0, 1}, // inside both ranges
        {1000, 0, 1, 0, 0, 0, 0, 1},            // the rpm floor lies below the first row
        {9000, 0, 1, 0, 1, 1, 0, 1},            // above the last row
        {3000, 20, 0.25f, 1, 0, 1, 1, 1},       // load clamped to 1: past the last column
    };
    for (const blend_case& c : cases) {
        setup_engine_sound(sound.get(), slot_of_row(row_250f), "@grid.png");
        ASSERT_STREQ(sound->description.table->name, "@grid.soundtable");
        sound->previous_rpm = c.rpm;
        ASSERT_TRUE(run_to_firing(c.rpm, c.torque));
        float tr = c.row_weight, tc = c.column_weight;
        // Readers 0 and 1 are the lower and upper row of the lower column, 2 and 3 the same rows
        // of the upper column. The weights sum to 1; the first case gives 0.5625, 0.1875, 0.1875
        // and 0.0625.
        const float weights[4] = {(1 - tr) * (1 - tc), tr * (1 - tc), (1 - tr) * tc, tr * tc};
        const int rows[4] = {c.lower_row, c.upper_row, c.lower_row, c.upper_row};
        const int columns[4] = {c.lower_column, c.lower_column, c.upper_column, c.upper_column};
        for (int i = 0; i < 4; i++) {
            EXPECT_NEAR(sound->readers[i].weight, weights[i], 1e-6f) << c.rpm << " reader " << i;
            EXPECT_NEAR(reader_value(i), 0.1f * rows[i] + 0.01f * (columns[i] + 1), 1e-4f)
                << c.rpm << " reader " << i;
        }
    }
}

TEST_F(EngineTables, RemapListsPickTheCycles)
{
    // 400 samples of 4 cycles; the list 1, 6 becomes 1, 2; -5 becomes 3.
    layer.files["@cycles.raw"] = raw_samples(std::vector<int16_t>(400, 1000));
    // Remap numbers are wrapped into 0 to cycles - 1: 6 - 4 = 2 and -5 + 8 = 3. Since -1 ends the
    // list it cannot be an entry itself. The 4.9 cycles are cut to 4.
    layer.files["@remap.soundtable"] = "SOUNDTABLE 1 2\n0\n0 1\n1 6 -1 4 @cycles.raw\n-5 -1 4.9 @cycles.raw\n";
    const sound_table* table = read_sound_table("@remap.soundtable");
    ASSERT_NE(table, nullptr);
    const sound_table_entry& e = table->entries[0];
    ASSERT_EQ(e.remap_count, 2);
    EXPECT_EQ(e.remap[0], 1);
    EXPECT_EQ(e.remap[1], 2);
    EXPECT_EQ(e.cycles, 4);
    EXPECT_EQ(e.length, 400);
    ASSERT_EQ(table->entries[1].remap_count, 1);
    EXPECT_EQ(table->entries[1].remap[0], 3);
    EXPECT_EQ(table->entries[1].cycles, 4);
    EXPECT_EQ(table->entries[1].waveform, e.waveform); // one file read once

    setup_engine_sound(sound.get(), nullptr, nullptr);
    sound->description.table = (sound_table*)table;
    sound->previous_rpm = 6000;
    std::vector<uint32_t> cycles;
    for (int i = 0; i < 4; i++) {
        ASSERT_TRUE(run_to_firing(6000, -2.5f)); // load 0: column 0
        // Reader phases carry 10 fraction bits, and 400 samples in 4 cycles make 100 per cycle, so
        // this gives the cycle index. The zero remainder below shows that the firing starts at the
        // cycle's first sample.
        cycles.push_back((sound->readers[0].phase >> 10) / 100);
        EXPECT_EQ((sound->readers[0].phase >> 10) % 100, 0u);
    }
    // Unlike bias and scale, the remap list is indexed by the count after the firing: count 1
    // picks remap[1], which is 2, before count 2 comes back to remap[0].
    EXPECT_EQ(cycles, (std::vector<uint32_t>{2, 1, 2, 1}));
    // One cycle per firing period: 100 samples over 44100 / 50 samples.
    EXPECT_EQ(sound->readers[0].step, (int32_t)(100.0f * 50 / 44100 * 1024));
}

TEST_F(EngineTables, WithoutRemapEachFiringStartsTheNextCycle)
{
    layer.files["@cycles.raw"] = raw_samples(std::vector<int16_t>(300, 1000));
    layer.files["@plain.soundtable"] = "SOUNDTABLE 1 1\n0\n0\n-1 3 @cycles.raw\n";
    setup_engine_sound(sound.get(), nullptr, nullptr);
    sound->description.table = read_sound_table("@plain.soundtable");
    ASSERT_NE(sound->description.table, nullptr);
    sound->previous_rpm = 6000;
    std::vector<uint32_t> cycles;
    for (int i = 0; i < 4; i++) {
        ASSERT_TRUE(run_to_firing(6000));
        cycles.push_back((sound->readers[0].phase >> 10) / 100);
    }
    // The counts after each firing, 1 to 4, modulo the 3 cycles.
    EXPECT_EQ(cycles, (std::vector<uint32_t>{1, 2, 0, 1}));
}

TEST_F(EngineTables, ReadersHoldTheLastSample)
{
    // Eight samples 0..7; a reader stepping two samples a sample from the last.
    std::vector<int16_t> ramp;
    for (int i = 0; i < 8; i++) ramp.push_back((int16_t)(i * 4096));
    layer.files["@ramp.raw"] = raw_samples(ramp);
    int32_t length = 0;
    const float* wave = cached_waveform("@ramp.raw", &length);
    ASSERT_EQ(length, 8);
    setup_engine_sound(sound.get(), nullptr, nullptr);
    // With the pipe silent, the ring shows the reader's sample alone.
    memset(sound->description.tap_gains, 0, sizeof sound->description.tap_gains);
    // From sample 6 the next positions are 8, 10 and 12, past the end of the waveform. They must
    // repeat sample 7 rather than wrap round or read beyond the data.
    sound->readers[0] = {wave, 8, 1, 6 << 10, 2 << 10};
    // A low rate keeps a firing from replacing the hand-made reader during these four samples.
    sound->firing_rate = 5;
    int32_t w = sound->write_position;
    synthesise_engine_sound(sound.get(), 1000, 0, 4);
    EXPECT_FLOAT_EQ(sound->ring[w], 6 * 4096 / 32768.0f);
    for (int k = 1; k < 4; k++) EXPECT_FLOAT_EQ(sound->ring[w + k], 7 * 4096 / 32768.0f) << k;
}

TEST_F(EngineTables, PipeTapsReadTheRingBehind)
{
    setup_engine_sound(sound.get(), nullptr, nullptr);
    engine_description& d = sound->description;
    memset(d.tap_gains, 0, sizeof d.tap_gains);
    build_pipe_table(&d, 2, 0, 0.5f, 3, 3); // 154 samples back, half as loud
    for (waveform_reader& r : sound->readers) r.weight = 0;
    int32_t w = sound->write_position;
    sound->ring[w - 154] = 1.0f;
    // This sample feeds the second output: 0.5 * 40 = 20, which is held to 16. The limit keeps
    // pipe feedback from growing without bound.
    sound->ring[w - 153] = 40.0f;
    synthesise_engine_sound(sound.get(), 1000, 0, 2);
    EXPECT_FLOAT_EQ(sound->ring[w], 0.5f);
    EXPECT_FLOAT_EQ(sound->ring[w + 1], 16.0f); // clamped
}

struct table_error_case {
    const char* name;
    const char* text;
    const char* entry_line; // NULL: only the table's line
};

TEST_F(EngineTables, BadTablesAreReportedAndLeaveThePreviousTable)
{
    layer.files["@empty.raw"] = "";
    layer.files["@odd.raw"] = std::string("\x01", 1);
    // In @t7 the line ends after -1, so the reported file name is empty. In @t9 the product 65536
    // * 65536 is 2^32, which wraps to 0 in 32 bits and could slip past a size check made on it. In
    // @t10 the header word is refused for its lower case.
    const table_error_case cases[] = {
        {"@t1", "SOUNDTABLE 0 2\n", nullptr},
        {"@t2", "SOUNDTABLE 2 2\n100\n", nullptr},
        {"@t3", "SOUNDTABLE 1 1\n0\n0\n1 x -1 1 @w00.raw\n", "(0, 0) Bad remap entry"},
        {"@t4", "SOUNDTABLE 1 2\n0\n0 1\n-1 1 @w00.raw\n-1 1 @missing.raw\n", "(0, 1) Error reading '@missing.raw'"},
        {"@t5", "SOUNDTABLE 1 1\n0\n0\n-1 1 @empty.raw\n", "(0, 0) Error reading '@empty.raw'"},
        {"@t6", "SOUNDTABLE 1 1\n0\n0\n-1 1 @odd.raw\n", "(0, 0) Error reading '@odd.raw'"},
        {"@t7", "SOUNDTABLE 1 1\n0\n0\n-1\n", "(0, 0) Error reading ''"},
        {"@t8", "SOUNDTABLE 100000 100000\n", nullptr}, // refused before anything is allocated
        {"@t9", "SOUNDTABLE 65536 65536\n", nullptr},
        {"@t10", "soundtable 1 1\n0\n0\n-1 1 @w00.raw\n", nullptr},
    };
    for (const table_error_case& c : cases) {
        layer.files[std::string(c.name) + ".braap"] = std::string("soundtable ") + c.name + ".soundtable\n";
        layer.files[std::string(c.name) + ".soundtable"] = c.text;
        setup_engine_sound(sound.get(), slot_of_row(row_125), (std::string(c.name) + ".png").c_str());
        EXPECT_EQ(sound->description.table, builtin_engine_description(TWO_STROKE_ENGINE)->table) << c.name;
        // A table that failed is not kept under its name. Where one entry is to blame, its message
        // is printed before the table's, so it is found two lines back.
        EXPECT_EQ(find_sound_table((std::string(c.name) + ".soundtable").c_str()), nullptr) << c.name;
        EXPECT_EQ(last_console_line(), "Error reading '" + std::string(c.name) + ".soundtable'") << c.name;
        if (c.entry_line) {
            EXPECT_EQ(last_console_line(2), c.entry_line) << c.name;
        }
    }
}

TEST_F(EngineTables, TablesAreReadOncePerName)
{
    setup_engine_sound(sound.get(), nullptr, "@grid.png");
    const sound_table* first = sound->description.table;
    ASSERT_STREQ(first->name, "@grid.soundtable");
    layer.tried.clear();
    std::unique_ptr<engine_sound> other(new engine_sound());
    setup_engine_sound(other.get(), nullptr, "@grid.png");
    EXPECT_EQ(other->description.table, first);
    // Only the description is read again. Both engines point at the one cached table, so neither
    // owns it.
    EXPECT_EQ(layer.tried, std::vector<std::string>{"@grid.braap"});
}

TEST_F(EngineSound, DescriptionNamesLongerThanTheirBuffersAreSafe)
{
    // With no slot there is no class default to fall back on, which leaves two names: the full one
    // and the one cut at the '-'.
    std::string name = "@" + std::string(3000, 'a') + "-" + std::string(3000, 'b') + ".png";
    layer.files["@long.braap"] = "soundtable " + std::string(5000, 'c') + "\n";
    setup_engine_sound(sound.get(), nullptr, name.c_str());
    ASSERT_EQ(layer.tried.size(), 2u);
    EXPECT_EQ(layer.tried[1], "@" + std::string(3000, 'a') + ".braap");
    setup_engine_sound(sound.get(), nullptr, "@long.png");
    EXPECT_EQ(sound->description.table, builtin_engine_description(FOUR_STROKE_ENGINE)->table);
}

TEST_F(EngineSound, PipeCommandChangesTheViewedRider)
{
    race = race_shared{};
    race.viewed_slot = 3;
    EXPECT_EQ(pipe_console_command("2 0.5 -0.6 3 3"), 0); // nobody there
    race.riders[3] = slot_of_row(row_250f);
    // The command edits the description held in the viewed slot's engine, so that engine has to be
    // set up first.
    setup_engine_sound(&engine_sounds[3], race.riders[3], nullptr);
    EXPECT_EQ(pipe_console_command("2 0.5 -0.6 3 3"), 1);
    EXPECT_EQ(last_console_line(), "Pipe updated");
    EXPECT_EQ(engine_sounds[3].description.tap_words[3], 0x8000 - 154);
    EXPECT_FLOAT_EQ(engine_sounds[3].description.tap_gains[3], -0.6f);
    // Missing numbers take the two-stroke pipe's values over all the taps.
    EXPECT_EQ(pipe_console_command(""), 1);
    EXPECT_EQ(memcmp(engine_sounds[3].description.tap_words, builtin_engine_description(TWO_STROKE_ENGINE)->tap_words,
                     sizeof(int32_t) * 16),
              0);
    // The rider pointer refers to the fixture's slot, which is gone once this test ends.
    race = race_shared{};
}

} // namespace

/*
 * Feeds the generated engine sounds to the game's own loader and synthesiser and checks that each
 * tested bike row gets the right table and makes a sensible sound. The generator's texts and
 * waveforms go into an in-memory file layer, which setup_engine_sound reads through when it fills
 * the description; a second of samples is then taken from the ring. The layer must be in place
 * before the first setup, and one engine_sound serves all the rows in turn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "bike/engine_sound.h"
#include "core/console.h"
#include "tests/bike/sound_fixtures.h"
#include "tools/stock_sounds.h"

namespace {

// The generator's files as the game would find them.
void add_stock_sounds(fake_files* layer)
{
    using namespace stock_sounds;
    layer->files["@default50.braap"] = description_50();
    layer->files["@default125.braap"] = description_125();
    layer->files["@default250.braap"] = description_250();
    layer->files["@default250f.braap"] = description_250f();
    layer->files["@default450f.braap"] = description_450f();
    for (int engine : {four_stroke, two_stroke}) {
        // The names carry a leading @ here because the loader asks for them that way, while the
        // generator's names come without it.
        layer->files["@" + table_name(engine)] = table_file(engine);
        for (int r = 0; r < table_rows; r++)
            for (int c = 0; c < table_columns; c++)
                layer->files["@" + waveform_name(engine, r, c)] = waveform_file(engine, r, c);
    }
}

TEST(StockSounds, EveryClassReadsItsDescriptionAndTable)
{
    fake_files layer;
    add_stock_sounds(&layer);
    std::unique_ptr<engine_sound> sound(new engine_sound());
    const std::pair<int, const char*> classes[] = {
        {0, "@sounds/two_stroke.soundtable"}, {1, "@sounds/four_stroke.soundtable"},
        {8, "@sounds/two_stroke.soundtable"}, {9, "@sounds/four_stroke.soundtable"},
        {76, "@sounds/two_stroke.soundtable"},
    };
    // The newest console line is remembered; a load that reported a problem would push another
    // line into its place.
    const char* before = console_line_back(1);
    for (const auto& [row, table] : classes) {
        rider_slot slot = {};
        slot.bike = row;
        setup_engine_sound(sound.get(), &slot, nullptr);
        const engine_description& d = sound->description;
        ASSERT_STREQ(d.table->name, table) << row;
        EXPECT_EQ(d.table->rows, 3);
        EXPECT_EQ(d.table->columns, 2);
        EXPECT_GT(d.high_torque, d.low_torque);
        float gains = 0;
        // The signed gains are summed, so taps of opposite sign offset each other.
        for (float g : d.tap_gains) gains += g;
        EXPECT_LT(std::fabs(gains), 1.0f) << row; // the comb's feedback dies away
        for (int e = 0; e < 6; e++) {
            EXPECT_EQ(d.table->entries[e].length, 4096);
            EXPECT_EQ(d.table->entries[e].cycles, 4);
        }
        EXPECT_EQ(d.table->entries[1].remap_count, 8);

        // A second of full-throttle sound at 8000 rpm stays inside the
        // output's range and is not silence.
        float peak = 0, energy = 0;
        for (int frame = 0; frame < 100; frame++) {
            // Taken before the call, because the new samples start at the old write position.
            int32_t w = sound->write_position;
            synthesise_engine_sound(sound.get(), 8000, d.high_torque, 441);
            for (int k = 0; k < 441; k++) {
                // The mask wraps the index at the end of the ring, which works only for a ring
                // length that is a power of two.
                float v = sound->ring[(w + k) & (ENGINE_RING_SAMPLES - 1)];
                peak = std::fmax(peak, std::fabs(v));
                energy += v * v;
            }
        }
        EXPECT_LT(peak, 1.0f) << row;
        // 100 blocks of 441 samples make 44100, so this is the mean square; 0.005 is a level of
        // about 0.07.
        EXPECT_GT(energy / 44100, 0.005f) << row;
    }
    EXPECT_STREQ(console_line_back(1), before); // nothing reported
    // Comes after the last read through description.table.
    free_engine_sound_data();
}

} // namespace

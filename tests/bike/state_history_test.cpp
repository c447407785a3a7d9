// The state history's ordered insertion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bike/state_history.h"
#include "core/console.h"

namespace {

// The histories are global, so they are cleared on the way in and again on the way out, and no
// test sees another's entries.
struct history_fixture {
    history_fixture() { clear_state_histories(); }
    ~history_fixture() { clear_state_histories(); }

    static void add(int slot, int32_t tic)
    {
        uint8_t frame[RIDER_FRAME_BYTES];
        // Every byte of the frame is the low byte of its tic, 398 giving 142, so tics() can tell
        // whether a frame still sits beside its own tic.
        memset(frame, (uint8_t)tic, sizeof frame);
        add_state_to_history(slot, frame, tic);
    }
    // The stored tics from the oldest to the newest, each with its frame
    // checked to be its own.
    static std::vector<int32_t> tics(int slot)
    {
        const state_history& h = state_histories[slot];
        std::vector<int32_t> out;
        for (int k = HISTORY_ENTRIES - 1; k >= 0; k--) {
            // newest - k can fall as low as 1 - HISTORY_ENTRIES, so one ring length is added
            // before the remainder to keep the index from going negative.
            const int i = (h.newest - k + HISTORY_ENTRIES) % HISTORY_ENTRIES;
            if (h.tics[i] == -1) continue;
            EXPECT_EQ(h.frames[i][0], (uint8_t)h.tics[i]) << "entry " << i;
            out.push_back(h.tics[i]);
        }
        return out;
    }
};

TEST(StateHistory, FramesGoInTicOrderAndDuplicatesAreIgnored)
{
    history_fixture f;
    for (int32_t tic : {10, 12, 14, 13}) f.add(3, tic);
    EXPECT_EQ(f.tics(3), (std::vector<int32_t>{10, 12, 13, 14}));
    EXPECT_EQ(state_histories[3].tics[state_histories[3].newest], 14);
    EXPECT_EQ(state_histories[3].pending, 4);
    // The second 12 is ignored, but 5 is stored although it is older than all the others, because
    // the ring still has room. pending therefore rises by one, not two.
    f.add(3, 12);
    f.add(3, 5);
    EXPECT_EQ(f.tics(3), (std::vector<int32_t>{5, 10, 12, 13, 14}));
    EXPECT_EQ(state_histories[3].pending, 5);
}

TEST(StateHistory, AFullRingKeepsTheNewestAndDropsWhatIsOlderThanAll)
{
    history_fixture f;
    for (int32_t tic = 0; tic < 200; tic++) f.add(0, 2 * tic);
    std::vector<int32_t> expected;
    // Tics 0 to 398 went in and the last 128 remain, so the oldest left is 2 * 72 = 144.
    for (int32_t tic = 72; tic < 200; tic++) expected.push_back(2 * tic);
    EXPECT_EQ(f.tics(0), expected);
    EXPECT_EQ(state_histories[0].pending, 128);
    // Older than every entry: dropped.
    f.add(0, 100);
    EXPECT_EQ(f.tics(0), expected);
    // Between entries: the oldest makes room.
    f.add(0, 145);
    // 145 falls between 144 and 146, so 144 is dropped and 145 becomes the oldest.
    expected.erase(expected.begin());
    expected.insert(expected.begin(), 145);
    EXPECT_EQ(f.tics(0), expected);
}

TEST(StateHistory, ASlotOutOfRangeIsSaidAndStoresNothing)
{
    history_fixture f;
    for (int slot : {-1, (int)RIDER_SLOTS}) {
        // The message lands in the line at the old write_index.
        const int32_t before = console.write_index;
        f.add(slot, 7);
        ASSERT_NE(console.write_index, before);
        EXPECT_STREQ(console.lines[before], "add_state_to_history: slot out of range");
    }
    for (int s = 0; s < RIDER_SLOTS; s++) EXPECT_TRUE(f.tics(s).empty());
}

} // namespace

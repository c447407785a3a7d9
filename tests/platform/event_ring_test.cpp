/*
 * Checks the fixed-size queue that holds input events between their arrival and the program's
 * polls, then the display_input calls built around it. The ring tests push events with made-up
 * codes and times into a zeroed ring and pop them again, looking at order, overflow and time
 * limits. A full ring refuses new presses but makes room for a release, so that a key doesn't stay
 * down for the program. The last test uses the real clock, because there the stamps come from it.
 */
#include "platform/clock.h"
#include "platform/display_input.h"
#include "platform/event_ring.h"
#include "tests/platform/fake_device.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A ring whose bytes are all zero is a valid empty one, so no other setup is needed.
event_ring empty_ring()
{
    event_ring ring;
    memset(&ring, 0, sizeof ring);
    return ring;
}

// The ring holds 256 events, so the last of the 257 pushes is lost and the earlier ones stay.
// Codes and stamps count up together, which would reveal a lost or swapped entry.
TEST(EventRing, KeepsTheFirst256PressesAndDropsTheRest)
{
    event_ring ring = empty_ring();
    for (uint32_t i = 0; i < 257; i++)
        push_input_event(&ring, 0x1000 + i, 1, 10, (int32_t)i);
    EXPECT_EQ(ring.count, 256);
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t code;
        int32_t pressed, s, us;
        ASSERT_TRUE(pop_input_event(&ring, &code, &pressed, &s, &us));
        EXPECT_EQ(code, 0x1000 + i);
        EXPECT_EQ(pressed, 1);
        EXPECT_EQ(us, (int32_t)i);
    }
    // An empty ring gives false, and the outputs may be null.
    EXPECT_FALSE(pop_input_event(&ring, nullptr, nullptr, nullptr, nullptr));
}

TEST(EventRing, AFullRingStillTakesAReleaseInPlaceOfTheNewestPress)
{
    event_ring ring = empty_ring();
    // Wrap the ring first so the shuffle crosses the end of the arrays.
    for (int i = 0; i < 100; i++)
        push_input_event(&ring, 1, 1, 0, 0);
    // After 100 pushes and 100 pops the ring is empty but its head stands at 100, so the 256
    // events that follow run past the end and wrap round to the start.
    for (int i = 0; i < 100; i++)
        pop_input_event(&ring, nullptr, nullptr, nullptr, nullptr);

    push_input_event(&ring, 0x1020, 1, 1, 0); // the press whose release must get through
    // Adds 254 events, presses for odd i and releases for even i. With the one before and the one
    // after, that makes exactly 256.
    for (int i = 1; i < 255; i++)
        push_input_event(&ring, 0x2000, i % 2, 2, i);
    push_input_event(&ring, 0x1030, 1, 3, 0); // newest press
    ASSERT_EQ(ring.count, 256);

    // The release takes the room of 0x1030, the newest press, and goes to the end of the queue.
    // The press pushed next finds no such room and is refused, so the count stays at 256.
    EXPECT_TRUE(push_input_event(&ring, 0x1020, 0, 4, 0));
    EXPECT_FALSE(push_input_event(&ring, 0x1040, 1, 5, 0));
    ASSERT_EQ(ring.count, 256);

    uint32_t code = 0;
    int32_t pressed = 0, s = 0, us = 0;
    ASSERT_TRUE(pop_input_event(&ring, &code, &pressed, &s, &us));
    EXPECT_EQ(code, 0x1020u);
    EXPECT_EQ(pressed, 1);
    uint32_t last_code = 0;
    int32_t last_pressed = 1, last_s = 0, previous_s = 0;
    bool saw_newest_press = false;
    while (pop_input_event(&ring, &code, &pressed, &s, &us)) {
        // The seconds rise in the order of the pushes, so a stamp that goes back would mean the
        // remaining events were moved out of order.
        EXPECT_GE(s, previous_s) << "order of arrival kept";
        previous_s = s;
        saw_newest_press |= code == 0x1030;
        last_code = code;
        last_pressed = pressed;
        last_s = s;
    }
    EXPECT_FALSE(saw_newest_press);
    EXPECT_EQ(last_code, 0x1020u);
    EXPECT_EQ(last_pressed, 0);
    EXPECT_EQ(last_s, 4);
}

TEST(EventRing, ReleaseComesBackWithTheCodeOfItsPress)
{
    event_ring ring = empty_ring();
    // A large code must come back whole, with its pressed flag kept apart from the code's bits.
    push_input_event(&ring, 0x7fff0003u, 1, 1, 0);
    push_input_event(&ring, 0x7fff0003u, 0, 1, 5);
    uint32_t code;
    int32_t pressed;
    ASSERT_TRUE(pop_input_event(&ring, &code, &pressed, nullptr, nullptr));
    EXPECT_EQ(code, 0x7fff0003u);
    EXPECT_EQ(pressed, 1);
    ASSERT_TRUE(pop_input_event(&ring, &code, &pressed, nullptr, nullptr));
    EXPECT_EQ(code, 0x7fff0003u);
    EXPECT_EQ(pressed, 0);
}

TEST(EventRing, BeforeTakesEventsStampedUpToTheLimitInclusive)
{
    // The event is stamped 10.5 s. Seconds are compared first: a limit of 11 s 0 us takes it
    // although 0 is less than 500000, and 9 s 999999 us refuses it although 999999 is more. A
    // limit equal to the stamp takes it.
    struct {
        int32_t limit_s, limit_us;
        bool taken;
    } cases[] = {
        { 10, 500000, true },  { 10, 499999, false }, { 11, 0, true },
        { 10, 999999, true },  { 9, 999999, false },  { 11, 499999, true },
    };
    for (const auto& c : cases) {
        event_ring ring = empty_ring();
        push_input_event(&ring, 0x1039, 1, 10, 500000);
        uint32_t code = 0;
        int32_t pressed = 0;
        EXPECT_EQ(pop_input_event_before(&ring, &code, &pressed, c.limit_s, c.limit_us), c.taken ? 1 : 0)
            << c.limit_s << " s " << c.limit_us << " us";
        EXPECT_EQ(ring.count, c.taken ? 0 : 1);
        if (c.taken) {
            EXPECT_EQ(code, 0x1039u);
        }
    }
}

TEST(EventRing, ALateHeadBlocksAnEarlierEventBehindIt)
{
    event_ring ring = empty_ring();
    push_input_event(&ring, 0x1001, 1, 12, 0);
    push_input_event(&ring, 0x1002, 1, 11, 0);
    // The limit is 11.5 s and the second event is stamped 11, but just the head, stamped 12, is
    // looked at. Events leave in order of arrival, so the later one isn't taken ahead of it.
    EXPECT_FALSE(pop_input_event_before(&ring, nullptr, nullptr, 11, 500000));
    EXPECT_EQ(ring.count, 2);
    uint32_t code;
    ASSERT_TRUE(pop_input_event_before(&ring, &code, nullptr, 12, 0));
    EXPECT_EQ(code, 0x1001u);
    // Once the head is gone, the same limit lets the earlier-stamped event through.
    ASSERT_TRUE(pop_input_event_before(&ring, &code, nullptr, 12, 0));
    EXPECT_EQ(code, 0x1002u);
}

TEST(DisplayInput, TakesQueuedEventsAndStampsThemNow)
{
    scoped_display_input scoped;
    display_input& input = scoped.input;
    // Stamped by hand, and those values must come back unchanged.
    queue_input_event(&input, 0x2000, 1, 3, 250000);
    queue_input_event_now(&input, 0x2000, 0);
    uint32_t code;
    int32_t pressed, s, us;
    ASSERT_TRUE(take_input_event(&input, &code, &pressed, &s, &us));
    EXPECT_EQ(s, 3);
    EXPECT_EQ(us, 250000);
    int32_t now_s, now_us;
    get_time(&now_s, &now_us);
    // The "now" event is stamped on the get_time clock: taken by a limit of
    // now, refused by a limit far before it.
    EXPECT_FALSE(take_input_event_before(&input, &code, &pressed, now_s - 100, 0));
    // A second of slack puts the limit safely past the stamp, which was made before now_s was
    // read.
    ASSERT_TRUE(take_input_event_before(&input, &code, &pressed, now_s + 1, now_us));
    EXPECT_EQ(code, 0x2000u);
    EXPECT_EQ(pressed, 0);
    EXPECT_FALSE(take_input_event(&input, &code, &pressed, &s, &us));
}

} // namespace

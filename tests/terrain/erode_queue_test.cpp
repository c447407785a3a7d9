/*
 * Checks how queued erosion entries are held back, limited in number per call and turned into
 * changed terrain heights. Entries arrive as encoded records through enqueue_erosion_message, or
 * are written straight into the global erosion_queue where only their number or place matters.
 * erosion_queue_process then takes them from the head, given a viewer position or null, a rate and
 * the current tic. Digging moves ground rather than removing it, so several tests compare the sum
 * of all heights before and after.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/alloc.h"
#include "terrain/erode_queue.h"
#include "terrain/height_queries.h"
#include "terrain/tile_info.h"
#include "tests/terrain/console_capture.h"
#include "tests/terrain/terrain_fixture.h"

namespace {

float flat(int32_t, int32_t)
{
    return 10.0f;
}

// Summed in double, so that rounding over all the points stays well below the tolerances of the
// tests.
double height_sum(const terrain* t)
{
    double sum = 0;
    for (int32_t k = 0; k < t->n * t->n; k++) sum += t->heights[k];
    return sum;
}

// Queues entries one by one, as one-point records would bring them.
void queue_entries(const terrain* t, const std::vector<erode_entry>& entries)
{
    // enqueue_erosion_message is given no terrain, so the extent the records are coded with has to
    // be set here first.
    track_terrain.extent = t->extent;
    for (const erode_entry& e : entries) {
        // A record with one point takes 17 bytes.
        uint8_t record[17];
        encode_erosion_record(&e, 1, erosion_step_range{0, 0, 0, 0}, t->extent, record);
        enqueue_erosion_message(record, 17);
    }
}

// The queue is global: it is emptied before and after each test, so no entries or hold deadline
// pass from one to the next.
class ErodeQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        erosion_queue_reset();
    }
    void TearDown() override { erosion_queue_reset(); }
};

struct budget_case {
    int32_t queued;
    int32_t applied;
};

TEST_F(ErodeQueue, BudgetTable)
{
    test_terrain field(5, 1.0f, flat);
    // One call applies 4 entries, plus one per 512 queued, plus one per 64 beyond 8192, and no
    // more than are queued. For 8832 that is 4 + 17 + 10 = 31; for 8193 the last part is still 0,
    // which gives 20.
    const budget_case cases[] = {{1, 1},      {4, 4},       {10, 4},      {511, 4},     {512, 5},
                                 {1024, 6},   {8192, 20},   {8193, 20},   {8192 + 64, 21 + 0},
                                 {8192 + 640, 10 + 17 + 4}, {131072, 1920 + 256 + 4}};
    for (const budget_case& c : cases) {
        erosion_queue_reset();
        // Entries far from everything, without a push: they only cost time.
        erosion_queue.count = c.queued;
        for (int32_t k = 0; k < c.queued; k++) erosion_queue.entries[k] = erode_entry{20, 20, 0, 0, 1};
        erosion_queue_process(field.t, nullptr, 1.0f, 0);
        EXPECT_EQ(c.queued - erosion_queue.count, c.applied) << c.queued;
    }
}

TEST_F(ErodeQueue, EntriesNearTheViewerWaitAtMost256Tics)
{
    test_terrain field(5, 1.0f, flat);
    // The second entry is far from the viewer but still waits, because the queue is worked from
    // its head.
    queue_entries(field.t, {{30, 30, 0.8f, 0.0f, 3}, {5, 5, 0.8f, 0.0f, 3}});
    const float viewer[3] = {33, 0, 34}; // 5 feet from the head entry
    struct step {
        int32_t tic;
        int32_t left;
        int32_t deadline;
    };
    const step timeline[] = {
        {0, 2, 256},   // held: the deadline is set
        {100, 2, 256}, // held again: the first deadline stays
        {256, 2, 256}, // not yet past it
        {257, 0, erode_hold_none}, // past it: the viewer is ignored and both entries go
    };
    // The calls share one queue, so the order of the steps counts: the deadline is the first held
    // tic plus 256, and only a later tic lets the entries go.
    for (const step& s : timeline) {
        erosion_queue_process(field.t, viewer, 64.0f, s.tic);
        EXPECT_EQ(erosion_queue.count, s.left) << s.tic;
        EXPECT_EQ(erosion_queue.hold_deadline, s.deadline) << s.tic;
    }
    // Entries further than 10 feet go at once.
    queue_entries(field.t, {{30, 30, 0.8f, 0.0f, 3}});
    // 10.5 feet from the entry along z, just over the limit.
    const float far_viewer[3] = {30, 0, 40.5f};
    erosion_queue_process(field.t, far_viewer, 64.0f, 257);
    EXPECT_EQ(erosion_queue.count, 0);
}

TEST_F(ErodeQueue, NothingWaitsWhileMoreThan8192AreQueued)
{
    test_terrain field(5, 1.0f, flat);
    erosion_queue.count = 8193;
    for (int32_t k = 0; k < 8193; k++) erosion_queue.entries[k] = erode_entry{30, 30, 0, 0, 1};
    // The viewer stands right on the entries, which would hold them in a shorter queue.
    const float viewer[3] = {30, 0, 30};
    erosion_queue_process(field.t, viewer, 1.0f, 0);
    // The usual budget for 8193 entries: 4 + 16 + 0.
    EXPECT_EQ(erosion_queue.count, 8193 - 20);
    EXPECT_EQ(erosion_queue.hold_deadline, erode_hold_none);
}

TEST_F(ErodeQueue, DiggingDigsARutAndConservesTheGround)
{
    test_terrain field(6, 1.0f, [](int32_t c, int32_t r) { return 20.0f + 0.05f * c + 0.02f * r; });
    const double before = height_sum(field.t);
    std::vector<erode_entry> path;
    // Forty entries a foot apart along x, with the direction almost wholly along z, across the
    // path.
    for (int k = 0; k < 40; k++) path.push_back({30.0f + k, 60.0f, 0.1f, -0.9f, 12});
    queue_entries(field.t, path);
    while (erosion_queue.count) erosion_queue_process(field.t, nullptr, 100.0f, 0);
    // Inside the field nothing is lost or made.
    EXPECT_NEAR(height_sum(field.t), before, 1e-3 * path.size());
    // Pushed sideways, the material leaves the path: a rut along it.
    int lowered = 0;
    // Leaves out two points at each end, where fewer entries overlap. Of the 36 left, more than 30
    // must lie over a quarter foot below the starting slope.
    for (int k = 2; k < 38; k++) {
        float x = 30.0f + k, z = 60.0f;
        float loaded = 20.0f + 0.05f * x + 0.02f * z;
        if (terrain_height(field.t, x, z) < loaded - 0.25f) lowered++;
    }
    EXPECT_GT(lowered, 30);
}

TEST_F(ErodeQueue, AnUphillTargetMovesNothingButCounts)
{
    // The ground rises 1 foot per foot in x: a push toward +x (direction -x,
    // the target is at source - u d) climbs far more than half the distance.
    test_terrain field(5, 1.0f, [](int32_t c, int32_t) { return (float)c; });
    const double before = height_sum(field.t);
    queue_entries(field.t, {{30, 30, -1.0f, 0.0f, 15}});
    erosion_queue_process(field.t, nullptr, 100.0f, 0);
    EXPECT_EQ(erosion_queue.count, 0);
    // Compared without a tolerance, as a refused move leaves the heights alone; the entry is still
    // used up and counted as a change.
    EXPECT_EQ(height_sum(field.t), before);
    EXPECT_EQ(field.t->height_change_count, 1);
}

TEST_F(ErodeQueue, ZeroDirectionDigsInPlaceWithoutNaN)
{
    test_terrain field(5, 1.0f, flat);
    const double before = height_sum(field.t);
    queue_entries(field.t, {{30, 30, 0.0f, 0.0f, 15}});
    erosion_queue_process(field.t, nullptr, 100.0f, 0);
    // A direction of length zero has no unit vector, and dividing by its length would give NaN.
    // Each height is tested, so a failure stops at the first bad one.
    for (int32_t k = 0; k < field.t->n * field.t->n; k++) ASSERT_TRUE(std::isfinite(field.t->heights[k]));
    EXPECT_NEAR(height_sum(field.t), before, 1e-3);
}

TEST_F(ErodeQueue, StrengthIsLimitedToWhatTheCommandLineAllows)
{
    // Builds a new field for every rate, so the returned heights differ by the rate alone.
    auto dug_at = [](float rate) {
        test_terrain field(5, 1.0f, flat);
        erosion_queue_reset();
        queue_entries(field.t, {{30, 30, 0.9f, 0.0f, 8}});
        erosion_queue_process(field.t, nullptr, rate, 0);
        return field.at(30, 30);
    };
    // Rates above 100 dig like 100 and negative ones like 0, which leaves the ground at 10.
    EXPECT_EQ(dug_at(1.0e9f), dug_at(100.0f));
    EXPECT_EQ(dug_at(-5.0f), 10.0f);
    EXPECT_LT(dug_at(100.0f), dug_at(50.0f));
}

TEST_F(ErodeQueue, DepthLimitsStopTheDigging)
{
    test_terrain field(5, 1.0f, flat);
    terrain* t = field.t;
    const int32_t tiles = 1 << t->level;
    // One byte per tile, all zero: every tile is of kind 0, whose erosion settings are filled in
    // below.
    t->tile_map = (uint8_t*)xmalloc((uint32_t)(tiles * tiles));
    memset(t->tile_map, 0, (size_t)(tiles * tiles));
    t->tile_kind_count = 1;
    erosion_params e = default_erosion_params();
    // Full digging until 1 foot deep, none from 2 feet on.
    e.limit_count = 2;
    e.limit_depth[0] = 1.0f, e.limit_second[0] = 1.0f, e.limit_third[0] = 1.0f;
    e.limit_depth[1] = 2.0f, e.limit_second[1] = 0.0f, e.limit_third[1] = 0.0f;
    t->tiles.erosion[0] = e;

    // Lowers the whole field first, so the ground already lies that far below its starting height
    // of 10, and returns how much further the centre sinks.
    auto dig = [&](float already) {
        for (int32_t k = 0; k < t->n * t->n; k++) t->heights[k] = 10.0f - already;
        queue_entries(t, {{30, 30, 0.0f, 0.0f, 8}});
        erosion_queue_process(t, nullptr, 100.0f, 0);
        return (10.0f - already) - field.at(30, 30);
    };
    // Without a push the material goes back over the outer disc, so the
    // centre keeps what the inner brush took: it scales with the factors.
    float fresh = dig(0.0f), half = dig(1.5f), deep = dig(2.5f);
    EXPECT_GT(fresh, 0.0f);
    // At 1.5 feet the factor is halfway between 1 at 1 foot and 0 at 2 feet, so half as much is
    // dug.
    EXPECT_NEAR(half, fresh / 2, fresh * 0.02f);
    EXPECT_EQ(deep, 0.0f);
}

TEST_F(ErodeQueue, AFullQueueDropsEntriesAndSaysSoOnce)
{
    test_terrain field(5, 1.0f, flat);
    track_terrain.extent = field.t->extent;
    // With 64 points in a record, erode_queue_slots / 64 records fill the queue to its last slot
    // without a message.
    std::vector<erode_entry> points(64, erode_entry{30, 30, 0, 0, 1});
    uint8_t record[erosion_record_longest];
    int32_t length = encode_erosion_record(points.data(), 64, erosion_step_range{0, 0, 0, 0}, field.t->extent, record);
    console_capture capture;
    for (int k = 0; k < erode_queue_slots / 64; k++) enqueue_erosion_message(record, length);
    EXPECT_EQ(erosion_queue.count, erode_queue_slots);
    EXPECT_EQ(capture.text(), "");
    // Both records find the queue full, yet together they print a single line.
    enqueue_erosion_message(record, length);
    enqueue_erosion_message(record, length);
    EXPECT_EQ(erosion_queue.count, erode_queue_slots);
    EXPECT_EQ(capture.lines().size(), 1u);
    EXPECT_NE(capture.text().find("Erode queue full!"), std::string::npos);
}

TEST_F(ErodeQueue, ShortOrForeignRecordsAreIgnored)
{
    // The first byte must be 1 and the length at least the 17 bytes of one point. The same buffer
    // is accepted at the end, so the refusals came from the short length and the 7.
    uint8_t record[17] = {1};
    enqueue_erosion_message(record, 16);
    record[0] = 7;
    enqueue_erosion_message(record, 17);
    EXPECT_EQ(erosion_queue.count, 0);
    record[0] = 1;
    enqueue_erosion_message(record, 17);
    EXPECT_EQ(erosion_queue.count, 1);
}

} // namespace

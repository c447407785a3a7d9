// The line planner: the circle through three points, the link rule, line
// costs by mode, the chain search against brute force, the lap plans and the
// look-ahead scores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "race/line_planner.h"
#include "tests/race/line_fixture.h"

namespace {

line_point at(float x, float z, float speed = 30)
{
    return {x, 3, z, speed, 0};
}

TEST(CircleCentre, ThreePointsOnACircleAndThreeInARow)
{
    const double cx = 3, cz = -2, r = 5;
    const double angles[][3] = {{0.1, 0.9, 2.0}, {-3, -2.5, 1}, {0.3, 0.31, 0.32}};
    for (const auto& a : angles) {
        line_point p[3];
        for (int i = 0; i < 3; i++) p[i] = at((float)(cx + r * std::cos(a[i])), (float)(cz + r * std::sin(a[i])));
        p[0].y = 7;
        double c[3];
        circle_centre_xz(p[0], p[1], p[2], c);
        EXPECT_NEAR(c[0], cx, 1e-2);
        EXPECT_NEAR(c[2], cz, 1e-2);
        EXPECT_EQ(c[1], 7);
    }
    // In a row: far out on the first chord's perpendicular bisector, a
    // million chord lengths away.
    double c[3];
    circle_centre_xz(at(0, 0), at(3, 4), at(6, 8), c);
    EXPECT_NEAR(std::hypot(c[0] - 1.5, c[2] - 2), 5e6, 1);
    EXPECT_NEAR((c[0] - 1.5) * 3 + (c[2] - 2) * 4, 0, 1e-3);
}

// A line of n points on the circle of radius r about the origin, from angle
// a0 in steps of da.
robot_line* arc(int32_t segment, int32_t slot, float r, float a0, float da, int n, float speed = 30)
{
    std::vector<line_point> points;
    for (int i = 0; i < n; i++)
        points.push_back(at(r * std::cos(a0 + da * i), r * std::sin(a0 + da * i), speed));
    return put_line(segment, slot, points);
}

TEST(LineLink, TheNextLineMustContinueTheArcWithinReach)
{
    line_course course;
    const float r = 50;
    const robot_line* line = arc(0, 0, r, 0, 0.1f, 4);
    const float next_angle = 0.45f;
    const struct {
        const char* what;
        float r0, r1; // radii of the next line's first two points
        int n;
        float speed;
        bool links;
    } cases[] = {
        {"on the arc", r, r, 3, 30, true},
        {"2 ft out", r + 2, r + 2, 3, 30, true},
        {"2 ft in, second point 3.5 ft in", r - 2, r - 3.5f, 3, 30, true},
        {"3 ft out", r + 3, r + 3, 3, 30, false},
        {"3 ft in", r - 3, r - 3, 3, 30, false},
        {"second point drifting 3 ft", r, r + 3, 3, 30, false},
        {"one point only", r, r, 1, 30, false},
        {"from 30 ft/s down to 14", r, r, 3, 14, false},
        {"from 30 ft/s down to 16", r, r, 3, 16, true},
        {"airborne at 16 ft/s", r, r, 3, -16, true},
    };
    for (const auto& c : cases) {
        std::vector<line_point> points;
        for (int i = 0; i < c.n; i++) {
            const float rr = i == 0 ? c.r0 : c.r1, a = next_angle + 0.1f * i;
            points.push_back(at(rr * std::cos(a), rr * std::sin(a), c.speed));
        }
        const robot_line* next = put_line(1, 0, points);
        EXPECT_EQ(line_link(line, next), c.links ? 255 : 0) << c.what;
    }
    // A line needs three points to have an arc.
    const robot_line* two = arc(0, 1, r, 0, 0.1f, 2);
    EXPECT_EQ(line_link(two, arc(1, 1, r, 0.3f, 0.1f, 3)), 0);
    EXPECT_EQ(line_link(library_line(0, 2), library_line(1, 1)), 0); // empty slots never link
}

TEST(LineCost, ByPlanningMode)
{
    line_course course;
    const struct {
        line_stats s;
        int32_t cost[5]; // modes 0, 1, 2, 3 and 7
    } cases[] = {
        {{1000, 1000, 10, 0, 0, 1000, 0, 0}, {100, 100, 100, 8000, 8000}},
        {{1000, 1000, 10, 0, 0, 2000, 0, 5}, {413, 443, 840, 9000, 9000}},
        {{1000, 1000, 4, 0, 0, 400, 0, 0}, {1000000, 1000000, 100, 7000, 7000}},
        {{1000, 1000, 1, 0, 0, 50, 0, 6}, {1000000, 1000000, 690, 100000, 100000}},
        {{1000, 1000, 0, 0, 0, 0, 0, 0}, {1000000, 1000000, 1000000, 0, 0}},
        {{1000, 1000, 0, 0, 0, 0, 0, 1}, {1000000, 1000000, 1000000, 7000, 7000}},
    };
    const int32_t modes[] = {0, 1, 2, 3, 7};
    for (const auto& c : cases) {
        const robot_line* l = put_line(0, 0, straight(0, 0), c.s);
        for (int m = 0; m < 5; m++)
            EXPECT_EQ(line_plan_cost(l, modes[m]), c.cost[m]) << "mode " << modes[m] << ", " << c.s.successes
                                                              << " successes, " << c.s.failures << " failures";
    }
}

// Every segment of the course gets four straight lanes 2 ft apart (lanes next
// to each other link, lanes further apart do not), with mode-0 costs from a
// fixed sequence and the given successes.
void lanes_everywhere(int32_t successes = 10)
{
    uint32_t state = 12345;
    for (int32_t s = 0; s < line_segment_count(); s++)
        for (int32_t k = 0; k < 4; k++) {
            state = state * 1103515245u + 12345u;
            const int32_t cost = 100 + (int32_t)((state >> 16) % 900);
            put_line(s, k, straight(20.0f * s, 2.0f * k), {1000, 1000, successes, 0, 0, cost * successes, 0, 0});
        }
}

// The cheapest chain over the segments of running indexes start..start+n-1
// followed by line `follower` of the next, found by trying every chain.
struct brute_chain {
    int32_t cost = plan_no_chain;
    std::vector<int32_t> slots;
    int32_t ties = 0; // other chains of the same cost
};
brute_chain cheapest(int32_t start, int32_t n, int32_t first, int32_t follower, int32_t mode)
{
    brute_chain best;
    std::vector<int32_t> slots(n);
    std::function<void(int32_t, int32_t)> walk = [&](int32_t step, int32_t sum) {
        if (step == n) {
            const robot_line* last = library_line(library_segment(start + n - 1), slots[n - 1]);
            const robot_line* next = library_line(library_segment(start + n), follower);
            if (!line_link(last, next)) return;
            if (sum < best.cost) best = {sum, slots, 0};
            else if (sum == best.cost) best.ties++;
            return;
        }
        for (int32_t k = 0; k < LINE_SLOTS; k++) {
            if (step == 0 && k != first) continue;
            const robot_line* l = library_line(library_segment(start + step), k);
            if (step > 0 && !line_link(library_line(library_segment(start + step - 1), slots[step - 1]), l)) continue;
            if (l->count == 0 && step > 0) continue;
            slots[step] = k;
            walk(step + 1, sum + line_plan_cost(l, mode));
        }
    };
    walk(0, 0);
    return best;
}

TEST(ChainSearch, TheCheapestChainsOfAHandBuiltLibrary)
{
    line_course course;
    lanes_everywhere();
    for (int32_t mode : {0, 3}) {
        plan_costs cost;
        plan_back back[4];
        plan_lines_dp(1, 5, mode, cost, back);
        for (int32_t a = 0; a < 4; a++)
            for (int32_t x = 0; x < 4; x++) {
                brute_chain b = cheapest(1, 5, a, x, mode);
                ASSERT_EQ(cost[a][x], b.cost) << "mode " << mode << " from " << a << " to " << x;
                if (b.cost >= plan_no_chain || b.ties) continue;
                int32_t ids[5];
                plan_backtrack(1, 5, a, x, back, ids);
                for (int32_t t = 0; t < 5; t++)
                    EXPECT_EQ(ids[t], library_line(library_segment(1 + t), b.slots[t])->id) << t;
            }
        // An empty slot follows no chain.
        EXPECT_EQ(cost[0][44], plan_no_chain);
    }
}

TEST(LapPlans, TheBestRepeatingLapAndTheFirstLapIntoIt)
{
    line_course course({0, 1, 2, 3}, {0, 1, 2});
    lanes_everywhere();
    plan_all_laps();
    // Oracle: the cheapest normal lap that returns to its own first line,
    // then the cheapest first lap that leads into that line.
    for (int32_t mode = 0; mode < 3; mode++) {
        brute_chain lap;
        int32_t d = -1;
        for (int32_t a = 0; a < 4; a++) {
            brute_chain b = cheapest(4, 3, a, a, mode);
            if (b.cost < lap.cost) lap = b, d = a;
        }
        ASSERT_GE(d, 0);
        if (lap.ties) continue;
        brute_chain first;
        for (int32_t j = 0; j < 4; j++) {
            brute_chain b = cheapest(0, 4, j, d, mode);
            if (b.cost < first.cost) first = b;
        }
        for (int32_t t = 0; t < 3; t++)
            EXPECT_EQ(lap_plan_line(mode, 4 + t), library_line(4 + t, lap.slots[t])->id) << mode;
        if (first.ties) continue;
        for (int32_t t = 0; t < 4; t++) EXPECT_EQ(lap_plan_line(mode, t), library_line(t, first.slots[t])->id) << mode;
    }
}

TEST(LapPlans, LinesWithFewSuccessesLeaveZeroesAndABrokenCourseLeavesTheRestZero)
{
    line_course course;
    lanes_everywhere(4);
    // Segment 4's lanes with enough successes for mode 0.
    for (int32_t k = 0; k < 4; k++) library_line(4, k)->successes = 5;
    plan_all_laps();
    // The chain still runs through the refused lines; the plans name only
    // lines with more than 4 successes, whatever the mode.
    for (int32_t mode = 0; mode < 3; mode++)
        for (int32_t s = 0; s < 6; s++) EXPECT_EQ(lap_plan_line(mode, s) != 0, s == 4) << mode << " " << s;

    // Segment 1's lanes lie far off: nothing links into or out of them.
    lanes_everywhere(10);
    for (int32_t k = 0; k < 4; k++) put_line(1, k, straight(20, 500.0f + 2 * k), {1000, 1000, 10, 0, 0, 1000, 0, 0});
    plan_all_laps();
    EXPECT_NE(lap_plan_line(2, 0), 0);
    EXPECT_EQ(lap_plan_line(2, 1), 0);
    EXPECT_EQ(lap_plan_line(2, 2), 0);
    float scores[LINE_SLOTS];
    score_lines_ahead(0, 2, scores);
    for (float s : scores) EXPECT_EQ(s, 1.0f);
}

TEST(LookAhead, ScoresAreTheBestEightSegmentChainOverEachLinesOwn)
{
    line_course course;
    lanes_everywhere();
    for (int32_t mode : {0, 3}) {
        float scores[LINE_SLOTS];
        score_lines_ahead(2, mode, scores);
        int32_t best[4];
        for (int32_t a = 0; a < 4; a++) {
            best[a] = plan_no_chain;
            for (int32_t x = 0; x < 4; x++) best[a] = std::min(best[a], cheapest(2, 8, a, x, mode).cost);
        }
        const int32_t e = *std::min_element(best, best + 4);
        for (int32_t a = 0; a < 4; a++) EXPECT_FLOAT_EQ(scores[a], best[a] > 0 ? (float)e / best[a] : 1.0f) << a;
        EXPECT_FLOAT_EQ(*std::max_element(scores, scores + 4), 1.0f);
        // Slots without a line start no chain.
        EXPECT_FLOAT_EQ(scores[10], (float)e / plan_no_chain);
    }
}

TEST(LookAhead, ANormalLapOfOneSegmentLinksItsLinesToThemselves)
{
    line_course course({0, 1, 2}, {0, -1, -1});
    ASSERT_EQ(line_segment_count(), 4);
    lanes_everywhere();
    // The lap's lanes lie across the segment's own start: lap line k starts
    // at lane k, so each lane links to its neighbours in the same segment.
    float scores[LINE_SLOTS];
    score_lines_ahead(3, 0, scores);
    int32_t best[4];
    for (int32_t a = 0; a < 4; a++) {
        best[a] = plan_no_chain;
        for (int32_t x = 0; x < 4; x++) best[a] = std::min(best[a], cheapest(3, 8, a, x, 0).cost);
        EXPECT_LT(best[a], plan_no_chain);
    }
    const int32_t e = *std::min_element(best, best + 4);
    for (int32_t a = 0; a < 4; a++) EXPECT_FLOAT_EQ(scores[a], (float)e / best[a]);
    plan_all_laps();
    EXPECT_NE(lap_plan_line(0, 3), 0);
}

} // namespace

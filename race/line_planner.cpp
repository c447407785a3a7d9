// Linking, costing and chaining the racing lines; the lap plans and the look-ahead scores.
#include "race/line_planner.h"

#include <cmath>
#include <cstring>

#include "core/alloc.h"
#include "platform/log.h"
#include "render/render_options.h"

// Decides which recorded lines can follow one another, prices each line in tics and finds the
// cheapest chains through consecutive segments. Links come from geometry: a circle through a
// line's last three points must carry on into the next line's first two. plan_lines_dp combines
// links and costs one segment at a time, and plan_backtrack turns its back-pointers into line ids
// for the lap plans. score_lines_ahead runs the same search without back-pointers, since it needs
// only the costs. Lap plans hold ids, so they have to be made after pruning has dropped its lines.
void circle_centre_xz(const line_point& p0, const line_point& p1, const line_point& p2, double centre[3])
{
    const double e = ((double)p2.x - p1.x) / 2, f = ((double)p2.z - p1.z) / 2;
    const double d = (double)p1.z - p0.z, across = (double)p0.x - p1.x;
    // (d, across) is perpendicular to the first chord and (e, f) is half the second, so g near 0
    // means the chords are almost parallel. For (1,0), (0,1), (-1,0) in x and z, g is -1, l is
    // -0.5 and the centre comes out at (0,0).
    const double g = e * d + across * f;
    const double mx = ((double)p0.x + p1.x) / 2, mz = ((double)p0.z + p1.z) / 2;
    // The centre lies on the perpendicular bisector of p0 p1 where it meets
    // that of p1 p2; nearly straight points put it far away.
    const double l = std::fabs(g) > 0.000001 ? (((double)p1.x + e) * e + ((double)p1.z + f) * f - (e * mx + f * mz)) / g
                                             : 1000000.0;
    centre[0] = mx + l * d;
    centre[1] = p0.y;
    centre[2] = mz + l * across;
}

namespace {

// The closing arc of a line: the circle through its last three points, the
// band of radii a following line may start in, and its closing speed.
struct closing_arc {
    int ok;
    double cx, cz;
    double inner2, outer2;
    float speed;
};

closing_arc arc_of(const robot_line* line)
{
    closing_arc arc = {};
    // The circle needs three points; a shorter or empty line keeps ok at 0 and links to nothing.
    if (line->count < 3) return arc;
    const line_point* end = line->points + line->count - 3;
    double c[3];
    circle_centre_xz(end[0], end[1], end[2], c);
    const double radius = std::hypot(end[2].x - c[0], end[2].z - c[2]);
    // Cut off at 0 because the square would lose the sign: a radius of 1 would give -1.5 and
    // wrongly shut out starts within 1.5 ft of the centre.
    const double inner = radius - 2.5 > 0 ? radius - 2.5 : 0;
    arc.ok = 1;
    arc.cx = c[0];
    arc.cz = c[2];
    arc.inner2 = inner * inner;
    arc.outer2 = (radius + 2.5) * (radius + 2.5);
    // A negative speed only marks both wheels off the ground, so the size alone is compared.
    arc.speed = std::fabs(end[2].speed);
    return arc;
}

uint8_t continues(const closing_arc& arc, const robot_line* next)
{
    if (!arc.ok || next->count < 2) return 0;
    const line_point& first = next->points[0];
    const line_point& second = next->points[1];
    const double dx = first.x - arc.cx, dz = first.z - arc.cz;
    const double d2 = dx * dx + dz * dz;
    // Comparing squared distances avoids a root for the candidates that fall outside the band.
    if (d2 < arc.inner2 || d2 > arc.outer2) return 0;
    // The second point must keep nearly the same distance from the centre, so a line that starts
    // on the arc but heads away from it is turned down.
    if (std::fabs(std::hypot(second.x - arc.cx, second.z - arc.cz) - std::sqrt(d2)) > 2) return 0;
    // Only a slower start is limited: after an end at 60 ft/s the next line may begin at 45 or
    // faster.
    if (arc.speed > std::fabs(first.speed) + 15) return 0;
    return 255;
}

} // namespace

uint8_t line_link(const robot_line* line, const robot_line* next)
{
    return continues(arc_of(line), next);
}

// With 6 successes, 2 failures and a segment sum of 1200, mode 0 gives 160 + 200 = 360, mode 1
// gives 382 and mode 2 gives 840. The one-segment sum is used because the costs of consecutive
// segments are added up. The early returns also keep the division by s away from zero.
int32_t line_plan_cost(const robot_line* line, int32_t mode)
{
    const int32_t s = line->successes, f = line->failures;
    float w;
    switch (mode) {
    case 0:
        if (s <= 4) return plan_refused;
        w = (float)f;
        break;
    case 1:
        if (s <= 4) return plan_refused;
        w = (float)f * 1.1428572f;
        break;
    case 2:
        if (s <= 0) return plan_refused;
        w = (float)f * 4;
        break;
    default: {
        // Exploring: untried lines first, lines that mostly fail last.
        if (s + f > 5 && f > 4 * s) return 100000;
        // A failure weighs as much as four successes, and the cost grows with the bit length of
        // the total: 1 success and 2 failures make 9, which has 4 bits, so 8000.
        uint32_t tries = (uint32_t)s + 4u * (uint32_t)f;
        if (tries == 0) return 0;
        int32_t bits = 0;
        for (; tries; tries >>= 1) bits++;
        return 1000 * (4 + bits);
    }
    }
    float rate = w / (float)(s + f);
    // The factor of 4 in mode 2 can push the rate past 1; the penalty stops at five seconds.
    rate = rate < 0 ? 0 : rate > 1 ? 1 : rate;
    return (int32_t)(rate * (float)line_patience_tics + (float)line->segment_time_sum / (float)s);
}

namespace {

void link_matrix(const robot_line* from, const robot_line* to, uint8_t link[LINE_SLOTS][LINE_SLOTS])
{
    for (int32_t k = 0; k < LINE_SLOTS; k++) {
        // The arc depends only on the earlier line, so it is worked out once for all 45 followers.
        const closing_arc arc = arc_of(&from[k]);
        for (int32_t x = 0; x < LINE_SLOTS; x++) link[k][x] = continues(arc, &to[x]);
    }
}

} // namespace

// After each step cost[a][x] covers the segments done so far, with x in the segment after them; x
// must link but its own cost is not included. With n of 0 every entry stays at plan_no_chain.
void plan_lines_dp(int32_t start, int32_t n, int32_t mode, plan_costs cost, plan_back* back)
{
    uint8_t link[LINE_SLOTS][LINE_SLOTS];
    for (int32_t a = 0; a < LINE_SLOTS; a++)
        for (int32_t x = 0; x < LINE_SLOTS; x++) cost[a][x] = plan_no_chain;
    for (int32_t step = 0; step < n; step++) {
        const robot_line* from = library_line(library_segment(start + step), 0);
        const robot_line* to = library_line(library_segment(start + step + 1), 0);
        link_matrix(from, to, link);
        int32_t c[LINE_SLOTS];
        for (int32_t k = 0; k < LINE_SLOTS; k++) c[k] = line_plan_cost(&from[k], mode);
        if (step == 0) {
            // One segment has no line in between, so a chain costs just its starting line and
            // needs no back-pointer.
            for (int32_t a = 0; a < LINE_SLOTS; a++)
                for (int32_t x = 0; x < LINE_SLOTS; x++)
                    if (link[a][x]) cost[a][x] = c[a];
            continue;
        }
        // Per following line x, a row over the lines k: 0 where k may
        // precede x, plan_no_chain where it may not, so that the search
        // below is a plain minimum of maxima along rows.
        int32_t barrier[LINE_SLOTS][LINE_SLOTS];
        int32_t followed[LINE_SLOTS] = {};
        for (int32_t k = 0; k < LINE_SLOTS; k++)
            for (int32_t x = 0; x < LINE_SLOTS; x++) {
                barrier[x][k] = link[k][x] ? 0 : plan_no_chain;
                followed[x] |= link[k][x];
            }
        plan_costs next;
        // Step 1 writes block 0, so block step - 1 holds the lines picked in segment start + step.
        uint8_t* chosen = back ? &back[step - 1][0][0] : nullptr;
        for (int32_t a = 0; a < LINE_SLOTS; a++) {
            int32_t reached = plan_no_chain;
            for (int32_t k = 0; k < LINE_SLOTS; k++) reached = cost[a][k] < reached ? cost[a][k] : reached;
            // Skipping unreachable starts also saves the full search for empty slots, which link
            // to nothing.
            if (reached >= plan_no_chain) {
                // No chain from a reaches this segment.
                for (int32_t x = 0; x < LINE_SLOTS; x++) next[a][x] = plan_no_chain;
                if (chosen) memset(chosen + a * LINE_SLOTS, plan_no_line, LINE_SLOTS);
                continue;
            }
            // A kept chain costs less than plan_no_chain (the first step's
            // at most a line's cost) and a line at most plan_no_chain plus
            // five seconds, so the sums stay far inside 32 bits.
            int32_t through[LINE_SLOTS];
            for (int32_t k = 0; k < LINE_SLOTS; k++) through[k] = cost[a][k] + c[k];
            for (int32_t x = 0; x < LINE_SLOTS; x++) {
                const int32_t* from = barrier[x];
                // Starting at plan_no_chain caps the result, so a sum that reaches the limit
                // counts as no chain. With cost 300 so far and a line of 200, a linked k gives 500
                // and an unlinked one stays at the limit.
                int32_t best = plan_no_chain;
                if (followed[x])
                    for (int32_t k = 0; k < LINE_SLOTS; k++) {
                        const int32_t v = through[k] > from[k] ? through[k] : from[k];
                        best = v < best ? v : best;
                    }
                next[a][x] = best;
                if (!chosen) continue;
                // Ties keep the lowest k.
                uint8_t k_best = plan_no_line;
                if (best < plan_no_chain)
                    for (int32_t k = 0; k < LINE_SLOTS; k++)
                        if (from[k] == 0 && through[k] == best) {
                            k_best = (uint8_t)k;
                            break;
                        }
                chosen[a * LINE_SLOTS + x] = k_best;
            }
        }
        // The size is taken from next because cost is a parameter and therefore a pointer.
        memcpy(cost, next, sizeof next);
    }
}

// Walks from the last segment to the first, because each back-pointer is looked up by the line
// that follows it. It needs the same start and n that filled back.
void plan_backtrack(int32_t start, int32_t n, int32_t a, int32_t x, const plan_back* back, int32_t* ids)
{
    if (n <= 0) return;
    auto id_of = [&](int32_t step, int32_t slot) {
        const robot_line* l = library_line(library_segment(start + step), slot);
        // Mode 2 accepts lines with 1 to 4 successes; the chain may run through them, but their
        // entry becomes 0.
        return l->successes > 4 ? l->id : 0;
    };
    int32_t follower = x;
    for (int32_t step = n - 1; step >= 1; step--) {
        const uint8_t k = back[step - 1][a][follower];
        if (k == plan_no_line) {
            // Without a predecessor the earlier steps are unknown and cleared; entries already
            // written for later steps stay.
            for (int32_t t = step; t >= 1; t--) ids[t] = 0;
            break;
        }
        ids[step] = id_of(step, k);
        follower = k;
    }
    ids[0] = id_of(0, a);
}

// The normal lap is solved first because its starting line d is what the first lap has to lead
// into. Ids of the first lap fill the front of the mode's slice and those of the normal lap follow
// from entry F.
void plan_lap_lines(int32_t mode)
{
    if (!line_library_ready() || mode < 0 || mode > 2) return;
    const int32_t first = line_library.first_segments, normal = line_library.normal_segments;
    if (first <= 0 || normal <= 0) return;
    const int32_t segments = first + normal;
    int32_t* plan = line_library.lap_plans + mode * segments;
    const int32_t longest = first > normal ? first : normal;
    plan_back* back = (plan_back*)xmalloc((uint32_t)((uint64_t)longest * sizeof(plan_back)));
    plan_costs cost;

    // The normal lap ends where it began: the cheapest diagonal entry.
    plan_lines_dp(first, normal, mode, cost, back);
    // After N steps the following segment is F again, so cost[i][i] is a lap that links back into
    // its own first line. If no such lap exists, d stays 0.
    int32_t d = 0;
    for (int32_t i = 1; i < LINE_SLOTS; i++)
        if (cost[i][i] < cost[d][d]) d = i;
    const int32_t normal_estimate = cost[d][d];
    plan_backtrack(first, normal, d, d, back, plan + first);

    // The first lap leads into that lap's first line.
    plan_lines_dp(0, first, mode, cost, back);
    int32_t h = 0;
    for (int32_t j = 1; j < LINE_SLOTS; j++)
        if (cost[j][d] < cost[h][d]) h = j;
    const int32_t first_estimate = cost[h][d];
    plan_backtrack(0, first, h, d, back, plan);
    checked_free(back);

    // Tics become seconds at 128 per second; a lap without a chain shows as 781250.
    if (render_options.verbose) {
        log_printf("First lap: %f\n", first_estimate / 128.0);
        log_printf("Normal lap: %f\n", normal_estimate / 128.0);
    }
}

void plan_all_laps()
{
    if (line_segment_count() <= 0) return;
    for (int32_t mode = 0; mode < 3; mode++) plan_lap_lines(mode);
}

int32_t lap_plan_line(int32_t mode, int32_t segment)
{
    const int32_t segments = line_segment_count();
    // Without a library the segment count is 0, so this test also keeps the missing plan array
    // from being read.
    if (mode < 0 || mode > 2 || segment < 0 || segment >= segments) return 0;
    return line_library.lap_plans[mode * segments + segment];
}

// The segment is used as a running index, and library_segment wraps the eight steps into the next
// normal lap.
void score_lines_ahead(int32_t segment, int32_t mode, float scores[LINE_SLOTS])
{
    if (!line_library_ready()) {
        for (int32_t a = 0; a < LINE_SLOTS; a++) scores[a] = 1.0f;
        return;
    }
    plan_costs cost;
    plan_lines_dp(segment, 8, mode, cost, nullptr);
    int32_t best[LINE_SLOTS];
    int32_t everywhere = plan_no_chain;
    for (int32_t a = 0; a < LINE_SLOTS; a++) {
        best[a] = cost[a][0];
        for (int32_t x = 1; x < LINE_SLOTS; x++)
            if (cost[a][x] < best[a]) best[a] = cost[a][x];
        if (a == 0 || best[a] < everywhere) everywhere = best[a];
    }
    // With the best start at 4000, one at 5000 scores 0.8. Untried lines in mode 3 can cost 0,
    // which would divide by zero and scores 1 instead. If no start has a chain, all are equal and
    // score 1.
    for (int32_t a = 0; a < LINE_SLOTS; a++)
        scores[a] = best[a] > 0 ? (float)everywhere / (float)best[a] : 1.0f;
}

// Pruning gives dropped slots the id 0, so plans made before it could name lines that are gone.
void analyze_robot_lines()
{
    prune_line_library();
    plan_all_laps();
}

/*
 * Updates the billboards that stand for the flaggers, once per call of animate_flaggers. The start
 * flagger is placed and posed from the race clock, the finish flagger from the leader's gate
 * count, and the track flaggers from gate_rider_down. That table is cleared and filled from the
 * standings just before the track flaggers read it, so the order of those two steps matters. Every
 * texture change goes through show_texture, which keeps the animations in step with the race tic.
 */
#include "frontend/scene_flaggers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bike/race_shared.h"
#include "bike/rider_accessors.h"
#include "bike/rider_slot.h"
#include "race/billboards.h"
#include "race/flaggers.h"
#include "race/race_state.h"
#include "race/standings.h"
#include "render/texture_animation.h"
#include "terrain/height_queries.h"

uint8_t gate_rider_down[MAX_TIMING_GATES];

namespace {

billboard* valid_billboard(int32_t index)
{
    // Callers skip a null result, so a flagger with an index outside the billboard list is simply
    // not animated.
    return index >= 0 && index < billboard_list.count ? billboard_at(index) : nullptr;
}

void show_texture(billboard* b, texture_id texture)
{
    // Without this return the animation would start again on every frame and never get past its
    // beginning.
    if (b->texture == texture)
        return;
    if (b->texture)
        pause_animated_texture(b->texture);
    if (texture)
        start_animated_texture(texture, race.current_tic);
    b->texture = texture;
}

double seconds_now()
{
    return race.current_tic * race.tic_length;
}

// The gate index of a crossing: wrapped into the normal lap, without the
// untimed mark.
int32_t gate_of_position(int32_t passed)
{
    const int32_t entry = crossing_entry(passed);
    return entry >= UNTIMED_GATE_MARK ? entry - UNTIMED_GATE_MARK : entry;
}

void walk_start_flagger()
{
    billboard* b = valid_billboard(start_flagger.billboard);
    if (!b)
        return;
    const double t = seconds_now();
    // The start of the sequence is rounded down to a whole second, so 12.7 s counts as 12. Pose
    // and walk must use the same value, or the flagger would move out of step with his waving.
    const double s = std::floor(race_status.five_seconds * race.tic_length);
    const double walk = start_flagger_walk(t, s, start_flagger.walk_duration);
    float at[3];
    for (int k = 0; k < 3; k++)
        at[k] = (float)(start_flagger.from[k] + (start_flagger.to[k] - start_flagger.from[k]) * walk);
    // The height between the two end points is taken as height above the ground, so the flagger
    // follows the terrain as he walks.
    if (race.ground)
        at[1] += terrain_height(race.ground, at[0], at[2]);
    b->x = at[0];
    b->y = at[1];
    b->z = at[2];
    show_texture(b, start_flagger.poses[start_flagger_pose(t, s, start_flagger.walk_duration)]);
}

void wave_finish_flagger()
{
    billboard* b = valid_billboard(finish_flagger.billboard);
    const standings_entry* leader = standings_leader();
    if (!b || !leader || standings_count <= 0)
        return;
    show_texture(b, finish_flagger.poses[finish_flagger_pose(leader->gates_passed)]);
}

void mark_downed_riders()
{
    // Cleared on each pass, so a rider who is up again no longer holds a flag out.
    memset(gate_rider_down, 0, sizeof gate_rider_down);
    for (int32_t r = 0; r < standings_count; r++) {
        const int32_t s = standings[r].slot;
        const rider_slot* slot = s >= 0 && s < RIDER_SLOTS ? race.riders[s] : nullptr;
        if (!slot || !rider_is_down(slot))
            continue;
        // Online, riders driven from history raise no flag; offline they do.
        if (race_status.online && race.slot_kinds[s] == SLOT_FROM_HISTORY)
            continue;
        // Gates count from 0, so the number passed is also the index of the next gate.
        const int32_t passed = std::max(slot->gates_passed, 0);
        // Past the first lap of a course without a normal lap there is no
        // next gate.
        if (passed >= track_course.laps.first_length && track_course.laps.normal_length == 0)
            continue;
        const int32_t gate = gate_of_position(passed);
        if (gate >= 0 && gate < MAX_TIMING_GATES)
            gate_rider_down[gate] = 1;
    }
}

void wave_track_flaggers()
{
    for (int32_t i = 0; i < flagger_list.count; i++) {
        const flagger* f = (const flagger*)flagger_list.items + i;
        billboard* b = valid_billboard(f->billboard);
        if (!b)
            continue;
        texture_id texture = f->pose_1;
        // One marked gate is enough for the second pose; entries out of range are ignored.
        for (int32_t gate : f->gates)
            if (gate >= 0 && gate < MAX_TIMING_GATES && gate_rider_down[gate])
                texture = f->pose_2;
        show_texture(b, texture);
    }
}

} // namespace

int32_t start_flagger_pose(double t, double s, double walk)
{
    // With s = 10 and a walk of 5 s, pose 0 lasts until 10.1, pose 1 until 10.4, pose 2 until 11,
    // pose 3 until 16, and pose 4 stays from then on.
    if (t < s + 0.1)
        return 0;
    if (t < s + 0.4)
        return 1;
    if (t < s + 1)
        return 2;
    if (t < s + 1 + walk)
        return 3;
    return 4;
}

double start_flagger_walk(double t, double s, double walk)
{
    // The walk begins one second after s, together with pose 3: with s = 10 and a walk of 5 s, t =
    // 13.5 gives 0.5.
    const double since = t - 1 - s;
    if (walk <= 0)
        return since >= 0 ? 1.0 : 0.0;
    return std::clamp(since / walk, 0.0, 1.0);
}

int32_t finish_flagger_pose(int32_t passed)
{
    const int32_t first = track_course.laps.first_length, normal = track_course.laps.normal_length;
    // One gate is added, so the lap changes when the leader is a gate short of completing it. With
    // a first lap of 5 gates and normal laps of 4, lap becomes 1 at 4 passed and 2 at 8.
    const int32_t lap = normal == 0 || passed + 1 < first ? 0 : (passed + 1 - first) / normal + 1;
    const int32_t ends_lap = lap == 0 ? 0 : first + (lap - 1) * normal - 1;
    int32_t finishing = race_status.finishing_lap;
    // At that last gate before the line, with the race time used up, the finish is at most
    // race_status.laps further on: lap 2 with 2 extra laps gives 4. An earlier finishing lap is
    // kept.
    if (passed == ends_lap && race.current_tic >= race.gate_drop_tic + race_status.race_length)
        finishing = std::min(finishing, lap + race_status.laps);
    if (finishing <= lap)
        return 3;
    if (finishing == lap + 1)
        return 2;
    // Tested last, so the finish and last-lap poses win over half-way.
    if (lap == race_status.half_way_lap)
        return 1;
    return 0;
}

void animate_flaggers()
{
    if (track_course.laps.first_length + track_course.laps.normal_length == 0)
        return;
    walk_start_flagger();
    wave_finish_flagger();
    mark_downed_riders();
    wave_track_flaggers();
}

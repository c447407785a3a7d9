// Cost of one rider's ground contacts for a tic (both tyres over the cells
// under them, the part shapes' spheres) and of one rider-to-rider test, on a
// bumpy field; each runs for every rider every tic.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/rolling_field.h"
#include "bike/bike_info.h"
#include "bike/collision_shape.h"
#include "bike/ground_contacts.h"
#include "bike/object_contacts.h"
#include "bike/race_shared.h"
#include "bike/rider_slot.h"
#include "core/alloc.h"
#include "terrain/terrain_record.h"

namespace {

// Sets up the shared race record with its own world, contact group and ground, so only one
// instance may be alive at a time. Riders built from it must be released before it goes, and their
// bodies go with the world.
struct bench_race {
    terrain ground = {};
    shape_set* masters[2];

    bench_race()
    {
        // ODE has to be initialised before the world and the joint group are created.
        dInitODE2(0);
        race.tic_length = 1.0 / 128;
        race.world = dWorldCreate();
        race.contact_group = dJointGroupCreate(0);
        make_rolling_field(&ground, 5, 4);
        race.ground = &ground;
        // A frame of a dozen spheres and a rider of eight.
        collision_sphere spheres[12];
        for (int i = 0; i < 12; i++) spheres[i] = {{0, -0.5f + 0.1f * i, -1 + 0.2f * i}, 0.4f, 0.5f, 25000, 2500};
        masters[0] = make_shape("frame", spheres, 12);
        // The rider shape takes the first eight of the same spheres, so its spheres coincide with
        // those of the frame: centres run from y = -0.5, z = -1 to y = 0.2, z = 0.4.
        masters[1] = make_shape("rider", spheres, 8);
    }
    ~bench_race()
    {
        checked_free(masters[0]);
        checked_free(masters[1]);
        free_terrain(&ground);
        dJointGroupDestroy(race.contact_group);
        dWorldDestroy(race.world);
    }

    // Fills one slot with bodies at the positions of the first bike table row, all shifted by the
    // same offset so the bike keeps its layout. dx moves the whole rider sideways.
    rider_slot* build(int index, float dx)
    {
        rider_slot* slot = &rider_slots[index];
        const bike_info* row = &bike_table[0];
        // Entry b places body b, so this order has to match the BODY_ indices used for the wheels
        // below.
        const float* positions[RIDER_BODIES] = {row->frame_position,      row->front_wheel.position,
                                                row->rear_wheel.position, row->fork_upper_position,
                                                row->fork_lower_position, row->swingarm_position,
                                                row->rider_position};
        for (int b = 0; b < RIDER_BODIES; b++) {
            slot->bodies[b] = dBodyCreate(race.world);
            dBodySetPosition(slot->bodies[b], positions[b][0] + 60 + dx, positions[b][1] - 0.05f, positions[b][2] + 60);
        }
        wheel_contact* wheels[2] = {&slot->front_contact, &slot->rear_contact};
        const wheel_spec* specs[2] = {&row->front_wheel, &row->rear_wheel};
        for (int w = 0; w < 2; w++) {
            wheels[w]->wheel = slot->bodies[w == 0 ? BODY_FRONT_WHEEL : BODY_REAR_WHEEL];
            // Only the first component is written; the other two keep what the slot held, which is
            // zero after release.
            wheels[w]->axle_point[0] = 1;
            wheels[w]->major_radius = specs[w]->tyre_major_radius;
            wheels[w]->minor_radius = specs[w]->tyre_minor_radius;
        }
        // Each slot gets its own copies, freed by release, while the masters stay with the setup.
        slot->frame_shape = copy_shape(masters[0]);
        slot->rider_shape = copy_shape(masters[1]);
        return slot;
    }

    // Frees the shape copies and clears the slot, so a later build starts from zeros. The bodies
    // are not destroyed here; dWorldDestroy takes them.
    static void release(rider_slot* slot)
    {
        checked_free(slot->frame_shape);
        checked_free(slot->rider_shape);
        memset(slot, 0, sizeof *slot);
    }
};

void BM_RiderGroundContacts(benchmark::State& state)
{
    bench_race setup;
    rider_slot* slot = setup.build(0, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(rider_ground_contacts(slot));
        // Empties the group each pass, or contact joints would pile up from one pass to the next.
        // The world is never stepped, so the bodies stay put and every pass tests the same pose.
        dJointGroupEmpty(race.contact_group);
    }
    bench_race::release(slot);
}
BENCHMARK(BM_RiderGroundContacts);

void BM_RiderVsRider(benchmark::State& state)
{
    bench_race setup;
    rider_slot* a = setup.build(0, 0);
    // Argument 0 puts the second rider 20 ft along x from the first, argument 1 only 1 ft.
    rider_slot* b = setup.build(1, state.range(0) ? 1.0f : 20.0f);
    for (auto _ : state) {
        // Every pass gets a tic number of its own, as successive tests of the same pair have in a
        // race.
        race.current_tic++;
        benchmark::DoNotOptimize(rider_vs_rider(a, b, 0));
        dJointGroupEmpty(race.contact_group);
    }
    bench_race::release(a);
    bench_race::release(b);
}
BENCHMARK(BM_RiderVsRider)->Arg(0)->Arg(1); // apart, side by side

} // namespace

BENCHMARK_MAIN();

// The race tic on the stock track against the physics floor, and the digest
// of a fixed race.
//
// Each race is started the way the program starts one (a whole track reset
// with a grid of robots), with the reset's seed fixed, so every run of the
// same build races the same race.
//
// BM_race_tic/N runs N robots (1, 20, 40, 160) standing at the gate, riders
// upright; one race tic per iteration. BM_physics_floor/N copies the same
// riders into a bare world, each rider an island of its seven bodies and six
// joints and the tyre contacts of that tic, and times only what a bare
// program would do: make the contacts, take the same world step and empty
// the contact group. Both report microseconds per rider per tic; their
// ratio is the figure to watch (run them in one process, side by side).
// Both are timed in this thread's CPU time, which a machine shared with
// other work disturbs far less than the wall clock.
//
// BM_race_digest races 20 robots for 4,096 tics and prints a digest of every
// body's position, orientation and velocities, bit for bit. Two builds of
// the same build type simulate the same race exactly when their digests
// match.
#include <benchmark/benchmark.h>

#include <ode/ode.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/stock_race.h"
#include "bike/ground_contacts.h"
#include "bike/race_shared.h"
#include "bike/rider_slot.h"
#include "bike/wheel_contact.h"
#include "core/file_index.h"
#include "core/search_roots.h"
#include "race/race_tic.h"
#include "race/race_grid.h"
#include "race/track_list.h"
#include "race/track_load.h"
#include "terrain/terrain_inputs.h"

namespace {

// The stock track with `riders` robots on the grid, loaded afresh.
bool start_race(int riders)
{
    static stock_race::home_folder home("race-floor");
    if (!stock_race::load("Velmoor race floor benchmark", riders, 0, 0)) return false;
    const int count = stock_race::riders_loaded();
    if (count != riders) fprintf(stderr, "%d of %d riders on \"%s\"\n", count, riders, track_folder);
    return count == riders;
}

// A rider copied into a bare world: its bodies and joints, with the state
// to put back before every step.
struct island {
    dBodyID bodies[RIDER_BODIES];
    dReal state[RIDER_BODIES][13];
    struct tyre {
        int body;
        dContact contact;
    } tyres[2];
    int tyre_count = 0;
};

struct bare_world {
    dWorldID world = nullptr;
    dJointGroupID contacts = nullptr;
    std::vector<island> islands;

    ~bare_world()
    {
        if (contacts) dJointGroupDestroy(contacts);
        if (world) dWorldDestroy(world);
    }
};

void save_state(dBodyID body, dReal out[13])
{
    memcpy(out, dBodyGetPosition(body), 3 * sizeof(dReal));
    memcpy(out + 3, dBodyGetQuaternion(body), 4 * sizeof(dReal));
    memcpy(out + 7, dBodyGetLinearVel(body), 3 * sizeof(dReal));
    memcpy(out + 10, dBodyGetAngularVel(body), 3 * sizeof(dReal));
}

void load_state(dBodyID body, const dReal in[13])
{
    dBodySetPosition(body, in[0], in[1], in[2]);
    dBodySetQuaternion(body, in + 3);
    dBodySetLinearVel(body, in[7], in[8], in[9]);
    dBodySetAngularVel(body, in[10], in[11], in[12]);
    dBodySetForce(body, 0, 0, 0);
    dBodySetTorque(body, 0, 0, 0);
}

const int limit_parameters[] = {dParamLoStop, dParamHiStop, dParamVel,  dParamFMax,    dParamFudgeFactor,
                                dParamBounce, dParamCFM,    dParamStopERP, dParamStopCFM};

int body_index(const rider_slot* slot, dBodyID body)
{
    for (int b = 0; b < RIDER_BODIES; b++)
        if (slot->bodies[b] == body) return b;
    return -1;
}

// The joint copied between the island's bodies; the bodies stand where the
// race's stand, so anchors and axes are given in world terms.
void copy_joint(dWorldID world, const rider_slot* slot, const island& copy, dJointID joint)
{
    int first = body_index(slot, dJointGetBody(joint, 0)), second = body_index(slot, dJointGetBody(joint, 1));
    dBodyID a = first >= 0 ? copy.bodies[first] : nullptr, b = second >= 0 ? copy.bodies[second] : nullptr;
    dVector3 p, q;
    switch (dJointGetType(joint)) {
    case dJointTypeHinge: {
        dJointID j = dJointCreateHinge(world, nullptr);
        dJointAttach(j, a, b);
        dJointGetHingeAnchor(joint, p);
        dJointGetHingeAxis(joint, q);
        dJointSetHingeAnchor(j, p[0], p[1], p[2]);
        dJointSetHingeAxis(j, q[0], q[1], q[2]);
        for (int k : limit_parameters) dJointSetHingeParam(j, k, dJointGetHingeParam(joint, k));
        break;
    }
    case dJointTypeSlider: {
        dJointID j = dJointCreateSlider(world, nullptr);
        dJointAttach(j, a, b);
        dJointGetSliderAxis(joint, q);
        dJointSetSliderAxis(j, q[0], q[1], q[2]);
        for (int k : limit_parameters) dJointSetSliderParam(j, k, dJointGetSliderParam(joint, k));
        break;
    }
    case dJointTypeHinge2: {
        dJointID j = dJointCreateHinge2(world, nullptr);
        dJointAttach(j, a, b);
        dJointGetHinge2Anchor(joint, p);
        dJointSetHinge2Anchor(j, p[0], p[1], p[2]);
        dVector3 axis1, axis2;
        dJointGetHinge2Axis1(joint, axis1);
        dJointGetHinge2Axis2(joint, axis2);
        dJointSetHinge2Axes(j, axis1, axis2);
        for (int group = 0; group < 2; group++)
            for (int k : limit_parameters)
                dJointSetHinge2Param(j, k + group * dParamGroup, dJointGetHinge2Param(joint, k + group * dParamGroup));
        dJointSetHinge2Param(j, dParamSuspensionERP, dJointGetHinge2Param(joint, dParamSuspensionERP));
        dJointSetHinge2Param(j, dParamSuspensionCFM, dJointGetHinge2Param(joint, dParamSuspensionCFM));
        break;
    }
    default:
        break;
    }
}

// The tyre's contact of this tic as the race makes it: the same point,
// normal, depth and surface.
bool tyre_contact(const rider_slot* slot, const wheel_contact* wheel, dContact* out)
{
    if (!(wheel->depth > 0)) return false;
    tyre_surface surface;
    tyre_contact_surface(race.ground, wheel, arcade_grip_factor(slot), &surface);
    memset(out, 0, sizeof *out);
    out->surface.mode = surface.mode;
    out->surface.mu = surface.mu;
    const double h = race.tic_length;
    out->surface.soft_erp = (float)(h * surface.kp / (h * surface.kp + surface.kd));
    out->surface.soft_cfm = (float)(1 / (h * surface.kp + surface.kd));
    for (int i = 0; i < 3; i++) {
        out->geom.pos[i] = wheel->point[i];
        out->geom.normal[i] = wheel->normal[i];
        out->fdir1[i] = surface.fdir[i];
    }
    out->geom.depth = wheel->depth;
    return true;
}

void build_floor(bare_world* bare)
{
    bare->world = dWorldCreate();
    dVector3 g;
    dWorldGetGravity(race.world, g);
    dWorldSetGravity(bare->world, g[0], g[1], g[2]);
    dWorldSetERP(bare->world, dWorldGetERP(race.world));
    dWorldSetCFM(bare->world, dWorldGetCFM(race.world));
    bare->contacts = dJointGroupCreate(0);
    for (int s = 0; s < RIDER_SLOTS; s++) {
        const rider_slot* slot = race.riders[s];
        if (!slot) continue;
        island copy;
        for (int b = 0; b < RIDER_BODIES; b++) {
            dBodyID from = slot->bodies[b];
            dBodyID to = copy.bodies[b] = dBodyCreate(bare->world);
            dMass mass;
            dBodyGetMass(from, &mass);
            dBodySetMass(to, &mass);
            save_state(from, copy.state[b]);
            load_state(to, copy.state[b]);
            dBodySetFiniteRotationMode(to, dBodyGetFiniteRotationMode(from));
            dVector3 axis;
            dBodyGetFiniteRotationAxis(from, axis);
            dBodySetFiniteRotationAxis(to, axis[0], axis[1], axis[2]);
            dBodySetGravityMode(to, dBodyGetGravityMode(from));
        }
        for (int j = 0; j < RIDER_JOINTS; j++) copy_joint(bare->world, slot, copy, slot->joints[j]);
        const wheel_contact* wheels[2] = {&slot->front_contact, &slot->rear_contact};
        for (const wheel_contact* wheel : wheels) {
            island::tyre& tyre = copy.tyres[copy.tyre_count];
            tyre.body = body_index(slot, wheel->wheel);
            if (tyre.body >= 0 && tyre_contact(slot, wheel, &tyre.contact)) copy.tyre_count++;
        }
        bare->islands.push_back(copy);
    }
}

double thread_seconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + 1e-9 * (double)now.tv_nsec;
}

// Seconds of one bare step of every island, from the saved state.
double floor_step(bare_world* bare)
{
    for (island& copy : bare->islands)
        for (int b = 0; b < RIDER_BODIES; b++) load_state(copy.bodies[b], copy.state[b]);
    const double start = thread_seconds();
    for (island& copy : bare->islands)
        for (int t = 0; t < copy.tyre_count; t++) {
            dJointID joint = dJointCreateContact(bare->world, bare->contacts, &copy.tyres[t].contact);
            dJointAttach(joint, copy.bodies[copy.tyres[t].body], nullptr);
        }
    dWorldStep(bare->world, race.tic_length);
    dJointGroupEmpty(bare->contacts);
    return thread_seconds() - start;
}

// How long the riders stand before the measured tics: settled on their
// tyres, still behind the gate.
const int settle_tics = 256;

void BM_race_tic(benchmark::State& state)
{
    const int riders = (int)state.range(0);
    if (!start_race(riders)) {
        state.SkipWithError("the stock race did not start with every rider");
        return;
    }
    for (int t = 0; t < settle_tics; t++) simulate_tic();
    double seconds = 0;
    for (auto _ : state) {
        const double start = thread_seconds();
        simulate_tic();
        const double spent = thread_seconds() - start;
        state.SetIterationTime(spent);
        seconds += spent;
    }
    state.counters["riders"] = stock_race::riders_loaded();
    state.counters["us_per_rider_tic"] = seconds * 1e6 / ((double)state.iterations() * riders);
}

void BM_physics_floor(benchmark::State& state)
{
    const int riders = (int)state.range(0);
    if (!start_race(riders)) {
        state.SkipWithError("the stock race did not start with every rider");
        return;
    }
    for (int t = 0; t < settle_tics; t++) simulate_tic();
    bare_world bare;
    build_floor(&bare);
    int tyres = 0;
    for (const island& copy : bare.islands) tyres += copy.tyre_count;
    double seconds = 0;
    for (auto _ : state) {
        const double spent = floor_step(&bare);
        state.SetIterationTime(spent);
        seconds += spent;
    }
    state.counters["riders"] = (double)bare.islands.size();
    state.counters["tyre_contacts"] = tyres;
    state.counters["us_per_rider_tic"] = seconds * 1e6 / ((double)state.iterations() * riders);
}
// Each count's race tic and its floor one after the other, so that both
// see the same load on the machine.
const int measured_tics = 256;
int register_side_by_side()
{
    for (int riders : {1, 20, 40, 160}) {
        benchmark::RegisterBenchmark("BM_race_tic", BM_race_tic)
            ->Arg(riders)
            ->Iterations(measured_tics)
            ->Unit(benchmark::kMicrosecond)
            ->UseManualTime();
        benchmark::RegisterBenchmark("BM_physics_floor", BM_physics_floor)
            ->Arg(riders)
            ->Iterations(measured_tics)
            ->Unit(benchmark::kMicrosecond)
            ->UseManualTime();
    }
    return 0;
}
[[maybe_unused]] const int registered = register_side_by_side();

// FNV-1a over the bytes of every body's state, slot by slot.
uint64_t body_state_digest()
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t size) {
        const unsigned char* p = (const unsigned char*)data;
        for (size_t i = 0; i < size; i++) h = (h ^ p[i]) * 1099511628211ull;
    };
    for (int s = 0; s < RIDER_SLOTS; s++) {
        const rider_slot* slot = race.riders[s];
        if (!slot) continue;
        mix(&s, sizeof s);
        for (int b = 0; b < RIDER_BODIES; b++) {
            dReal state[13];
            save_state(slot->bodies[b], state);
            mix(state, sizeof state);
        }
    }
    return h;
}

void BM_race_digest(benchmark::State& state)
{
    const int riders = 20, tics = 4096;
    uint64_t digest = 0;
    for (auto _ : state) {
        if (!start_race(riders)) {
            state.SkipWithError("the stock race did not start with every rider");
            return;
        }
        for (int t = 0; t < tics; t++) simulate_tic();
        digest = body_state_digest();
    }
    char text[64];
    snprintf(text, sizeof text, "digest %016" PRIx64, digest);
    state.SetLabel(text);
    printf("race digest after %d tics with %d riders: %016" PRIx64 "\n", tics, riders, digest);
}
BENCHMARK(BM_race_digest)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

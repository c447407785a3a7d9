/*
 * Once per tic, while switched on, writes the viewed rider's fork and shock readouts into one
 * entry across six rings, with the index saying where and when to start afresh.
 */
#include "race/suspension_telemetry.h"

#include <cstring>
#include <initializer_list>

#include "bike/suspension.h"
#include "race/race_state.h"

suspension_telemetry_record suspension_telemetry = {0, {}, TELEMETRY_TICS};

static void write_entry(const rider_slot* slot, int32_t entry)
{
    float (*rings)[TELEMETRY_TICS] = suspension_telemetry.rings;
    fork_readout(slot, &rings[0][entry], &rings[1][entry], &rings[2][entry]);
    shock_readout(slot, &rings[3][entry], &rings[4][entry], &rings[5][entry]);
}

void suspension_telemetry_tic()
{
    suspension_telemetry_record& t = suspension_telemetry;
    if (!t.enabled) return;
    const rider_slot* slot = viewed_rider();
    if (t.index == TELEMETRY_TICS) {
        // The travel rings are overwritten from entry 0 on; the others start clear.
        for (int ring : {1, 2, 4, 5}) memset(t.rings[ring], 0, sizeof t.rings[ring]);
        t.index = 0;
        if (slot) {
            write_entry(slot, 0);
            t.index = 1;
        }
        return;
    }
    if (!slot) return;
    write_entry(slot, t.index);
    // From 1023 the index returns to 0 rather than going on to 1024, which would clear the speed
    // and share rings at each wrap.
    t.index = t.index == TELEMETRY_TICS - 1 ? 0 : t.index + 1;
}

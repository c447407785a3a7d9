// The suspension graphs' rings: per tic, the viewed rider's fork and shock
// readouts (travel, compression speed, low-speed damping share each), 1024
// tics of history. Off until the console switches it on.
#pragma once
#include <cstdint>

enum { TELEMETRY_TICS = 1024, TELEMETRY_RINGS = 6 };

struct suspension_telemetry_record {
    int32_t enabled;
    float rings[TELEMETRY_RINGS][TELEMETRY_TICS]; // fork travel, speed, share; shock travel, speed, share
    int32_t index; // next entry; TELEMETRY_TICS makes the next filling tic start afresh
};

extern suspension_telemetry_record suspension_telemetry;

// The race tic's last step.
void suspension_telemetry_tic();

// What the rider code takes from the layers above it: the race's particle
// pool that roost goes into, the front end's position log, and the track's
// environment texture for the reflection pass. They live here so that the
// bike code reaches them without depending on those layers; an unset hook is
// skipped.
#pragma once
#include <cstdint>

#include "render/gl_init.h"

struct roost_type;

struct rider_service_hooks {
    // Takes a particle from the pool; 0 when the pool is empty.
    int (*spawn_roost_particle)(const float position[3], const float velocity[3], const roost_type* type);
    // Distance from the point to the newest position-log entry (1000000 when
    // the log is empty).
    float (*distance_to_last_log_point)(float x, float y, float z);
    // Appends an entry with its text (at most 1023 characters).
    void (*append_log_point)(float x, float y, float z, const char* text);
};
extern rider_service_hooks rider_services;

// The position log's switch (bit 0) and spacing in feet, set by the "log"
// console command.
struct position_log_settings {
    int32_t flags;
    float spacing;
};
extern position_log_settings position_log;

// The track lighting's sky environment image, bound for the reflection pass
// of the riders; 0 for none.
extern texture_id rider_environment_texture;

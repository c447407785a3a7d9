/*
 * Passes the reset's questions and requests up to the layers above through function pointers that
 * are tested at every call.
 */
#include "race/track_cameras.h"
#include "race/track_load_steps.h"

server_race_hook_table server_race_hooks;

const int32_t* server_grid()
{
    return server_race_hooks.grid ? server_race_hooks.grid() : nullptr;
}

const char* server_track_folder()
{
    return server_race_hooks.track_folder ? server_race_hooks.track_folder() : nullptr;
}

int server_rider_identity(int32_t slot, grid_rider* rider)
{
    // Without a hook the rider record stays as the caller filled it, and 0 says so.
    return server_race_hooks.rider_identity ? server_race_hooks.rider_identity(slot, rider) : 0;
}

void (*rider_setup_applier)(rider_slot* viewed);

void apply_setup_after_reset(rider_slot* viewed)
{
    if (rider_setup_applier)
        rider_setup_applier(viewed);
}

void place_free_camera_over(const float* position)
{
    if (free_camera_placer) free_camera_placer(position);
}

#include "race/track_cameras.h"
#include "race/track_load_steps.h"

const int32_t* server_grid()
{
    // The network client's grid once connected.
    return nullptr;
}

const char* server_track_folder()
{
    // The server's track folder once connected.
    return nullptr;
}

int server_rider_identity(int32_t, grid_rider*)
{
    // The slot's rider description from the server.
    return 0;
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

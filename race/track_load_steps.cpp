#include "race/track_cameras.h"
#include "race/track_load_steps.h"

void close_demo_playback()
{
    // Closes the demo being played.
}

void finish_demo_recording()
{
    // Finishes the demo being recorded.
}

void forget_demo_playback()
{
    // Forgets the playback stream and the demo riders.
}

const char* open_chosen_demo()
{
    // Opens the chosen demo and answers its track folder.
    return nullptr;
}

void start_demo_recording()
{
    // Starts recording to the default demo file.
}

int32_t demo_rider_count()
{
    // The demo being played's rider count.
    return 0;
}

int demo_rider_identity(int32_t, grid_rider*)
{
    // The demo rider's bike, number, name and textures.
    return 0;
}

void map_demo_rider(int32_t, int32_t)
{
    // Records the slot that replays the demo rider.
}

void reset_slot_histories()
{
    // Clears every slot's replication state.
}

void clear_state_histories()
{
    // Empties every slot's history ring.
}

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

void restart_time_trial_at_load()
{
    // Puts the time-trial bike on the course.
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

#include "race/track_cameras.h"
#include "race/track_load_steps.h"

void shuffle_robot_roster()
{
    // Shuffles the 80 robot riders' order.
}

void write_robot_lines(int32_t)
{
    // Writes the learned racing lines back to the skill's line file.
}

void empty_line_library()
{
    // Empties every line slot.
}

void free_line_library()
{
    // Frees the line library and the lap plans.
}

void reset_line_pick_tics()
{
    // Sets every line slot's last-picked tic to -1000000.
}

void set_up_race_grid(const int32_t*, int32_t)
{
    // Places the grid's riders and builds their bikes and engine sounds.
}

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

void script_unload()
{
    // Destroys the track script's engine heap.
}

void script_load(const char*)
{
    // Loads and starts the track script.
}

int editor_enabled()
{
    // Nonzero once the editor can be switched on.
    return 0;
}

void editor_init()
{
    // Starts the editor on the loaded terrain.
}

void editor_free()
{
    // Frees the editor's state.
}

void restart_time_trial_at_load()
{
    // Puts the time-trial bike on the course.
}

void apply_setup_after_reset(rider_slot*)
{
    // Applies or refuses the rider setup and resets the change table.
}

void place_free_camera_over(const float* position)
{
    if (free_camera_placer) free_camera_placer(position);
}

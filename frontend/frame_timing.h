// The arithmetic of the frame loop: the view state, the frame's time step
// with its pacing, the frame-time histogram, following the race server's
// clock, the tic schedule, the engine-sound factor, the terrain upload
// budget and the warp restart. Plain functions over their inputs; the loop
// supplies the clock and the sleeping.
#pragma once
#include <cstdint>

const double tic_seconds = 1.0 / 128.0;
const double longest_time_step = 0.125;   // at most 16 tics per frame
const int32_t warp_tics_per_frame = 100;

enum view_state {
    view_first_person = 0,
    view_editor = 2,
    view_third_person = 3,
    view_trackside = 4,
    view_title = 5,
};

// The view state for this frame and whether the viewed rider is simulated
// here (`local`).
int32_t choose_view_state(int32_t state, int track_loaded, int32_t viewed_slot_kind, int has_viewed_rider,
                          int spy, int* local);

// The histogram bucket of a frame that took `elapsed` seconds: 0 under one
// tic, then one per doubling, 7 at 64 tics and more.
int32_t frame_time_bucket(double elapsed);

// The clock and the sleeping the time step uses.
struct frame_clock_source {
    double (*now)();
    void (*sleep)(double seconds);
};

// The frame's time step from the end of the last frame (`frame_start`):
// sleeps until at least one tic has passed (or 1/lock_fps with lock-fps),
// counts the first reading in `histogram` (8 counters) and returns dt with
// the clock reading in `now_out`.
double frame_time_step(double frame_start, int connected, float lock_fps, int warp, uint32_t* histogram,
                       const frame_clock_source& clock, double* now_out);

// The factor of the time step that follows the race server's clock.
double server_clock_scale(int32_t server_tic, int32_t current_tic, int32_t gate_drop_tic);

// The tic schedule: the target time grows by each dt, tics run while the
// simulated time is below it.
struct tic_schedule {
    double target;
    double simulated;
};
// Advances the simulated time by a tic when one is due; 1 then, with the
// tic's moment on the clock in `moment` (base = now - target at the frame).
int next_tic(tic_schedule* s, double base, double* moment);

// The engine volume factor of a frame.
float engine_volume_factor(int paused, int in_editor, int menu_open, int local);

// Height blocks the terrain may upload per frame: all in the editor, else
// 2 to the power of the Terrain Sync Rate.
int32_t terrain_upload_budget(int in_editor, double resync_rate);

// Laps done by a rider who passed `gates` gates.
int32_t laps_done(int32_t gates, int32_t first_lap_length, int32_t normal_lap_length);

// Whether a warp run starts the next race: a lap race when the leader has
// done its laps; a timed race (0 laps) only once it has finished, so it does
// not restart every frame.
int warp_restart_due(int32_t leader_gates, int32_t race_laps, int race_finished, int32_t first_lap_length,
                     int32_t normal_lap_length);

// The third-person camera: position and row-major orientation looking at
// the anchor from behind the bike (local) or from the orbit (replay).
struct third_person_inputs {
    float anchor[3];         // the chase centre in world coordinates
    float forward[3];        // the bike's -Z axis in world coordinates
    float velocity[3];       // the bike's linear velocity, ft/s
    int local;
    int rigid;               // the Rigid 3rd person camera choice is Yes
    float distance, height;  // the 3rd Person Distance and Height settings
    float orbit_angle, orbit_distance, orbit_height;
};
// Writes the camera's position and orientation; the ground height under the
// camera comes from `ground_height_at` (x, z).
void third_person_camera(const third_person_inputs& in, float (*ground_height_at)(float x, float z),
                         float position[3], float orientation[9]);

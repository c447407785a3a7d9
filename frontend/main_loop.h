// The frame loop: one pass draws a frame for the view state, plays the
// engine sound, measures the time that passed and runs the fixed tics of
// 1/128 s that it covers, each with the input events stamped up to its own
// moment. It ends when a quit is asked for or the buffer swap fails.
#pragma once
#include <csignal>
#include <cstdint>
#include <cstdio>

// What start-up hands the loop.
struct loop_options {
    float lock_fps;           // 0 = off
    int32_t warp;
    int32_t record_video;
    int32_t hud_shown;
    int32_t pause_shown;
    int32_t glfinish;
    float chase_centre[3];
    FILE* audio_file;         // --record-audio, or NULL
    int32_t audio_bytes_per_tic;
    int32_t editor_enabled;
    int32_t connect_target;   // 1 when a race server was named
};
extern loop_options loop;

extern int32_t view_state;
// The viewed rider is simulated here.
extern int32_t local_flag;
extern int32_t quit_requested;
extern int32_t paused;
// The open menu screen, -1 for none.
extern int32_t menu_screen;
extern int32_t key_swallow;
// The program clock: the sum of every frame's time step.
extern double running_time;
// Called at the start of every tic, before the tic takes its input events,
// with the tic's moment (the clock of get_time, seconds): a test drives the
// program through it tic by tic, queueing input stamped no later than the
// moment so that this very tic takes it. NULL in the program.
extern void (*loop_tic_hook)(double moment);

const int32_t frame_time_log_capacity = 1048576;
extern uint32_t frame_time_histogram[8];
extern float* frame_time_log;
extern int32_t frame_time_log_count;
extern double min_frame_time, max_frame_time;

extern double stutter_threshold;
// With a threshold set, says on the console when more than it passed since
// the previous probe.
void report_stutter(const char* probe);

// The frame split for the benchmarks: while `on`, every stutter probe first
// finishes the GL work issued so far, then adds the time since the previous
// probe to the probe's own total, so each part of the frame is charged with
// its drawing as well as its CPU work.
struct frame_split_record {
    int32_t on;
    int32_t count;
    const char* probes[32];
    double seconds[32];
    double last;
};
extern frame_split_record frame_split;

// Set from a signal handler: the terminal or the session asked the program to
// end; the next tic takes it as a close request, so shutdown still runs.
extern volatile sig_atomic_t termination_requested;
// Turns SIGINT and SIGTERM into termination_requested.
void catch_termination_signals();

// The cursor axes opened at start-up ("cursor-x", "cursor-y"), or NULL.
struct axis_handle;
extern axis_handle* cursor_axes[2];

// Puts the loop's options, the view, menu and pause state, the program clock
// and the frame statistics back to how a new process starts (the tic hook
// and the frame split stay: a test or benchmark sets them before the run).
void reset_main_loop();

// Runs until quit_requested is set at the top of a frame or end_frame fails.
void run_frame_loop();

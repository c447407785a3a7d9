// The loading screen shown while the game starts, loads tracks and shuts
// down: each message draws a whole frame of its own (the title screen with
// the message) and goes to the log, never to standard output; long walks
// call busy_tick, which draws a busy indicator at most 16 times a second.
// Pending input is dropped with every frame, so keys pressed while loading
// are not acted on afterwards.
#pragma once

// One loading frame with the message; records the longest gap between two
// loading frames. Nothing is drawn while the window cannot be drawn.
void draw_loading_screen(const char* message);
// draw_loading_screen, then the message in the log when it is not empty.
void show_loading_message(const char* message);
// show_loading_message, and the progress dots start again.
void begin_loading_step(const char* message);
// At most every 0.125 s: the message with 0 to 3 dots.
void show_loading_progress(const char* message);
// The message with "...done".
void show_loading_done(const char* message);

// Counts the call, takes the pending input events and, at most 16 times a
// second, redraws the screen with its busy indicator.
void busy_tick();

// Into the current frame, over the whole view of the last set_perspective: a
// grey screen with a soft lighter disc and a row of 32 squares showing
// `count` in binary (least significant bit rightmost, set bits lighter),
// along which a band of larger squares travels once every 2 s. The squares
// fade in over the first half second after the first call.
void draw_busy_indicator(unsigned count);

// How many times busy_tick has been called.
unsigned busy_tick_count();
// The message of the last loading frame drawn.
const char* loading_message();
// The clock the screen's throttling, gaps and animation read (seconds);
// tests put their own in.
extern double (*loading_screen_clock)();
// The longest gap between two loading frames (seconds) and the message that
// was on screen during it; reset_loading_gap starts the count again.
double longest_loading_gap(const char** message);
void reset_loading_gap();
// Everything above as at program start: no message, no gap, no count, the
// busy squares to fade in again, the platform's clock.
void reset_loading_screen();

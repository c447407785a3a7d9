// What the track loader shows while it works: the loading screen's
// operations, which the front end connects at start-up. An unset operation
// is skipped; the messages the loader logs are logged all the same.
#pragma once

struct track_loading_screen {
    void (*draw)(const char* message);       // one frame, nothing logged
    void (*begin_step)(const char* message); // a frame and the log line
    void (*progress)(const char* message);   // dots, at most every 0.125 s
    void (*done)(const char* message);       // "%.64s...done"
    void (*reset_gap)();                     // the longest gap starts again
    double (*longest_gap)(const char** message);
    // The load stopped: the folder it was for and why, in one line that names
    // the file that was wrong. The race is not set up; the front end says so
    // to the player and goes back to where a race can be chosen.
    void (*failed)(const char* folder, const char* reason);
};

extern track_loading_screen track_loading;

void loading_draw(const char* message);
// Logs "%s\n" itself when no screen is connected.
void loading_begin_step(const char* message);
void loading_progress(const char* message);
void loading_done(const char* message);
void loading_reset_gap();
// Logs "Can't load track <folder>: <reason>" itself when no screen is
// connected.
void loading_failed(const char* folder, const char* reason);
// 0 with an empty message when no screen is connected.
double loading_longest_gap(const char** message);

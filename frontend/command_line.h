// The command line: the two matchers and the options table, which also
// gives the options list printed for --help and after a bad option. Reading it is a
// pure step: it fills a record from the arguments over the values the caller
// put there (the derived program options, the configuration's HUD flags) and
// reports errors as a message and an exit code instead of exiting, so start-up
// decides what to print and when to stop.
#pragma once
#include <cstdint>
#include <cstdio>

#include "frontend/program_options.h"

// What the remaining arguments are and whether "--" has ended the options.
struct option_cursor {
    int32_t remaining;
    char** next;
    int32_t options_ended;
};

// An option with a value: "name value" or "name=value". 1 when it matched;
// `value` is then the value, or NULL when the name was the last argument. A
// lone "--" ends the options (consumed, 0).
int match_option_value(option_cursor* cursor, const char* name, const char** value);
// An option without a value: exactly "name". 1 when it matched.
int match_option_flag(option_cursor* cursor, const char* name);

enum { gl_profile_compatibility_option = 0, gl_profile_core_option = 1, gl_profile_es_option = 2 };

// Everything the command line can set besides program_options.
struct command_line {
    int32_t no_sound;
    int32_t learn_lines;        // -1 not given, 0 --nolearn, 1 --learn
    int32_t warp;
    int32_t erode_amount;       // 1024 = full strength
    float lock_fps;             // 0 = off
    float fake_lag_seconds;
    int32_t fake_loss_percent;
    const char* record_audio;   // file name, or NULL
    int32_t record_video;
    int32_t rotate_lineup;
    int32_t editor;
    int32_t pause_shown, hud_shown;
    int32_t colour_depth, depth_bits;
    int32_t draw_fps, draw_time, draw_ping, draw_speed, draw_render_stats;
    int32_t accurate_skip;
    const char* track;          // folder, or NULL
    const char* connect;        // address without "velmoor:", or NULL
    const char* password;       // NULL when none
    float chase_centre[3];
    int32_t glfinish;
    int32_t gl_major, gl_minor, gl_profile;
    int32_t print_orientation;
    int32_t terrain_wireframe;
    const char* demo;           // the file named to play at start, or NULL
    int32_t open_home;          // --open-home: open the home folder and end

    // Filled by the reading: text for standard error (notices and the error),
    // and the exit code to end with, or -1 to go on.
    char messages[512];
    int32_t exit_code;
    // 1 when the options list is to follow the messages: after a bad option,
    // and for --help and -h (which end with exit code 0).
    int32_t show_options;
};

// The defaults of the command-line values (the HUD flags as given).
void command_line_defaults(command_line* out, int32_t draw_fps, int32_t draw_time, int32_t draw_ping,
                           int32_t draw_speed);

// Reads the arguments after the program name, in order, into `out` and
// `options`. Returns out->exit_code: -1 to go on, 0 after --help, -h or
// --open-home (out->open_home then says to open the home folder), 1
// after an error (whose message is then the last line of out->messages). Argument texts are kept
// by pointer.
int32_t read_command_line(int argc, char** argv, command_line* out, program_options_record* options);

// The options the program takes, one a line with its value and what it does,
// after a usage line.
void print_command_line_options(FILE* out);

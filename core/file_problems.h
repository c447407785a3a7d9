// What readers say about a file that is wrong: one line naming the file and
// what was wrong with it, on the console (and so in the log) and on standard
// error, where a player running the game from a terminal sees it. The newest
// line is kept, so whoever gives up on a load (the track loader, start-up)
// can tell the player why in the words of the reader that found the fault.
#pragma once

// printf-style; the text names the file itself ("tracks/a/lighting: ...").
// A trailing newline is not needed.
void report_file_problem(const char* format, ...) __attribute__((format(printf, 1, 2)));

// As report_file_problem the first time `file` is given (a file's name as
// the player knows it); later lines about the same file go to the console
// (and so the log) alone, so a damaged file read again and again, or read
// past line by line, is named once on standard error. Returns whether this
// was the first time.
int report_file_problem_once(const char* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
// 1 the first time `file` is given to it or to report_file_problem_once,
// 0 after, for a caller with lines of its own to say once.
int first_time_named(const char* file);

// The newest line reported since forget_file_problems, "" when none.
const char* latest_file_problem();
void forget_file_problems();
// How many lines were reported since the program started: a caller that
// would add a general line of its own can see whether the reader already
// said what was wrong.
unsigned file_problems_reported();

// A game name as the player knows it: without its leading '@'.
const char* shown_game_name(const char* name);

// A game file's name as the player knows it: without the leading '@', and
// with the suffix of the stored form that was actually opened (".gz",
// ".scram") when the asked-for name lacks it.
struct vfs_file;
void shown_file_name(char* out, int size, const char* asked, const vfs_file* opened);

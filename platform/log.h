// The program's single log file. The first message decides where the log goes
// (see log_printf); every message gets a "[h:mm:ss.cc] " prefix from the
// platform timer and is flushed at once, so the log is complete even when the
// process dies.
#pragma once
#include <cstdint>

// printf-style. The first call opens the log: a message beginning
// "KAVO_LOGFILE=" names the file (unless the environment variable KAVO_LOGFILE
// does) and is not itself written. NULL closes the log for good.
// Safe to call from any thread.
void log_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Closes the log and forgets where it went: the next message decides again,
// as the first one of a process does (a test's child process starts over).
void log_restart();

// Writes "Error: <text>\n".
void log_error(const char* text);

// Formats the time prefix for a timer reading into `out` (at least 32 bytes).
void format_log_prefix(int32_t seconds, int32_t microseconds, char* out, int out_size);

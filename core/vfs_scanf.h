// The program's own scanf over a stream, which decides how its text formats
// parse. It differs from the C library's: a literal that does not match ends
// the call with -1 whatever was stored; only %f converts floating point;
// integers are stored as 32 bits (16 with h). Conversions: %d %i %o %x %f %s
// %c %[ %n %%, with '*', widths and the size letters h, l, ll, L and q.
// Strings stored by %s and %[ need a width (the destination holds the width
// plus the NUL); a missing one is a programming error that asserts in debug
// builds and ends the call in release builds.
#pragma once
#include "core/vfs_stream.h"

#include <cstdarg>

// The number of values stored; -1 at a literal mismatch, or at the end of
// input before anything was stored.
int vfs_scanf(vfs_file* stream, const char* format, ...);
int vfs_vscanf(vfs_file* stream, const char* format, va_list arguments);

// Skips white space and leaves the next byte in pushback; returns that byte,
// or -1 at the end of input.
int skip_white_space(vfs_file* stream);

const int scan_suppress = 1; // convert but store nothing
const int scan_short = 2;    // store 16 bits

// Reads one integer in `base` (0: from its prefix, "0x" hexadecimal, "0"
// octal, else decimal) of at most `width` characters (0: any), the sign
// included, and stores it unless suppressed. 1 when a number was read, 0
// when there was no digit (a sign stays consumed), -1 at the end of input.
int scan_integer(vfs_file* stream, void* destination, int base, int width, int flags);

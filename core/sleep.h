#pragma once

// Sleeps for a time in seconds through sleep_for: the whole seconds and the
// microseconds of the fraction (truncated).
void sleep_seconds(double seconds);

// The (seconds, microseconds) pair sleep_seconds passes on.
void split_seconds(double seconds, int* whole, int* microseconds);

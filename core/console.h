// The console message ring: the last 1000 console lines, which the console
// screen shows, and the count of newest lines the HUD shows until they expire.
#pragma once
#include <cstdint>

const int console_ring_lines = 1000;
const int console_line_bytes = 256;

struct console_ring {
    char lines[console_ring_lines][console_line_bytes];
    int32_t write_index; // the line the next message overwrites
    int32_t hud_count;   // how many of the newest lines the HUD shows
    double hud_expiry;   // frame_clock time at which the HUD next drops a line
};

extern console_ring console;

// Settings owned by the front end that the ring obeys.
extern int32_t spam_hidden;   // drop every line holding "[SPAM]"; 1 at start
extern int32_t message_lines; // the most lines the HUD shows; 5 at start
extern double frame_clock;    // the frame loop's running clock, seconds

// Logs one console line and keeps it in the ring.
void console_print(const char* text);

// The front end's once-per-frame HUD step: past the expiry, one line leaves
// the HUD and the next goes 5 s later.
void console_hud_expire_step();

// Line k back from the newest (k = 1 the newest).
const char* console_line_back(int k);

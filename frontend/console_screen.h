// The console screen: the console ring over the whole window, 50 rows with
// a scroll-back, and a line editor whose lines go to the console line
// handler; lines it takes go into a history that Up and Down browse. The
// history and the scroll-back last while the program runs.
#pragma once
#include <cstdint>

#include "frontend/widgets.h"

const int32_t console_history_entries = 100;
const int32_t console_history_bytes = 120;
const int32_t console_rows = 50;
const int32_t console_scrollback_max = 950;

// Entry 0 is the line being edited; 1 on are the lines taken, newest first.
struct console_history_record {
    char entries[console_history_entries][console_history_bytes];
    int32_t count;    // 1..100
    int32_t position; // the entry shown, 0 while not browsing
};
extern console_history_record console_history;
extern int32_t console_scrollback;

// What a typed line is handed to; nonzero when it took the line. The
// console line handler unless a test puts its own here.
extern int (*console_line_taker)(const char* line);

// The ring line shown on row 0..49 (the bottom row the newest line while
// not scrolled back), as an index into the ring.
int32_t console_row_line(int32_t row);
// Empties the history, the line and the scroll-back.
void reset_console_screen();

void draw_console_screen();
void console_screen_key(uint32_t key);
hit_rect* const* console_screen_items();

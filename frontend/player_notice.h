// Failures that stop a track load, a demo or the start-up, told where the
// player looks: one line on standard error ("<what failed>: <why>", the why
// naming the file that was wrong), the same line in the log, the message box
// when a screen exists, a loading frame with the text, and the title
// screen's message until a race is on screen again. The program then goes
// back to the title screen, from which the player can leave.
#pragma once

void tell_player_failure(const char* what_failed, const char* why);

// A fault the player should know of that stops nothing: only the title
// screen's message ("<what>:\n<why>"), until a race is on screen.
void show_title_notice(const char* what, const char* why);

// The text the title screen shows; "" for none.
const char* title_notice();
// The title screen is left for a race: its message has been read.
void clear_title_notice();

// Where a failure leaves the player: the title screen. (The menus take this
// over once they are drawn.)
void return_to_title_screen();

// The track loader's failure operation: "Can't load track <folder>" and why.
void report_track_load_failure(const char* folder, const char* reason);

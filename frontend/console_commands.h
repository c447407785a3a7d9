// The console's commands and chat. A line starting with '/' or '\' is a
// command: the rest is matched against the command words in a fixed order,
// each word matching exactly, as a prefix (its argument follows directly) or
// as a word (followed by white space or the end); the first match runs. Any
// other line is chat for the race server, at most one line every 2 seconds.
// The shared on/off toggle with its messages lives here too. Every message
// goes to the console ring; no typed text is ever used as a format. Main
// thread only.
#pragma once
#include <cstdint>

// Runs a command or sends chat. 1 when the line was taken; 0 when it stays
// in the input: chat refused as spam, an unknown command, and pipe or
// camangle while the viewed slot holds no rider.
int handle_console_line(const char* line);

// Flips the setting between 0 and 1 and prints the label with " ON" or
// " OFF".
void toggle_setting(const char* label, int32_t* setting);

// running_time of the last chat line sent; survives disconnects.
extern double last_chat_time;

// A plain file name the player gives a command: not empty, no '/' or '\'
// and no "..", so it stays inside the folder the command writes into.
int console_file_name_is_plain(const char* name);

// The loading screen shown while the game starts and loads tracks. For now
// it is a plain screen whose shade steps with every busy tick; the text of
// the steps goes to the log until the fonts exist to draw it.
#pragma once

// Counts the call, takes the pending input events and, at most 16 times a
// second, redraws the screen with its busy indicator.
void busy_tick();

// Draws the loading screen for a new step and logs the text when it is not
// empty.
void begin_loading_step(const char* text);

// How many times busy_tick has been called.
int busy_tick_count();

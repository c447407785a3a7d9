// The window's event handling: what the game does with each SDL event of its
// window (keys, typed characters, mouse buttons, close, size and focus
// changes) and the display's private requests, which travel as SDL user
// events so that they are carried out on the window's thread.
#pragma once
#include <cstdint>

struct display;
union SDL_Event;

// The display's private requests (the event's code field).
const int32_t display_message_fullscreen = 0x8006; // data: width << 16 | height
const int32_t display_message_windowed = 0x8007;   // data: width << 16 | height

// Handles every pending event of the calling thread.
void pump_window_messages(display* d);

// Handles one event; events of other windows are ignored, and so is
// everything once the display is closing.
void handle_window_event(display* d, const SDL_Event* event);

// Posts a private request to the window's thread. Returns 1, or 0 when SDL
// refused the event.
int post_display_message(display* d, int32_t message, uint32_t data);

// SDL's event time stamp (milliseconds since SDL started) on the get_time
// base, in milliseconds.
int64_t event_time_ms(uint32_t sdl_timestamp);

// Whether a window with these SDL window flags can be drawn into.
int window_flags_allow_drawing(uint32_t flags);

// Switches the window to fullscreen at the mode chosen for w x h.
void enter_fullscreen(display* d, int32_t w, int32_t h);

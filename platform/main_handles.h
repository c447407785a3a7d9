// The front end's window and sound driver handles. They belong to the front
// end, which opens and closes them, but live here so that the layers below it
// (the GL layer's entry-point lookup, engine voices, the fatal out-of-memory
// path) reach them without depending on the front end.
#pragma once

struct display;
struct sound_handle;

// Set when the window and GL context open at start-up; NULL before and after.
extern display* main_display;

// The sound driver in use (or the readback driver when audio is recorded);
// NULL while sound is off.
extern sound_handle* main_sound;

// The game's window: one top-level window with an OpenGL context, the frame
// bracket that hands out its drawable area under the display mutex, and the
// requests that switch it between windowed and fullscreen. Outside the
// platform library a display is an opaque handle.
#pragma once
#include <cstdint>

struct display;

// What begin_frame hands out: the drawable client area, origin (0, 0).
struct frame_rect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    uint32_t unused[2]; // always 0
};

// Bits of the mode word given to open_gl_display: the low byte is the colour
// depth in bits per pixel (32 asks for a 24-bit colour buffer).
const uint32_t mode_word_depth_mask = 0xff;
const uint32_t mode_word_fullscreen = 0x200;

// GL profiles for request_gl_version; anything else means compatibility.
const int32_t gl_profile_core = 1;
const int32_t gl_profile_es = 2;

// Opens the window and its input devices, then makes an OpenGL context
// current on this thread. A width and height of 0 x 0 give a window as large
// as the desktop's mode. NULL (after a log line) when anything fails.
display* open_gl_display(const char* title, int32_t width, int32_t height, uint32_t mode_word,
                         int32_t alpha_bits, int32_t depth_bits, int32_t stencil_bits,
                         int32_t accumulation_bits);

// Deletes the GL context and closes the window. NULL is ignored. Just before
// the context goes, while it is still current, the close hook runs: the GL
// layer forgets everything that lived in the context.
void close_gl_display(display* d);
// The one close hook (NULL: none); the GL layer sets it when it starts.
void set_gl_close_hook(void (*hook)());

// Forgets the "threaded" option the first open read and logged, so the next
// open reads it again (a test's child process starts over).
void display_forget_options();

// The drawable area for this frame, or NULL when nothing can be drawn
// (minimised, hidden, busy switching modes, no GL context). On success the
// display mutex is held until end_frame.
frame_rect* begin_frame(display* d);

// Swaps the buffers and releases the display mutex. Only after a successful
// begin_frame. 1, or 0 without a GL context.
int end_frame(display* d);

// The address of a GL entry point (GL 1.1 ones too), or NULL. Needs the
// display's context current.
void* gl_proc_address(display* d, const char* name);

// Stored for the next open_gl_display. Profile: gl_profile_core,
// gl_profile_es, anything else compatibility. Initially 3.1 compatibility.
void request_gl_version(int32_t major, int32_t minor, int32_t profile);

// Asks the window's thread to switch to fullscreen (flags has
// mode_word_fullscreen) or to windowed with this client size (0 x 0: the
// desktop's size). The switch happens when that thread next handles its
// window events (in the input polls). Returns 1.
int request_display_mode(display* d, int32_t width, int32_t height, uint32_t flags);

// NULL-terminated array of the names of every analog axis found at opening.
const char* const* get_axis_names(display* d);


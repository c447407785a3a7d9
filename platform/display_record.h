// The display record's layout, shared by the files of the platform library
// that make up the display (window, GL context, window events, input ring).
// Nothing outside the platform library includes this.
#pragma once
#include "platform/display.h"
#include "platform/display_input.h"
#include "platform/input_events.h"

#include <cstdint>
#include <pthread.h>

struct SDL_Window;

// Mode flags of a display.
const uint8_t display_flag_opengl = 2;
const uint8_t display_flag_threaded = 4;
const uint8_t display_flag_fullscreen = 8;

// What open_gl_display made: the context and what it was asked for.
struct gl_context_record {
    void* context; // SDL_GLContext
    int32_t major;
    int32_t minor;
    int32_t profile;
};

struct display {
    SDL_Window* window;
    uint32_t window_id; // SDL's id of the window, to tell its events apart
    frame_rect rect;
    int32_t requested_width;
    int32_t requested_height;
    int32_t colour_depth;
    int32_t fullscreen_width;
    int32_t fullscreen_height;
    const char* title;
    uint32_t creator_thread;
    uint32_t window_thread;
    pthread_mutex_t display_mutex; // recursive
    display_input input; // the event ring and its mutex, the devices and their axis names
    int32_t close_flag;
    int32_t busy_flag;
    uint8_t mode_flags;
    bool mutexes_made;
    gl_context_record* gl_context;
    char title_text[1];
};

// Sets or clears the busy flag under the display mutex.
void set_display_busy(display* d, int32_t busy);

// The id of the calling thread.
uint32_t current_thread_id();

/*
 * Brings up an SDL window with its input devices and an OpenGL context, hands out frames to draw
 * in, and takes everything down again. open_gl_display settles the GL attributes, has open_display
 * build the window and then attaches the context record; close_gl_display goes the opposite way. A
 * frame is a begin_frame that returned a rectangle, followed by end_frame. display_mutex stays
 * locked between the two, so another thread's set_display_busy waits for the frame to end.
 */
#include "platform/display.h"

#include "platform/display_modes.h"
#include "platform/display_record.h"
#include "platform/gl_attributes.h"
#include "platform/growable_array.h"
#include "platform/log.h"
#include "platform/options.h"
#include "platform/window_events.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

struct requested_gl_version {
    int32_t major;
    int32_t minor;
    int32_t profile;
};
// Read when a GL display is opened, so a later request affects only the next one.
requested_gl_version requested_gl = { 3, 1, 0 };

bool threaded_option_read = false;
bool threaded_option = false;
SDL_Cursor* cross_hair_cursor = nullptr;
// Kept apart from the pointer so that a cursor that could not be made is not tried again for each
// window.
bool cursor_made = false;

const char window_data_key[] = "display";

void read_threaded_option_once()
{
    if (threaded_option_read)
        return;
    threaded_option_read = true;
    threaded_option = option_bool("threaded", 0) != 0;
    log_printf("Options:\n");
    log_printf("%10s [%s]\n", "threaded:", threaded_option ? "on" : "off");
    // SDL wants a window and its events on the thread that started video, and
    // the GL context is made and used on this thread too: a message thread of
    // its own cannot own the window here.
    if (threaded_option)
        log_printf("threaded: SDL keeps the window and its events on the thread that started "
                   "video; the window stays on the main thread\n");
}

// A thread that is inside a frame already holds display_mutex; a recursive mutex lets it call
// set_display_busy without blocking on itself.
void init_mutex(pthread_mutex_t* mutex)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

// The cross-hair cursor is made once per run, like a window class.
void use_cross_hair_cursor()
{
    if (!cursor_made) {
        cursor_made = true;
        cross_hair_cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
    }
    if (cross_hair_cursor)
        SDL_SetCursor(cross_hair_cursor);
}

void foreground_window(display* d)
{
    SDL_RaiseWindow(d->window);
    log_printf("Foregrounded\n");
}

// On failure, what has been made so far stays in the display, and the caller must run
// teardown_window to release it.
int create_window(display* d)
{
    d->window_thread = current_thread_id();
    // The window starts hidden so that it appears only after its cursor and, in fullscreen, its
    // mode have been dealt with.
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    flags |= (d->mode_flags & display_flag_fullscreen) ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_RESIZABLE;

    // Both sizes given: that is the client size. Otherwise the desktop's.
    if (d->requested_width == 0 || d->requested_height == 0) {
        // One missing size discards the other: a request of 800 by 0 takes both sizes from the
        // mode read here, or 640 by 480 if there is none.
        reported_mode registry;
        if (!registry_display_mode(&registry))
            registry = { 640, 480, 0, 0 };
        d->requested_width = registry.width;
        d->requested_height = registry.height;
    }

    log_printf("Creating window\n");
    d->window = SDL_CreateWindow(d->title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                 d->requested_width, d->requested_height, flags);
    if (!d->window) {
        log_error("Can't create window!\n");
        log_printf("SDL: %s\n", SDL_GetError());
        return 0;
    }
    d->window_id = SDL_GetWindowID(d->window);
    use_cross_hair_cursor();

    init_mutex(&d->display_mutex);
    d->mutexes_made = true;

    if (d->mode_flags & display_flag_fullscreen) {
        // The fullscreen bit is down while the mode is set and the window shown, so code reading
        // mode_flags during these calls sees a windowed display. The bit must come back
        // afterwards, because later code takes the state from it.
        d->mode_flags &= (uint8_t)~display_flag_fullscreen;
        set_display_mode(d, d->requested_width, d->requested_height);
        SDL_ShowWindow(d->window);
        d->mode_flags |= display_flag_fullscreen;
    } else {
        SDL_ShowWindow(d->window);
    }

    SDL_SetWindowData(d->window, window_data_key, d);
    // SDL_SetWindowData returns the previous value rather than a status, so reading the pointer
    // back is the way to notice a failure.
    if (SDL_GetWindowData(d->window, window_data_key) != d) {
        log_error("Can't set window user data\n");
        return 0;
    }
    foreground_window(d);
    return 1;
}

// Also runs on a half-built display: the mutex, the devices and the window are each checked, since
// create_window may have stopped before making them. Nothing may be inside a frame, because the
// mutex is destroyed first.
void teardown_window(display* d)
{
    if (d->mutexes_made) {
        pthread_mutex_destroy(&d->display_mutex);
        d->mutexes_made = false;
    }
    free_axis_names(&d->input);
    if (d->input.devices) {
        log_printf("Closing input devices\n");
        close_devices(d);
    }
    if (d->window) {
        log_printf("Destroying window\n");
        SDL_DestroyWindow(d->window); // SDL gives a fullscreen window's display its mode back
        d->window = nullptr;
    }
    log_printf("Window shutdown complete\n");
}

display* open_display(const char* title, int32_t width, int32_t height, uint32_t mode_word,
                      const gl_attributes& attributes)
{
    size_t title_length = strlen(title);
    // The zeroed memory lets teardown_window tell what has been made. The extra bytes give the
    // title room in title_text, so the display does not depend on the caller's string.
    display* d = (display*)calloc(1, sizeof(display) + title_length);
    disable_display_scaling();
    get_display_modes();
    read_threaded_option_once();
    if (!d)
        return nullptr;
    init_display_input(&d->input);

    // The game handles focus loss in fullscreen itself, and asks to close
    // through the close event rather than SDL's quit-on-last-window.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log_printf("Can't start SDL video: %s\n", SDL_GetError());
        free_display_input(&d->input);
        free(d);
        return nullptr;
    }
    SDL_DisableScreenSaver();

    memcpy(d->title_text, title, title_length + 1);
    d->title = d->title_text;
    d->requested_width = width;
    d->requested_height = height;
    d->colour_depth = (int32_t)(mode_word & mode_word_depth_mask);
    d->mode_flags = display_flag_opengl;
    if (mode_word & mode_word_fullscreen)
        d->mode_flags |= display_flag_fullscreen;
    d->creator_thread = current_thread_id();

    // SDL chooses the window's pixel format from these attributes when it creates the window, so
    // they have to be set before that.
    set_sdl_gl_attributes(attributes);
    if (!create_window(d)) {
        // Undone in the same order as in close_display: the window goes before the video
        // subsystem, and the display's own memory goes last.
        teardown_window(d);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        free_display_input(&d->input);
        free(d);
        return nullptr;
    }
    find_input_devices(d);
    add_cursor_aliases(d);
    return d;
}

void close_display(display* d)
{
    if (!d)
        return;
    d->close_flag = 1;
    teardown_window(d);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    free_display_input(&d->input);
    free(d);
}

const char* profile_name(int32_t profile)
{
    return profile == gl_profile_es ? "ES" : profile == gl_profile_core ? "core" : "compatibility";
}

SDL_GLContext create_context(display* d, const gl_attributes& a)
{
    log_printf("Creating OpenGL %d.%d %s context\n", a.major, a.minor, profile_name(a.profile));
    SDL_GLContext context = SDL_GL_CreateContext(d->window);
    if (!context)
        log_printf("Couldn't create OpenGL context: %s\n", SDL_GetError());
    return context;
}

} // namespace

uint32_t current_thread_id()
{
    return (uint32_t)gettid();
}

// Waits while another thread is between begin_frame and end_frame. Once a nonzero value is set,
// begin_frame gives out no frame until it is set back to 0. The display must have its mutex, so
// this is for opened displays only.
void set_display_busy(display* d, int32_t busy)
{
    pthread_mutex_lock(&d->display_mutex);
    d->busy_flag = busy;
    pthread_mutex_unlock(&d->display_mutex);
}

display* open_gl_display(const char* title, int32_t width, int32_t height, uint32_t mode_word,
                         int32_t alpha_bits, int32_t depth_bits, int32_t stencil_bits,
                         int32_t accumulation_bits)
{
    gl_option_values options =
        read_gl_options(requested_gl.major, requested_gl.minor, requested_gl.profile);
    gl_attributes attributes = choose_gl_attributes(mode_word, alpha_bits, depth_bits,
                                                    stencil_bits, accumulation_bits, options);
    log_printf("Asking for %d-%d-%d colour bits, %d alpha, %d depth, %d stencil, %d accumulation\n",
               attributes.red_bits, attributes.green_bits, attributes.blue_bits, alpha_bits,
               depth_bits, stencil_bits, accumulation_bits);

    display* d = open_display(title, width, height, mode_word, attributes);
    if (!d)
        return nullptr;
    // Allocated before the context, so that running out of memory leaves no context to delete.
    gl_context_record* record = (gl_context_record*)calloc(1, sizeof(gl_context_record));
    if (!record) {
        close_display(d);
        return nullptr;
    }
    SDL_GLContext context = create_context(d, attributes);
    // Only a failed ES request gets a second try. The attributes are replaced, not just passed on,
    // so that the record below describes the second request.
    if (!context && attributes.profile == gl_profile_es) {
        log_printf("Can't create OpenGL ES context - settling for a desktop context\n");
        attributes = desktop_fallback(attributes, options);
        set_sdl_gl_attributes(attributes);
        context = create_context(d, attributes);
    }
    if (!context) {
        free(record);
        close_display(d);
        return nullptr;
    }
    SDL_GL_MakeCurrent(d->window, context);
    record->context = context;
    // These are the values asked for, after a possible fallback; the driver may have given a
    // different version.
    record->major = attributes.major;
    record->minor = attributes.minor;
    record->profile = attributes.profile;
    d->gl_context = record;
    return d;
}

namespace {
void (*gl_close_hook)() = nullptr;
}

// The next display opened reads and logs the option again.
void display_forget_options()
{
    threaded_option_read = false;
    threaded_option = false;
}

void set_gl_close_hook(void (*hook)())
{
    gl_close_hook = hook;
}

void close_gl_display(display* d)
{
    if (!d)
        return;
    if (d->gl_context) {
        if (d->gl_context->context) {
            // The hook runs before the context is detached and deleted, while GL objects can still
            // be released. It is not called for a display whose context was never made.
            if (gl_close_hook)
                gl_close_hook();
            log_printf("Deleting OpenGL context\n");
            SDL_GL_MakeCurrent(d->window, nullptr);
            SDL_GL_DeleteContext(d->gl_context->context);
        }
        free(d->gl_context);
        d->gl_context = nullptr;
    }
    close_display(d);
}

// A null result means the mutex is not held and end_frame must not follow. Otherwise the mutex
// stays locked, and end_frame has to be called on the same thread. The rectangle lives in the
// display and is overwritten by the next frame.
frame_rect* begin_frame(display* d)
{
    if (!d || !d->gl_context || !window_flags_allow_drawing(SDL_GetWindowFlags(d->window)))
        return nullptr;
    int w = 0, h = 0;
    // The size in pixels, which can be larger than the window's size on a high-density screen.
    SDL_GL_GetDrawableSize(d->window, &w, &h);
    if (w <= 0 || h <= 0)
        return nullptr;

    pthread_mutex_lock(&d->display_mutex);
    // Read under the lock, so the flag cannot change between this test and the end of the frame.
    if (d->busy_flag) {
        pthread_mutex_unlock(&d->display_mutex);
        return nullptr;
    }
    d->rect = { 0, 0, w, h, { 0, 0 } };
    return &d->rect;
}

int end_frame(display* d)
{
    // Without a context begin_frame gives out no frame, so there is no lock to release here.
    if (!d->gl_context)
        return 0;
    // The swap comes before the unlock, so a thread waiting to set the busy flag gets its turn
    // only after the finished frame has been handed over.
    SDL_GL_SwapWindow(d->window);
    pthread_mutex_unlock(&d->display_mutex);
    return 1;
}

void* gl_proc_address(display* d, const char* name)
{
    if (!d || !d->gl_context || !name)
        return nullptr;
    return SDL_GL_GetProcAddress(name);
}

void request_gl_version(int32_t major, int32_t minor, int32_t profile)
{
    requested_gl = { major, minor, profile };
}

// Only posts the request, so the result of 1 does not say that the mode has changed.
int request_display_mode(display* d, int32_t width, int32_t height, uint32_t flags)
{
    // Width goes into the upper 16 bits and height into the lower: 1920 by 1080 becomes
    // 0x07800438. Bits above the lowest 16 of either size are lost.
    uint32_t data = ((uint32_t)width & 0xffff) << 16 | ((uint32_t)height & 0xffff);
    post_display_message(d, (flags & mode_word_fullscreen) ? display_message_fullscreen
                                                           : display_message_windowed,
                         data);
    return 1;
}

// Gives an empty, null-terminated list in place of a null pointer, so callers can loop without a
// check. A display's own list is freed when its window is torn down.
const char* const* get_axis_names(display* d)
{
    static const char* const none[] = { nullptr };
    return d && d->input.axis_names ? d->input.axis_names : none;
}

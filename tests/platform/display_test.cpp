/*
 * Opens real windows with GL contexts and checks the context version, frame locking, drawn pixels,
 * mode switches and the translation of window events into input events. A version is requested
 * before a display is opened, frames are drawn between begin_frame and end_frame, and
 * close_gl_display ends the display's life. Mode requests and window events take effect when the
 * window's messages are handled, which polling for input does, so the tests drain the display
 * after posting something. The lifecycle tests at the end run in subprocesses because they change
 * the environment and read the log of a whole run.
 */
#include "platform/display.h"
#include "platform/clock.h"
#include "platform/display_record.h"
#include "platform/input_events.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "platform/window_events.h"
#include "tests/support/subprocess.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The few GL entry points the tests use, looked up through the display.
const uint32_t GL_VERSION = 0x1F02;
const uint32_t GL_MAJOR_VERSION = 0x821B;
const uint32_t GL_MINOR_VERSION = 0x821C;
const uint32_t GL_CONTEXT_PROFILE_MASK = 0x9126;
const uint32_t GL_COLOR_BUFFER_BIT = 0x4000;
const uint32_t GL_SCISSOR_TEST = 0x0C11;
const uint32_t GL_RGBA = 0x1908;
const uint32_t GL_UNSIGNED_BYTE = 0x1401;
const uint32_t GL_PACK_ALIGNMENT = 0x0D05;

// Filled by load_gl for one open display. A field may be null if its lookup failed, so the tests
// assert the ones they are about to call.
struct gl_functions {
    const char* (*GetString)(uint32_t);
    void (*GetIntegerv)(uint32_t, int32_t*);
    void (*ClearColor)(float, float, float, float);
    void (*Clear)(uint32_t);
    void (*Enable)(uint32_t);
    void (*Disable)(uint32_t);
    void (*Scissor)(int32_t, int32_t, int32_t, int32_t);
    void (*PixelStorei)(uint32_t, int32_t);
    void (*ReadPixels)(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, void*);
    void (*GenVertexArrays)(int32_t, uint32_t*);
    void (*DeleteVertexArrays)(int32_t, const uint32_t*);
};

// F is deduced as the function type of the field passed in, so the cast fits the field's signature
// without spelling it out again.
template <typename F> void look_up(display* d, F*& f, const char* name)
{
    f = (F*)gl_proc_address(d, name);
}

gl_functions load_gl(display* d)
{
    gl_functions gl;
    look_up(d, gl.GetString, "glGetString");
    look_up(d, gl.GetIntegerv, "glGetIntegerv");
    look_up(d, gl.ClearColor, "glClearColor");
    look_up(d, gl.Clear, "glClear");
    look_up(d, gl.Enable, "glEnable");
    look_up(d, gl.Disable, "glDisable");
    look_up(d, gl.Scissor, "glScissor");
    look_up(d, gl.PixelStorei, "glPixelStorei");
    look_up(d, gl.ReadPixels, "glReadPixels");
    look_up(d, gl.GenVertexArrays, "glGenVertexArrays");
    look_up(d, gl.DeleteVertexArrays, "glDeleteVertexArrays");
    return gl;
}

// The version request has to come first, since open_gl_display takes no version of its own.
display* open_test_display(int32_t w = 320, int32_t h = 240)
{
    request_gl_version(3, 1, gl_profile_core);
    return open_gl_display("Velmoor test", w, h, 32, 0, 16, 0, 0);
}

// Writes a binary PPM, which holds three bytes per pixel, so the alpha byte is skipped. The vector
// must hold at least w * h * 4 bytes. A failed ASSERT returns from this helper alone; the calling
// test carries on, though it is marked as failed.
void write_ppm(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int y = h - 1; y >= 0; y--) // GL rows run bottom-up
        for (int x = 0; x < w; x++)
            fwrite(&rgba[((size_t)y * w + x) * 4], 1, 3, f);
    fclose(f);
}

// Events of every pump, until the ring is empty.
std::vector<input_event> drain(display* d)
{
    // Polling gives just a code and a pressed flag, so the last two fields of the collected events
    // are set to zero.
    std::vector<input_event> out;
    uint32_t code;
    int32_t pressed;
    while (poll_input_event(d, &code, &pressed))
        out.push_back({ code, pressed, 0, 0 });
    return out;
}

TEST(Display, ContextHasTheRequestedVersionAndProfile)
{
    // The min fields are a lower bound because a driver may return a newer context than the one
    // asked for. The profile bit is 1 for core and 2 for compatibility; it stays 0 for ES, where
    // it isn't checked.
    struct { int32_t major, minor, profile; int es; int32_t min_major, min_minor, profile_bit; } cases[] = {
        { 3, 1, gl_profile_core, 0, 3, 2, 1 }, // asked as 3.2 core
        { 4, 5, gl_profile_core, 0, 4, 5, 1 },
        { 3, 1, 0, 0, 3, 2, 2 },               // compatibility, asked as 3.2
        { 3, 1, gl_profile_es, 1, 3, 1, 0 },
    };
    for (const auto& c : cases) {
        request_gl_version(c.major, c.minor, c.profile);
        display* d = open_gl_display("Velmoor test", 160, 120, 32, 0, 16, 0, 0);
        ASSERT_NE(d, nullptr) << c.major << "." << c.minor << " " << c.profile;
        gl_functions gl = load_gl(d);
        ASSERT_TRUE(gl.GetString && gl.GetIntegerv);
        std::string version = gl.GetString(GL_VERSION);
        int32_t major = 0, minor = 0;
        gl.GetIntegerv(GL_MAJOR_VERSION, &major);
        gl.GetIntegerv(GL_MINOR_VERSION, &minor);
        // A higher major version passes whatever its minor: against a minimum of 3.2, 4.0 passes
        // and 3.1 doesn't.
        EXPECT_TRUE(major > c.min_major || (major == c.min_major && minor >= c.min_minor)) << version;
        // GL ES version strings begin with "OpenGL ES", which desktop GL strings don't, so the
        // prefix must be there exactly when ES was requested.
        EXPECT_EQ(version.rfind("OpenGL ES 3", 0) == 0, c.es != 0) << version;
        // The profile mask is a desktop GL query that ES doesn't have, so it is read for desktop
        // contexts only.
        if (!c.es) {
            int32_t mask = 0;
            gl.GetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
            EXPECT_EQ(mask & 3, c.profile_bit) << version;
        }
        close_gl_display(d);
    }
}

TEST(Display, BeginFrameGivesTheDrawableSizeAndHoldsTheMutex)
{
    display* d = open_test_display(320, 240);
    ASSERT_NE(d, nullptr);
    frame_rect* r = begin_frame(d);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->x, 0);
    EXPECT_EQ(r->y, 0);
    EXPECT_EQ(r->width, 320);
    EXPECT_EQ(r->height, 240);
    EXPECT_EQ(r->unused[0] | r->unused[1], 0u);

    // Tries the mutex from a second thread, because this thread is the one that holds it during a
    // frame. If the attempt succeeds, the lock is given back at once so that the probe changes
    // nothing, and the join makes the result ready to read.
    auto try_lock_elsewhere = [d] {
        int result = 0;
        std::thread other([&] {
            result = pthread_mutex_trylock(&d->display_mutex);
            if (result == 0)
                pthread_mutex_unlock(&d->display_mutex);
        });
        other.join();
        return result;
    };
    EXPECT_EQ(try_lock_elsewhere(), EBUSY) << "the frame holds the display mutex";
    EXPECT_EQ(end_frame(d), 1);
    EXPECT_EQ(try_lock_elsewhere(), 0) << "end_frame releases it";
    close_gl_display(d);
}

TEST(Display, ClearedFrameReadsBack)
{
    const int w = 320, h = 240;
    display* d = open_test_display(w, h);
    ASSERT_NE(d, nullptr);
    gl_functions gl = load_gl(d);
    ASSERT_TRUE(gl.ClearColor && gl.Clear && gl.ReadPixels && gl.Scissor && gl.Enable);
    ASSERT_NE(begin_frame(d), nullptr);
    gl.ClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.Enable(GL_SCISSOR_TEST);
    // glClear respects the scissor box, so the second clear paints x 40 to 139 and y 30 to 89 and
    // leaves the blue around it.
    gl.Scissor(40, 30, 100, 60); // a red block near the bottom left
    gl.ClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.Disable(GL_SCISSOR_TEST);

    // Filled with 0x55, which is neither 0 nor 255, so a read that writes nothing can't pass the
    // colour checks.
    std::vector<uint8_t> pixels((size_t)w * h * 4, 0x55);
    // Packs the rows without padding, which the offsets computed below and in write_ppm count on.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Here y counts up from the bottom row, as glReadPixels delivers it.
    auto at = [&](int x, int y) { return &pixels[((size_t)y * w + x) * 4]; };
    const uint8_t* blue = at(300, 200);
    EXPECT_EQ(blue[0], 0);
    EXPECT_EQ(blue[1], 0);
    EXPECT_EQ(blue[2], 255);
    const uint8_t* red = at(60, 50);
    EXPECT_EQ(red[0], 255);
    EXPECT_EQ(red[1], 0);
    EXPECT_EQ(red[2], 0);
    // 40 + 100 = 140 and 30 + 60 = 90, so this is the first pixel diagonally past the block's top
    // right corner, and it must still be blue.
    EXPECT_EQ(at(140, 90)[2], 255) << "the block ends where the scissor box ends";

    std::string path = test_output_path("cleared_frame.ppm");
    write_ppm(path, pixels, w, h);
    printf("cleared frame written to %s\n", path.c_str());
    EXPECT_EQ(end_frame(d), 1);
    close_gl_display(d);
}

// A refused begin_frame must not be followed by end_frame, since it took no lock. A granted one
// must be, or the mutex would stay held.
TEST(Display, HiddenOrBusyDisplayGivesNoFrame)
{
    display* d = open_test_display();
    ASSERT_NE(d, nullptr);
    SDL_HideWindow(d->window);
    EXPECT_EQ(begin_frame(d), nullptr);
    SDL_ShowWindow(d->window);
    frame_rect* r = begin_frame(d);
    ASSERT_NE(r, nullptr);
    end_frame(d);

    set_display_busy(d, 1);
    EXPECT_EQ(begin_frame(d), nullptr);
    EXPECT_EQ(pthread_mutex_trylock(&d->display_mutex), 0) << "a refused frame keeps no lock";
    // The successful trylock took the mutex, so it is given back before begin_frame needs it
    // again.
    pthread_mutex_unlock(&d->display_mutex);
    set_display_busy(d, 0);
    ASSERT_NE(begin_frame(d), nullptr);
    end_frame(d);
    close_gl_display(d);
}

// A null display is accepted throughout: no frame, no entry point, and nothing to close.
TEST(Display, NoGlContextNoFrameNoEntryPoints)
{
    EXPECT_EQ(begin_frame(nullptr), nullptr);
    EXPECT_EQ(gl_proc_address(nullptr, "glClear"), nullptr);
    close_gl_display(nullptr); // ignored
}

TEST(Display, GlProcAddressFindsGl3AndGl11EntryPoints)
{
    display* d = open_test_display();
    ASSERT_NE(d, nullptr);
    // Mixes functions from GL 1.1 with later ones, because on some platforms the system's lookup
    // for extensions doesn't return the old ones.
    const char* names[] = { "glClear", "glGetString", "glBindTexture", "glGenVertexArrays",
                            "glBindVertexArray", "glCreateShader", "glGenFramebuffers",
                            "glBindBufferRange", "glUniformMatrix4fv" };
    for (const char* name : names)
        EXPECT_NE(gl_proc_address(d, name), nullptr) << name;
    EXPECT_EQ(gl_proc_address(d, nullptr), nullptr);

    // Some GL lookups return a pointer even for functions that don't work, so one of them is
    // called and must produce a real object name.
    gl_functions gl = load_gl(d);
    ASSERT_TRUE(gl.GenVertexArrays && gl.DeleteVertexArrays);
    uint32_t vao = 0;
    gl.GenVertexArrays(1, &vao);
    EXPECT_NE(vao, 0u) << "the entry point is the real one";
    gl.DeleteVertexArrays(1, &vao);
    close_gl_display(d);
}

// A size of 0x0 is replaced by the desktop's size, and the stored request changes with it instead
// of staying 0.
TEST(Display, ZeroSizeOpensAtTheDesktopsSize)
{
    display* d = open_test_display(0, 0);
    ASSERT_NE(d, nullptr);
    SDL_DisplayMode desktop;
    // Asked after opening, because SDL can answer this only once its video part is running.
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    frame_rect* r = begin_frame(d);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->width, desktop.w);
    EXPECT_EQ(r->height, desktop.h);
    EXPECT_EQ(d->requested_width, desktop.w);
    end_frame(d);
    close_gl_display(d);
}

// Goes from a window to a larger window, to fullscreen and back to a window. A request is only
// recorded at first; the size changes when the following drain handles the window's events.
TEST(Display, RequestDisplayModeSwitchesOnTheWindowsThread)
{
    display* d = open_test_display(320, 240);
    ASSERT_NE(d, nullptr);
    drain(d);
    EXPECT_EQ(request_display_mode(d, 400, 300, 0), 1);
    frame_rect* r = begin_frame(d);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->width, 320) << "nothing happens before the window's events are handled";
    end_frame(d);

    drain(d);
    r = begin_frame(d);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->width, 400);
    EXPECT_EQ(r->height, 300);
    end_frame(d);
    EXPECT_EQ(d->requested_width, 400);
    EXPECT_EQ(d->requested_height, 300);
    // A busy display gives no frames, so the flag has to be down again once the switch is
    // finished.
    EXPECT_EQ(d->busy_flag, 0);

    request_display_mode(d, 800, 600, mode_word_fullscreen);
    drain(d);
    EXPECT_TRUE(d->mode_flags & display_flag_fullscreen);
    // The modes on offer depend on the machine, so the checks ask for at least the requested size
    // and not for an exact one.
    EXPECT_GE(d->fullscreen_width, 800) << "the smallest listed mode that fits, else the desktop's";
    EXPECT_GE(d->fullscreen_height, 600);
    EXPECT_EQ(d->busy_flag, 0);

    request_display_mode(d, 360, 200, 0);
    drain(d);
    EXPECT_FALSE(d->mode_flags & display_flag_fullscreen);
    r = begin_frame(d);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->width, 360);
    EXPECT_EQ(r->height, 200);
    end_frame(d);
    close_gl_display(d);
}

// Carries the display's own window id, so that the event counts as belonging to this window.
SDL_Event window_event(display* d, uint8_t which)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = d->window_id;
    e.window.event = which;
    return e;
}

// Pushes a mix of events that should and shouldn't come through, then compares the exact sequence.
// After that it looks at the time stamp of a close request, which polling doesn't return.
TEST(Display, WindowEventsBecomeInputEvents)
{
    display* d = open_test_display();
    ASSERT_NE(d, nullptr);
    drain(d);

    std::vector<SDL_Event> events;
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = d->window_id;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.state = SDL_PRESSED;
    e.button.timestamp = SDL_GetTicks();
    events.push_back(e);
    // The same event is reused, so the fields not set again, such as the window id, carry over
    // from the press.
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    events.push_back(e);
    e.button.button = SDL_BUTTON_X1; // no code of its own
    events.push_back(e);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.windowID = d->window_id + 1; // another window's
    events.push_back(e);

    SDL_zero(e);
    e.type = SDL_TEXTINPUT;
    e.text.windowID = d->window_id;
    strcpy(e.text.text, "a\xc3\xa9\xe2\x82\xac"); // a, e acute (Latin-1 0xe9), euro (none)
    events.push_back(e);

    // SDL_Event is a union, so without this the bytes of the text event would show up as key
    // fields.
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    e.key.windowID = d->window_id;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = SDL_SCANCODE_RETURN;
    e.key.keysym.sym = SDLK_RETURN;
    events.push_back(e);
    e.key.keysym.mod = KMOD_LALT; // Alt+Enter belongs to the system
    events.push_back(e);

    events.push_back(window_event(d, SDL_WINDOWEVENT_CLOSE));
    for (SDL_Event& x : events)
        ASSERT_EQ(SDL_PushEvent(&x), 1);

    int32_t s0, us0;
    get_time(&s0, &us0);
    uint32_t code;
    int32_t pressed;
    std::vector<std::pair<uint32_t, int32_t>> got;
    while (poll_input_event(d, &code, &pressed))
        got.push_back({ code, pressed });
    // Of the eleven things sent, four leave nothing: the X1 button, the other window's button, the
    // euro sign and Alt+Enter. Return gives two events, its key code and character 13, while the
    // typed characters arrive as presses without a release.
    std::vector<std::pair<uint32_t, int32_t>> want = {
        { input_code_mouse_right, 1 }, { input_code_mouse_right, 0 }, { 'a', 1 }, { 0xe9, 1 },
        { input_code_key_base + 0x1c, 1 }, { 13, 1 }, { input_code_close, 1 },
    };
    EXPECT_EQ(got, want);

    // The close request is stamped with the clock when it is handled.
    SDL_Event close = window_event(d, SDL_WINDOWEVENT_CLOSE);
    SDL_PushEvent(&close);
    // Handles the window's messages without taking anything from the ring, so the close event is
    // still there to be popped with its stamp.
    pump_window_messages(d);
    int32_t s1, us1;
    get_time(&s1, &us1);
    uint32_t stamped_code = 0;
    int32_t stamped_seconds = 0, stamped_microseconds = 0;
    // The ring is read directly here, so the test takes the lock that guards it. The null argument
    // skips the pressed flag.
    pthread_mutex_lock(&d->input.event_mutex);
    ASSERT_TRUE(pop_input_event(&d->input.ring, &stamped_code, nullptr, &stamped_seconds,
                                &stamped_microseconds));
    pthread_mutex_unlock(&d->input.event_mutex);
    EXPECT_EQ(stamped_code, input_code_close);
    // Seconds and microseconds are joined in 64 bits, as 32 bits of microseconds would overflow
    // after about 2147 seconds. The stamp must lie between the clock readings taken before and
    // after the pump.
    int64_t t = (int64_t)stamped_seconds * 1000000 + stamped_microseconds;
    EXPECT_GE(t, (int64_t)s0 * 1000000 + us0);
    EXPECT_LE(t, (int64_t)s1 * 1000000 + us1);
    close_gl_display(d);
}

} // namespace

namespace {

// Asks for a threaded window through the options and expects the window to stay on the main thread
// all the same. Two rounds in one process show that a display can be opened again after closing
// and that the options are logged once. The exit codes tell the failures apart: 1 for no display,
// 2 for a threaded one, 3 for a lost close event.
TEST(DisplayLifecycle, ThreadedOptionKeepsTheWindowOnTheMainThread)
{
    std::string path = make_temp_folder() + "/log.txt";
    auto result = run_in_subprocess([&] {
        unsetenv("KAVO_LOGFILE");
        // Set before the first display opens, since the option is read once per run.
        setenv("KAVO_OPTIONS", "[threaded:on]", 1);
        log_printf("KAVO_LOGFILE=%s", path.c_str());
        for (int round = 0; round < 2; round++) {
            display* d = open_test_display();
            if (!d)
                return 1;
            if (d->mode_flags & display_flag_threaded)
                return 2;
            // The close button still arrives: this thread pumps the window.
            SDL_Event close;
            SDL_zero(close);
            close.type = SDL_WINDOWEVENT;
            close.window.windowID = d->window_id;
            close.window.event = SDL_WINDOWEVENT_CLOSE;
            SDL_PushEvent(&close);
            uint32_t code = 0;
            int32_t pressed = 0;
            bool closed = false;
            // Polls on after the close event is seen, so the queue is empty before the display is
            // closed.
            while (poll_input_event(d, &code, &pressed))
                closed = closed || (code == input_code_close && pressed);
            close_gl_display(d);
            if (!closed)
                return 3;
        }
        log_printf(nullptr);
        return 0;
    });
    ASSERT_EQ(result.exit_code, 0) << result.output;
    std::string log = read_whole_file(path);
    const char* in_order[] = { "] Options:\n",
                               "]  threaded: [on]\n",
                               "the window stays on the main thread\n",
                               "] Creating window\n",
                               "] Deleting OpenGL context\n",
                               "] Destroying window\n",
                               "] Window shutdown complete\n",
                               "] Creating window\n" };
    // The search for a line starts just past the beginning of the previous match, so the lines
    // must appear in this order. The second "Creating window" can therefore be matched only by the
    // next round's, after the first shutdown.
    size_t at = 0;
    for (const char* line : in_order) {
        size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << log;
        at = found + 1;
    }
    // Looks for a second "Options:" beginning one character after the first.
    EXPECT_EQ(log.find("Options:", log.find("Options:") + 1), std::string::npos)
        << "the option is read once per run";
}

// SDL can't start its video part with a driver name it doesn't know. Opening must then return
// null, without ending the process, and leave the reason in the log.
TEST(DisplayLifecycle, OpeningFailsCleanlyWithoutVideo)
{
    std::string path = make_temp_folder() + "/log.txt";
    auto result = run_in_subprocess([&] {
        unsetenv("KAVO_LOGFILE");
        setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
        log_printf("KAVO_LOGFILE=%s", path.c_str());
        display* d = open_test_display();
        log_printf(nullptr);
        return d == nullptr ? 0 : 1;
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(read_whole_file(path).find("] Can't start SDL video: "), std::string::npos);
}

} // namespace

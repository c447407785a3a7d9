// The message box: standard error always, and a box of its own process when there is a screen.
#include "platform/message_box.h"

#include <SDL.h>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

const char* message_box_program = "/proc/self/exe";

namespace {

const volatile sig_atomic_t* give_up_flag;

bool names_headless_driver(const char* driver)
{
    return driver && (strncmp(driver, "offscreen", 9) == 0 || strncmp(driver, "dummy", 5) == 0);
}

bool giving_up()
{
    return give_up_flag && *give_up_flag;
}

// The box in a process of its own, so that the wait for its OK can be given
// up: 1 when it was shown and closed, 0 when it could not be shown or was
// given up (then it is closed), -1 when the process could not be started.
int show_in_own_process(const char* caption, const char* text)
{
    char* argv[] = {(char*)message_box_program, (char*)"--message-box", (char*)caption, (char*)text, nullptr};
    // A group of its own: closing it also ends any process it started.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = -1;
    const int started = posix_spawn(&child, message_box_program, nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (started != 0)
        return -1;
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
        if (ended < 0 && errno != EINTR)
            return 0;
        if (giving_up()) {
            kill(-child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return 0;
        }
        // A signal cuts the nap short, so the give-up is seen at once.
        timespec nap{0, 20000000L};
        nanosleep(&nap, nullptr);
    }
}

} // namespace

int message_box_has_screen()
{
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    if (!driver)
        driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (names_headless_driver(driver))
        return 0;
    const char* x_display = getenv("DISPLAY");
    const char* wayland_display = getenv("WAYLAND_DISPLAY");
    return (x_display && *x_display) || (wayland_display && *wayland_display);
}

void message_box_give_up_when(const volatile sig_atomic_t* flag)
{
    give_up_flag = flag;
}

int message_box_process_main(int argc, char** argv)
{
    if (argc != 4 || strcmp(argv[1], "--message-box") != 0)
        return -1;
    return SDL_ShowSimpleMessageBox(0, argv[2], argv[3], nullptr) == 0 ? 0 : 1;
}

int show_message_box(const char* caption, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);

    // Standard error always gets the text: it is all a user without a screen
    // (or a log reader) will see.
    size_t length = strlen(text);
    fprintf(stderr, "%s: %s%s", caption, text, length && text[length - 1] == '\n' ? "" : "\n");
    fflush(stderr);

    if (!message_box_has_screen() || giving_up())
        return 0;
    const int shown = show_in_own_process(caption, text);
    if (shown >= 0)
        return shown;
    return SDL_ShowSimpleMessageBox(0, caption, text, nullptr) == 0;
}

/*
 * Passes each step the track loader reports to the matching function of the connected loading
 * screen. Each pointer is tested on its own at the call, so a screen may fill in only some of
 * them.
 */
#include "race/track_load_screen.h"

#include "platform/log.h"

track_loading_screen track_loading = {};

void loading_draw(const char* message)
{
    if (track_loading.draw) track_loading.draw(message);
}

void loading_begin_step(const char* message)
{
    // An empty message names no step, so without a screen it leaves no blank line in the log.
    if (track_loading.begin_step)
        track_loading.begin_step(message);
    else if (message[0])
        log_printf("%s\n", message);
}

void loading_progress(const char* message)
{
    if (track_loading.progress) track_loading.progress(message);
}

void loading_done(const char* message)
{
    if (track_loading.done) track_loading.done(message);
}

void loading_reset_gap()
{
    if (track_loading.reset_gap) track_loading.reset_gap();
}

double loading_longest_gap(const char** message)
{
    if (track_loading.longest_gap) return track_loading.longest_gap(message);
    *message = "";
    return 0;
}

void loading_failed(const char* folder, const char* reason)
{
    if (track_loading.failed)
        track_loading.failed(folder, reason);
    else
        log_printf("Can't load track %s: %s\n", folder, reason);
}

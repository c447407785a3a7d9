// Telling the player about a failure, and going back to the title screen.
#include "frontend/player_notice.h"

#include <cstdio>

#include "frontend/frame_timing.h"
#include "frontend/loading_screen.h"
#include "frontend/main_loop.h"
#include "platform/log.h"
#include "platform/message_box.h"

namespace {

char notice[1280];

} // namespace

void tell_player_failure(const char* what_failed, const char* why)
{
    log_printf("%s: %s\n", what_failed, why);
    // Standard error gets "<what failed>: <why>" whether or not a box shows.
    show_message_box(what_failed, "%s", why);
    snprintf(notice, sizeof notice, "%s:\n%s", what_failed, why);
    draw_loading_screen(notice);
    return_to_title_screen();
}

void show_title_notice(const char* what, const char* why)
{
    snprintf(notice, sizeof notice, "%s:\n%s", what, why);
}

const char* title_notice()
{
    return notice;
}

void clear_title_notice()
{
    notice[0] = 0;
}

void return_to_title_screen()
{
    view_state = view_title;
    paused = 0;
    menu_screen = 0;
}

void report_track_load_failure(const char* folder, const char* reason)
{
    char what[320];
    snprintf(what, sizeof what, "Can't load track %.256s", folder);
    tell_player_failure(what, reason);
}

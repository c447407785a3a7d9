// The periodic report of which setup values changed, and the mark that the setup changed.
#include <cstring>

#include "core/console.h"
#include "frontend/main_loop.h"
#include "frontend/rider_setup.h"
#include "net/net_client.h"
#include "net/reliable_channel.h"
#include "net/server_messages.h"

// Sets the changed flag and, on a timer, turns the change table into one text line, a letter for
// each changed entry and '-' for the others, which goes out only when something changed.
void net_mark_setup_changed()
{
    net_client.setup_changed = 1;
}

void report_setup_changes()
{
    if (running_time < net_client.setup_report_time)
        return;
    // Moved on before the table is read, so an unchanged setup also waits out the interval.
    net_client.setup_report_time = running_time + setup_report_interval;
    static const char head[] = "[SPAM] Setup change ";
    // The NUL counted in the head's size makes room for the '\n', the extra 1 for the closing NUL.
    char text[sizeof head + setup_change_count + 1];
    memcpy(text, head, sizeof head - 1);
    char* p = text + sizeof head - 1;
    int any = 0;
    for (const setup_change_entry& entry : setup_change_table) {
        *p++ = entry.changed ? entry.letter : '-';
        any |= entry.changed != 0;
    }
    *p++ = '\n';
    *p = 0;
    if (!any)
        return;
    if (net_socket_open())
        net_queue_reliable(rmsg_chat, text, (int32_t)(p - text));
    else
        console_print(text);
    snapshot_setup_changes();
}

// The race server's text commands, tried in a fixed order.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bike/knockout_table.h"
#include "bike/race_shared.h"
#include "bike/rider_controls.h"
#include "core/console.h"
#include "core/vfs.h"
#include "frontend/main_loop.h"
#include "frontend/menu_items.h"
#include "frontend/rider_setup.h"
#include "net/net_client.h"
#include "net/server_messages.h"
#include "race/demo_file.h"
#include "race/demo_record.h"
#include "race/race_state.h"
#include "race/track_load.h"

namespace {

// Parses one text command from the race server and applies it to race settings, the knockout
// table, track erosion, the file upload or a pending redirect. run_server_command tries the
// commands in turn and stops at the first match; text that matches none is ignored without a
// message. The small readers above the commands advance through the arguments, and the command
// functions write straight into shared race and client state.
const char* skip_space(const char* p)
{
    while (*p && isspace((unsigned char)*p))
        p++;
    return p;
}

// After leading white space, `word` followed by white space or the end:
// the text after the word, else null.
const char* match_word(const char* text, const char* word)
{
    // "erode 3 1" matched against "erode" gives " 3 1", while "eroded" gives null because the word
    // must end there.
    const char* start = skip_space(text);
    const size_t n = strlen(word);
    if (strncmp(start, word, n) != 0)
        return nullptr;
    const char* after = start + n;
    return *after == 0 || isspace((unsigned char)*after) ? after : nullptr;
}

// "prefix %f": the number when one finite number follows the prefix.
int read_setting(const char* text, const char* prefix, float* out)
{
    const size_t n = strlen(prefix);
    if (strncmp(text, prefix, n) != 0)
        return 0;
    float value;
    if (sscanf(text + n, "%f", &value) != 1)
        return 0;
    // The -1 tells the caller that the command was recognised but its value is an infinity or NaN:
    // the setting keeps its value and no further command is tried.
    if (!std::isfinite(value))
        return -1;
    *out = value;
    return 1;
}

// One decimal integer after optional white space, advancing `p`; 0 when
// none is there. Values beyond long long saturate, and callers clamp.
int read_integer(const char** p, long long* out)
{
    const char* start = skip_space(*p);
    const char* digits = start + (*start == '+' || *start == '-');
    // Checked first because strtoll returns 0 when there are no digits, which would look like a
    // real zero.
    if (!isdigit((unsigned char)*digits))
        return 0;
    char* end;
    long long value = strtoll(start, &end, 10);
    *out = value;
    *p = end;
    return 1;
}

int32_t clamp_knockout(long long tics)
{
    // Clamped while still 64 bits wide, so a huge number cannot wrap when narrowed.
    return tics < 0 ? 0 : tics > knockout_limit ? knockout_limit : (int32_t)tics;
}

void no_arcade()
{
    server_disables_arcade = 1;
    if (arcade_choice.index)
        console_print("Arcade physics disabled");
    // The flag alone does not reach riders already in the race, so simulated ones are switched
    // over here.
    for (int32_t i = 0; i < RIDER_SLOTS; i++)
        if (race.slot_kinds[i] == SLOT_SIMULATED && race.riders[i])
            rider_set_arcade(race.riders[i], 0);
}

void knockout(const char* rest)
{
    int32_t last = 0;
    int32_t i = 0;
    long long value;
    // Stops at the first thing that is not a number or when the table is full.
    while (i < KNOCKOUT_ENTRIES && read_integer(&rest, &value)) {
        last = clamp_knockout(value);
        knockout_table[i++] = last;
    }
    // The last value fills the rest: "knockout 100 200" gives 100, then 200 to the end, if both
    // are within the limit. Without numbers the whole table becomes 0.
    for (; i < KNOCKOUT_ENTRIES; i++)
        knockout_table[i] = last;
}

void erode(const char* rest)
{
    long long id, amount;
    // Both values must fit in 32 bits, since they are narrowed below.
    if (!read_integer(&rest, &id) || !read_integer(&rest, &amount) || id < INT32_MIN || id > INT32_MAX ||
        amount < INT32_MIN || amount > INT32_MAX) {
        console_print("Malformed erode command received");
        return;
    }
    // The first number names the race, so a command meant for another race is dropped.
    if ((int32_t)id != net_client.race_id)
        return;
    const int32_t previous = race_erosion;
    race_erosion = (int32_t)amount;
    // Going from -1 to 0 is not written to the demo. Other changes are, and so is a repeated value
    // such as 0 to 0.
    if (!(previous == -1 && race_erosion == 0)) {
        char text[32];
        const int n = snprintf(text, sizeof text, "erode %d", (int)race_erosion);
        write_demo_record(DEMO_BLOCK_ERODE, text, n);
    }
    if (race_erosion > 0)
        track_load_state.track_reload_pending = 1;
}

void send_denied()
{
    console_print("Send file denied");
    // Cleared even when no file is open, so a later upload waits for its own "sendready".
    net_client.upload_ready = 0;
    if (net_client.upload_file) {
        vfs_close(net_client.upload_file);
        net_client.upload_file = nullptr;
        net_client.upload_text[0] = 0;
    }
}

void redirect(const char* rest)
{
    const char* host = skip_space(rest);
    // Stopping one short of the buffer size leaves room for the NUL. Trailing white space is then
    // trimmed.
    size_t n = strnlen(host, redirect_host_size - 1);
    while (n > 0 && isspace((unsigned char)host[n - 1]))
        n--;
    // A bare "redirect" names no host: it still falls due and the client
    // leaves, and the reset then has nowhere to connect to.
    memcpy(net_client.redirect_host, host, n);
    net_client.redirect_host[n] = 0;
    // Nothing disconnects here; the due time is left in the client record.
    net_client.redirect_due = running_time + redirect_delay;
    char line[64 + redirect_host_size];
    snprintf(line, sizeof line, "Redirecting to '%s' in 10 seconds", net_client.redirect_host);
    console_print(line);
}

} // namespace

void run_server_command(const char* text)
{
    const char* rest;
    float value;
    // This and "sendready" must match the whole text, whereas match_word allows surrounding space
    // and arguments.
    if (strcmp(text, "no_arcade") == 0)
        no_arcade();
    else if (int r = read_setting(text, "off_course_bias", &value); r != 0) {
        if (r > 0)
            off_course_bias = value;
    } else if (int r2 = read_setting(text, "off_course_scale", &value); r2 != 0) {
        if (r2 > 0)
            off_course_scale = value;
    } else if ((rest = match_word(text, "knockout")))
        knockout(rest);
    else if ((rest = match_word(text, "erode")))
        erode(rest);
    else if (strcmp(text, "sendready") == 0)
        net_client.upload_ready = 1;
    else if ((rest = match_word(text, "senddenied")))
        send_denied();
    else if ((rest = match_word(text, "redirect")))
        redirect(rest);
}

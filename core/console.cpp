/*
 * Sends each message to the log and a fixed ring of lines, while a separate count of the newest
 * lines shrinks as frame_clock passes the expiry.
 */
#include "core/console.h"

#include "platform/log.h"

#include <cstring>

console_ring console = {};
int32_t spam_hidden = 1;
int32_t message_lines = 5;
double frame_clock = 0.0;

static const double first_expiry_seconds = 2.0;
static const double next_expiry_seconds = 5.0;

void console_print(const char* text)
{
    if (spam_hidden && strstr(text, "[SPAM]"))
        return;

    size_t length = strlen(text);
    // 27 is the escape character; a text holding it may change terminal colours, so a reset
    // follows.
    const char* reset = strchr(text, 27) ? "\033[0m" : "";
    if (length > 0 && text[length - 1] == '\n')
        log_printf("%s%s", text, reset);
    else
        log_printf("%s%s\n", text, reset);

    char* line = console.lines[console.write_index];
    size_t kept = length < console_line_bytes - 1 ? length : console_line_bytes - 1;
    memcpy(line, text, kept);
    line[kept] = 0;
    console.write_index = (console.write_index + 1) % console_ring_lines;

    if (console.hud_count < message_lines)
        console.hud_count++;
    console.hud_expiry = frame_clock + first_expiry_seconds;
}

void console_hud_expire_step()
{
    // A message at 10 s sets expiry 12; a step at 12.1 drops one line and sets 17.1.
    if (frame_clock > console.hud_expiry && console.hud_count > 0) {
        console.hud_count--;
        console.hud_expiry = frame_clock + next_expiry_seconds;
    }
}

const char* console_line_back(int k)
{
    // Adding the ring size corrects a negative remainder: write_index 0 with k = 1 gives -1, then
    // 999.
    int index = ((console.write_index - k) % console_ring_lines + console_ring_lines) % console_ring_lines;
    return console.lines[index];
}

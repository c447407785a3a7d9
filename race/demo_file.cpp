// The demo record shared by recording and playback, and the format's fields.
#include "race/demo_file.h"

#include <cstdio>

demo_file demo;

const char* const default_demo_file = "@demos/default.qzdemo";

int demo_playback_version()
{
    return demo.read ? demo.version : LONG_FRAME_VERSION;
}

int format_demo_first_line(char* out, int size, int32_t riders, int32_t race_length, int32_t laps,
                           int32_t gate_drop)
{
    int n = snprintf(out, (size_t)size, "QZ%02d %d %d %d %4d\n", (int)DEMO_VERSION, riders, race_length, laps,
                     gate_drop);
    // snprintf returns the length it wanted, so a result of size or more means a cut line, which
    // gives 0 just as an error does.
    return n > 0 && n < size ? n : 0;
}

void put_demo_int32(uint8_t* p, int32_t v)
{
    // Going through unsigned gives the same bytes on any machine: -2 is stored as fe ff ff ff.
    uint32_t u = (uint32_t)v;
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(u >> (8 * i));
}

int32_t get_demo_int32(const uint8_t* p)
{
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

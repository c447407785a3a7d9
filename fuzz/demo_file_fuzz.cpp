// Plays arbitrary bytes as a demo file: the header, then the race clock run
// forward in steps with the reader keeping ahead of it, and seeks back along
// the chain of blocks now and then, as the rewind key does.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bike/race_shared.h"
#include "bike/state_history.h"
#include "race/demo_file.h"
#include "race/demo_playback.h"
#include "race/race_state.h"
#include "terrain/erode_queue.h"

static char path[64];

static void remove_file()
{
    unlink(path);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16) return 0;
    if (!path[0]) {
        snprintf(path, sizeof path, "/tmp/velmoor_demo_fuzz_%d.qzdemo", (int)getpid());
        atexit(remove_file);
    }
    FILE* file = fopen(path, "wb");
    if (!file) return 0;
    fwrite(data, 1, size, file);
    fclose(file);

    reset_race_status();
    race.tic_length = 1.0 / 128;
    race.current_tic = 0;
    demo.playback_file = path;
    if (open_demo_playback()) {
        for (int32_t i = 0; i < demo_rider_count(); i++) map_demo_rider(i, i);
        for (int step = 0; step < 400; step++) {
            read_demo_tic();
            if (step % 50 == 49) {
                const int32_t t = race.current_tic / 2;
                if (reposition_demo_playback(t)) demo.next_block_tic = t;
                race.current_tic = t;
                clear_state_histories();
            }
            race.current_tic += 8;
        }
    }
    forget_demo_playback();
    demo.playback_file = nullptr;
    clear_state_histories();
    erosion_queue_reset();
    return 0;
}

// Plays arbitrary bytes as a demo file: the header, then the race clock run
// forward in steps with the reader keeping ahead of it, and seeks back along
// the chain of blocks now and then, as the rewind key does. The same bytes
// are then kept as a recording cut short would be, and what is kept plays.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "bike/race_shared.h"
#include "bike/state_history.h"
#include "race/demo_file.h"
#include "race/demo_playback.h"
#include "race/demo_record.h"
#include "race/race_state.h"
#include "terrain/erode_queue.h"

static char path[64], cut_path[64], kept_path[64];

static void remove_file()
{
    unlink(path);
    unlink(cut_path);
    unlink(kept_path);
}

// Plays the demo at `name` as far as it goes, seeking back now and then.
static void play(const char* name)
{
    reset_race_status();
    race.tic_length = 1.0 / 128;
    race.current_tic = 0;
    demo.playback_file = name;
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
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16) return 0;
    if (!path[0]) {
        snprintf(path, sizeof path, "/tmp/velmoor_demo_fuzz_%d.qzdemo", (int)getpid());
        snprintf(cut_path, sizeof cut_path, "/tmp/velmoor_demo_fuzz_%d.qzdemo.tmp", (int)getpid());
        snprintf(kept_path, sizeof kept_path, "/tmp/velmoor_demo_fuzz_%d_kept.qzdemo", (int)getpid());
        atexit(remove_file);
    }
    // The bytes as a demo, then as a recording cut short: what is kept of
    // it must play too.
    for (const char* name : {path, cut_path}) {
        FILE* file = fopen(name, "wb");
        if (!file) return 0;
        fwrite(data, 1, size, file);
        fclose(file);
    }
    play(path);
    if (keep_cut_recording(cut_path, kept_path)) play(kept_path);
    unlink(cut_path);
    unlink(kept_path);
    return 0;
}

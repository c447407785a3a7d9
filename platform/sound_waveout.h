// The waveOut driver: an audio thread of its own mixes 1/64-second fragments
// with the software mixer and queues them on the wave device, at most the
// mix-ahead (the option "sound-mixahead", 125 ms by default) ahead of it.
// Every voice operation takes the audio mutex the thread mixes under.
#pragma once
#include "platform/audio_device.h"

#include <cstdint>

// The device the next open uses; NULL goes back to the SDL2 device.
void waveout_use_device(const wave_device_ops* device);

struct waveout_status {
    int open;
    int stereo;
    int32_t rate;
    int32_t voice_budget;
    int32_t frames_per_fragment;
    int32_t fragments_ahead;
    uint32_t fragments_written;
    int error;
};
waveout_status waveout_get_status();

// The wave output device the waveOut driver writes to: a queue of fragments
// that the device plays in order, marking each one done once it has consumed
// it. The default device runs on SDL2 audio; tests put a device of their own
// in its place.
#pragma once
#include <atomic>
#include <cstdint>

enum : uint32_t {
    wave_header_done = 1,     // set by the device once the fragment is consumed
    wave_header_prepared = 2, // set by prepare, needed for write
    wave_header_queued = 4,   // in the device's queue
};

struct wave_header {
    uint8_t* data;
    uint32_t length;
    std::atomic<uint32_t> flags;
};

struct wave_device_ops {
    // 1 and the product name and channel count (1 or 2) when there is a
    // device; 0 when there is none.
    int (*get_caps)(char* product, int product_size, int* channels);
    // 8-bit unsigned PCM at the rate with 1 or 2 channels. 1 on success.
    int (*open)(int32_t rate, int channels);
    int (*prepare)(wave_header* header);
    int (*unprepare)(wave_header* header);
    // Queues a prepared fragment behind those already queued; clears done.
    int (*write)(wave_header* header);
    // Drops every queued fragment, marking each one done.
    void (*reset)();
    void (*close)();
    // The waits between looks at a fragment's done flag.
    void (*sleep_ms)(int32_t milliseconds);
};

// The device over SDL2 audio (the system's default output).
const wave_device_ops* sdl_wave_device();

// Sound buffers mixed by the system: the stand-in for the per-voice buffers
// the DirectSound driver plays. Each buffer holds 8-bit unsigned mono data at
// its own frequency, with a volume and a pan in millibels (hundredths of a
// decibel of attenuation, 0 full, -10000 silent) and a play cursor; the
// device mixes every playing buffer into one SDL2 audio output. Duplicates
// share their original's data and play independently.
#pragma once
#include <cstdint>

struct sound_buffer_device;
struct sound_buffer;

enum sound_buffer_result {
    sound_buffer_ok = 0,
    sound_buffer_lost = 1,  // the buffer's memory was taken away: restore and refill it
    sound_buffer_error = 2, // a bad argument or a control the buffer was made without
};

enum : uint32_t {
    sound_buffer_control_frequency = 1,
    sound_buffer_control_pan = 2,
    sound_buffer_control_volume = 4,
};

constexpr int32_t sound_buffer_min_frequency = 100;
constexpr int32_t sound_buffer_max_frequency = 200000;

// Over the system's default output; NULL when there is none.
sound_buffer_device* sound_buffer_device_open();
// Without an output: nothing plays until sound_buffer_device_render is called.
sound_buffer_device* sound_buffer_device_open_offline(int32_t output_rate);
// Buffers still alive keep their memory until they are released.
void sound_buffer_device_release(sound_buffer_device* device);
int32_t sound_buffer_device_rate(const sound_buffer_device* device);
// Mixes the next frames of every playing buffer as interleaved 16-bit stereo.
void sound_buffer_device_render(sound_buffer_device* device, int16_t* output, int32_t frames);
// What the system does when another program takes the device for itself:
// every buffer stops and loses its data until it is restored.
void sound_buffer_device_lose_buffers(sound_buffer_device* device);

// Frequency 0 is refused; the volume starts at 0 and the pan at 0 (centre).
int sound_buffer_create(sound_buffer_device* device, uint32_t bytes, int32_t frequency, uint32_t controls,
                        sound_buffer** created);
int sound_buffer_duplicate(sound_buffer* original, sound_buffer** duplicate);
void sound_buffer_release(sound_buffer* buffer);

// Locks `bytes` bytes from `offset` for writing, as one region or, when the
// span wraps past the end, two. The device does not mix until unlock.
int sound_buffer_lock(sound_buffer* buffer, uint32_t offset, uint32_t bytes, uint8_t** first,
                      uint32_t* first_bytes, uint8_t** second, uint32_t* second_bytes);
int sound_buffer_unlock(sound_buffer* buffer);
// Gives a lost buffer its memory back; the data must be written again.
int sound_buffer_restore(sound_buffer* buffer);

int sound_buffer_set_position(sound_buffer* buffer, uint32_t play_cursor);
int sound_buffer_get_position(sound_buffer* buffer, uint32_t* play_cursor);
int sound_buffer_play(sound_buffer* buffer, int looping);
int sound_buffer_stop(sound_buffer* buffer);
// 0 goes back to the frequency the buffer was made with.
int sound_buffer_set_frequency(sound_buffer* buffer, int32_t frequency);
int sound_buffer_set_volume(sound_buffer* buffer, int32_t millibels); // -10000..0
int sound_buffer_set_pan(sound_buffer* buffer, int32_t millibels);    // -10000 (left)..10000

struct sound_buffer_state {
    uint32_t bytes;
    int32_t frequency;
    int32_t volume;
    int32_t pan;
    int playing;
    int looping;
    int lost;
    const uint8_t* data;
};
sound_buffer_state sound_buffer_get_state(sound_buffer* buffer);

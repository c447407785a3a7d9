// The sound driver interface. All sound goes through one table of sixteen
// operations; one driver is current at a time and the wrappers below
// dispatch to it. A voice is a playable sound made from 8-bit unsigned mono
// data (128 is silence); voices made from one sample share its data.
#pragma once
#include <cstdint>

struct display;      // the window object; the sound drivers here never need it
struct voice;        // a driver's voice record
struct sound_handle; // a driver's own state

// The order of the slots is part of the interface.
struct sound_driver {
    sound_handle* (*open)(display* owner);
    sound_handle* (*open_readback)(display* owner, int32_t output_rate, int32_t frames_per_block);
    void (*close)(sound_handle* handle);
    int (*update)(sound_handle* handle);
    // One mixed block (frames x 2 bytes, left then right), or NULL.
    const uint8_t* (*render)(sound_handle* handle);
    // Rate 0: the data is taken at the driver's own rate.
    voice* (*create_sample)(sound_handle* handle, int32_t length, const uint8_t* data, int32_t rate);
    voice* (*create_voice)(voice* original);
    void (*free)(voice* v);
    int (*play)(voice* v);
    int (*stop)(voice* v);
    int (*set_rate)(voice* v, int32_t rate);
    int (*set_volume)(voice* v, int32_t volume); // 0..0x7fff
    int (*set_pan)(voice* v, int32_t pan);       // -0x8000 (left) .. 0x7fff (right)
    int (*set_loop)(voice* v, int32_t flag);
    int32_t (*get_position)(voice* v); // bytes from the sample's start, 0 when not playing
    // Copies new bytes into the sample as a ring starting at the offset.
    int (*write)(voice* v, int32_t length, const uint8_t* data, int32_t offset);
};

extern const sound_driver readback_sound_driver;
extern const sound_driver dsound_sound_driver;
extern const sound_driver waveout_sound_driver;

// The recording made with the readback driver: 8-bit unsigned interleaved
// stereo, one block per tic of 1/128 s.
constexpr int32_t record_audio_rate = 88320;
constexpr int32_t record_audio_frames_per_tic = 690;

// NULL when no driver is open.
const sound_driver* current_sound_driver();

// Opens an output driver: DirectSound when the option "dsnd" (default on)
// allows it and it opens, else waveOut when the option "waveout" (default on)
// allows it. NULL when a driver is already current or none opens.
sound_handle* sound_open(display* owner);

// Opens the readback driver, which plays nothing and hands out one mixed block
// per sound_render. NULL when a driver is already current or the open fails.
sound_handle* sound_open_readback(display* owner, int32_t output_rate, int32_t frames_per_block);

// The wrappers of the current driver's slots. Without a current driver they do
// nothing and give 0 or NULL. sound_close leaves no driver current.
void sound_close(sound_handle* handle);
int sound_update(sound_handle* handle);
const uint8_t* sound_render(sound_handle* handle);
voice* sound_create_sample(sound_handle* handle, int32_t length, const uint8_t* data, int32_t rate);
voice* sound_create_voice(voice* original);
void sound_free(voice* v);
int sound_play(voice* v);
int sound_stop(voice* v);
int sound_set_rate(voice* v, int32_t rate);
int sound_set_volume(voice* v, int32_t volume);
int sound_set_pan(voice* v, int32_t pan);
int sound_set_loop(voice* v, int32_t flag);
int32_t sound_get_position(voice* v);
int sound_write(voice* v, int32_t length, const uint8_t* data, int32_t offset);

// The system's audio output that the wave device and the sound buffers play
// through: SDL2's by default. An output asks its callback for the next bytes
// at its own pace, under its lock; the waveOut driver's waits between looks
// at its fragments pass on the output's clock too. Tests put in an output
// whose clock moves only when they move it, so what reaches the output does
// not depend on how busy the machine is.
#pragma once
#include <SDL2/SDL.h>

#include <cstdint>

struct audio_output_ops {
    // Opens with want's format, callback and user data, allowing the format
    // changes SDL_OpenAudioDevice takes; *have gets what was opened. The
    // output starts playing at once. 0 when it could not be opened.
    uint32_t (*open)(const SDL_AudioSpec* want, SDL_AudioSpec* have, int allowed_changes);
    // The callback never runs between lock and unlock.
    void (*lock)(uint32_t output);
    void (*unlock)(uint32_t output);
    // Once closed, the callback is not called again.
    void (*close)(uint32_t output);
    // A wait of a thread that waits for the output to play.
    void (*sleep_ms)(int32_t milliseconds);
};

// The output the next open uses; NULL goes back to SDL2's.
void audio_output_use(const audio_output_ops* ops);
const audio_output_ops* audio_output();

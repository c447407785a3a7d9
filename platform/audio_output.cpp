// The default audio output: SDL2's audio device, its thread and the real clock.
#include "platform/audio_output.h"

#include <chrono>
#include <thread>

// A successful open keeps one use of SDL's audio subsystem, which close gives back; a failed one
// gives it back at once.
static uint32_t sdl_output_open(const SDL_AudioSpec* want, SDL_AudioSpec* have, int allowed_changes)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return 0;
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, want, have, allowed_changes);
    if (!id) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    // SDL opens a device paused, and a paused device does not call the callback.
    SDL_PauseAudioDevice(id, 0);
    return id;
}

static void sdl_output_lock(uint32_t output)
{
    SDL_LockAudioDevice(output);
}

static void sdl_output_unlock(uint32_t output)
{
    SDL_UnlockAudioDevice(output);
}

static void sdl_output_close(uint32_t output)
{
    SDL_CloseAudioDevice(output);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

static void sdl_output_sleep_ms(int32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

static const audio_output_ops sdl_output = {
    sdl_output_open, sdl_output_lock, sdl_output_unlock, sdl_output_close, sdl_output_sleep_ms,
};

static const audio_output_ops* current_output = &sdl_output;

// The wave device looks the table up again for each call, so a change while an output is open
// would send its lock and close to the wrong table.
void audio_output_use(const audio_output_ops* ops)
{
    current_output = ops ? ops : &sdl_output;
}

const audio_output_ops* audio_output()
{
    return current_output;
}

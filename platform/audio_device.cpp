/*
 * Plays fragments by reference: write puts a header's pointer into a ring, and the output's
 * callback copies the bytes out and turns the header's queued flag into done. The caller keeps
 * ownership, so header and data must stay valid until done is set. The ring and head_offset are
 * shared with the output's thread. Write and reset change them under the output's lock, open
 * clears them before there is a device, and close empties them after the callback has ended.
 */
#include "platform/audio_device.h"

#include "platform/audio_output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Fragments waiting to be played, oldest first. The output's callback consumes
// them on the output's own thread; the queue is guarded by the output's lock.
namespace {
constexpr int queue_capacity = 128;
uint32_t device = 0; // the open output, 0 none
uint8_t silence = 128;
wave_header* queue[queue_capacity];
int queue_head = 0;
int queue_count = 0;
uint32_t head_offset = 0; // bytes of the oldest fragment already consumed
} // namespace

// Needs a non-empty queue, and either the output's lock or a closed device. The new flags go out
// in one atomic store, so a polling thread does not see the fragment as neither queued nor done.
static void finish_head()
{
    wave_header* header = queue[queue_head];
    header->flags = (header->flags & ~wave_header_queued) | wave_header_done;
    queue_head = (queue_head + 1) % queue_capacity;
    queue_count--;
    head_offset = 0;
}

// A request may span fragments and a fragment may span requests. With 300 and 400 bytes queued, a
// request for 512 finishes the first, takes 212 from the second and leaves head_offset at 212.
static void SDLCALL consume(void*, Uint8* stream, int length)
{
    while (length > 0 && queue_count > 0) {
        wave_header* header = queue[queue_head];
        uint32_t left = header->length - head_offset;
        uint32_t take = std::min<uint32_t>(left, (uint32_t)length);
        memcpy(stream, header->data + head_offset, take);
        stream += take;
        length -= (int)take;
        head_offset += take;
        // A fragment of length 0 is retired here too; left at the head it would keep the loop
        // running without progress.
        if (head_offset >= header->length)
            finish_head();
    }
    // SDL2 does not clear the buffer beforehand, so the part no fragment covers must be filled.
    if (length > 0)
        memset(stream, silence, (size_t)length);
}

static int sdl_get_caps(char* product, int product_size, int* channels)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return 0;
    const char* name = SDL_GetNumAudioDevices(0) > 0 ? SDL_GetAudioDeviceName(0, 0) : nullptr;
    snprintf(product, (size_t)product_size, "%s (%s)", name ? name : "default output",
             SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "no driver");
    *channels = 2;
    SDL_AudioSpec spec;
    char* default_name = nullptr;
    if (SDL_GetDefaultAudioInfo(&default_name, &spec, 0) == 0) {
        *channels = spec.channels >= 2 ? 2 : 1;
        SDL_free(default_name);
    }
    // SDL counts a subsystem's users, so this only undoes the start above and leaves an open
    // output running.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 1;
}

static int sdl_open(int32_t rate, int channels)
{
    if (device)
        return 0;
    SDL_AudioSpec want;
    SDL_AudioSpec have;
    SDL_zero(want);
    want.freq = rate;
    want.format = AUDIO_U8;
    want.channels = (Uint8)channels;
    want.samples = 512;
    want.callback = consume;
    queue_head = 0;
    queue_count = 0;
    head_offset = 0;
    // No format changes allowed: SDL converts to what the hardware needs, so
    // the fragments keep the layout the driver mixed.
    device = audio_output()->open(&want, &have, 0);
    if (!device)
        return 0;
    silence = have.silence;
    return 1;
}

static int sdl_prepare(wave_header* header)
{
    header->flags |= wave_header_prepared;
    return 1;
}

static int sdl_unprepare(wave_header* header)
{
    // The callback may still be reading a queued fragment, so its owner must not get it back yet.
    if (header->flags & wave_header_queued)
        return 0;
    header->flags &= ~wave_header_prepared;
    return 1;
}

static int sdl_write(wave_header* header)
{
    if (!device || !(header->flags & wave_header_prepared) || (header->flags & wave_header_queued))
        return 0;
    audio_output()->lock(device);
    int written = 0;
    // A full ring refuses the fragment and leaves its flags alone. With the head at 120 and 10
    // waiting, the new one lands in slot 130 % 128 = 2.
    if (queue_count < queue_capacity) {
        header->flags = (header->flags & ~wave_header_done) | wave_header_queued;
        queue[(queue_head + queue_count) % queue_capacity] = header;
        queue_count++;
        written = 1;
    }
    audio_output()->unlock(device);
    return written;
}

static void sdl_reset()
{
    if (!device)
        return;
    audio_output()->lock(device);
    while (queue_count > 0)
        finish_head();
    audio_output()->unlock(device);
}

static void sdl_close()
{
    if (!device)
        return;
    // Closing comes first: with the callback ended, the fragments left can be marked done without
    // the lock.
    audio_output()->close(device);
    device = 0;
    while (queue_count > 0)
        finish_head();
}

static void sdl_sleep_ms(int32_t milliseconds)
{
    audio_output()->sleep_ms(milliseconds);
}

const wave_device_ops* sdl_wave_device()
{
    static const wave_device_ops ops = {
        sdl_get_caps, sdl_open, sdl_prepare, sdl_unprepare, sdl_write, sdl_reset, sdl_close, sdl_sleep_ms,
    };
    return &ops;
}

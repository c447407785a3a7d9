/*
 * Mixes 8-bit mono buffers into 16-bit stereo, either from the audio output's callback or when an
 * offline device is asked to render. A device lists its buffers, and each buffer points to sample
 * bytes that it may share with duplicates. The setters change gains, frequency and cursor under
 * the device's lock, and the mixer reads them for its next chunk. Lifetimes are counted: the
 * sample bytes go with the last buffer that uses them, and a released device goes with its last
 * buffer.
 */
#include "platform/sound_buffers.h"

#include "platform/audio_output.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The sample bytes behind a buffer and its duplicates. The count is the number of buffers pointing
// here, and the buffer that brings it to 0 frees both the bytes and this record.
struct shared_data {
    int reference_count;
    uint32_t bytes;
    uint8_t* data;
};

} // namespace

// One playable buffer. Position, gains and flags are its own, while the bytes belong to the shared
// record. The cursor stays below the shared size, which is what keeps the mixer's reads inside the
// data.
struct sound_buffer {
    sound_buffer_device* device;
    shared_data* shared;
    uint32_t controls;
    int32_t created_frequency;
    int32_t frequency;
    int32_t volume;
    int32_t pan;
    // Both gains are derived from volume and pan by update_gains, so a change to either field must
    // be followed by that call.
    float left_gain;
    float right_gain;
    uint64_t cursor; // 32.32 fixed point, in bytes
    int playing;
    int looping;
    int lost;
    // Set while the caller holds the device's lock between sound_buffer_lock and
    // sound_buffer_unlock.
    int locked;
};

struct sound_buffer_device {
    uint32_t output; // the audio output, 0 when offline
    int32_t rate;
    // Set once the owner has let go of the device. No new buffers are made from then on, and the
    // release of the last remaining one deletes the device.
    int released;
    std::vector<sound_buffer*> buffers;
};

// The output's callback mixes on the output's thread: every change to a buffer
// (and the span from lock to unlock) happens under the device's lock.
static void lock_device(sound_buffer_device* device)
{
    // An offline device has no callback thread, so there is nothing to lock against.
    if (device->output)
        audio_output()->lock(device->output);
}

static void unlock_device(sound_buffer_device* device)
{
    if (device->output)
        audio_output()->unlock(device->output);
}

static float gain_of(int32_t millibels)
{
    // 2000 millibels are a factor of ten in amplitude, so -2000 gives 0.1. The bottom of the range
    // is made exactly 0, where the formula would still leave 0.00001.
    return millibels <= -10000 ? 0.0f : (float)std::pow(10.0, millibels / 2000.0);
}

static void update_gains(sound_buffer* buffer)
{
    float gain = gain_of(buffer->volume);
    buffer->left_gain = gain * (buffer->pan > 0 ? gain_of(-buffer->pan) : 1.0f);
    buffer->right_gain = gain * (buffer->pan < 0 ? gain_of(buffer->pan) : 1.0f);
}

// Takes at most 256 frames, the size of the two sum arrays. The voices are summed as floats and
// clamped only at the end, so loud voices can cancel each other before clipping.
static void mix_chunk(sound_buffer_device* device, int16_t* output, int32_t frames)
{
    float left[256] = {};
    float right[256] = {};
    for (sound_buffer* buffer : device->buffers) {
        if (!buffer->playing || buffer->lost)
            continue;
        const uint8_t* data = buffer->shared->data;
        uint64_t size = (uint64_t)buffer->shared->bytes << 32;
        // Bytes to advance per output frame, in 32.32 fixed point. A buffer at 22050 on a 44100
        // device steps by 0x80000000, half a byte, so each byte is heard for two frames.
        uint64_t step = ((uint64_t)buffer->frequency << 32) / (uint64_t)device->rate;
        for (int32_t i = 0; i < frames; i++) {
            // Moves unsigned 8-bit data to the signed 16-bit range: 128 becomes 0, 0 becomes
            // -32768 and 255 becomes 32512.
            float sample = (float)((int)data[buffer->cursor >> 32] - 128) * 256.0f;
            left[i] += sample * buffer->left_gain;
            right[i] += sample * buffer->right_gain;
            buffer->cursor += step;
            if (buffer->cursor >= size) {
                if (buffer->looping) {
                    // The remainder keeps the fraction of a byte, so the loop does not drift. It
                    // also copes with a step longer than the whole buffer, which a single
                    // subtraction would not.
                    buffer->cursor %= size;
                } else {
                    buffer->playing = 0;
                    // A buffer that has run out is left at the start, so playing it again needs no
                    // rewind.
                    buffer->cursor = 0;
                    break;
                }
            }
        }
    }
    for (int32_t i = 0; i < frames; i++) {
        output[2 * i] = (int16_t)std::clamp(std::lround(left[i]), -32768L, 32767L);
        output[2 * i + 1] = (int16_t)std::clamp(std::lround(right[i]), -32768L, 32767L);
    }
}

static void mix_into(sound_buffer_device* device, int16_t* output, int32_t frames)
{
    while (frames > 0) {
        int32_t chunk = std::min(frames, 256);
        mix_chunk(device, output, chunk);
        output += 2 * chunk;
        frames -= chunk;
    }
}

static void SDLCALL fill_output(void* context, Uint8* stream, int length)
{
    // A frame is two 16-bit samples, so 2048 bytes are 512 frames. No lock is taken here: the
    // mixing relies on the output holding its lock during the callback.
    mix_into((sound_buffer_device*)context, (int16_t*)stream, length / 4);
}

sound_buffer_device* sound_buffer_device_open()
{
    auto* device = new (std::nothrow) sound_buffer_device{};
    if (!device)
        return nullptr;
    SDL_AudioSpec want;
    SDL_AudioSpec have;
    SDL_zero(want);
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = fill_output;
    want.userdata = device;
    device->rate = want.freq;
    // Only the frequency may differ from the request, so the callback can count on 16-bit stereo.
    // The rate actually obtained is stored below.
    device->output = audio_output()->open(&want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device->output) {
        delete device;
        return nullptr;
    }
    // The output already calls back, but there is no buffer to mix yet.
    lock_device(device);
    device->rate = have.freq;
    unlock_device(device);
    return device;
}

sound_buffer_device* sound_buffer_device_open_offline(int32_t output_rate)
{
    if (output_rate <= 0)
        return nullptr;
    auto* device = new (std::nothrow) sound_buffer_device{};
    if (device)
        device->rate = output_rate;
    return device;
}

void sound_buffer_device_release(sound_buffer_device* device)
{
    if (!device)
        return;
    if (device->output) {
        // The output is closed first, so that no callback is left using the device when it is
        // deleted. With output at 0 the lock functions then do nothing for the buffers that
        // remain.
        audio_output()->close(device->output);
        device->output = 0;
    }
    device->released = 1;
    if (device->buffers.empty())
        delete device;
}

int32_t sound_buffer_device_rate(const sound_buffer_device* device)
{
    return device->rate;
}

void sound_buffer_device_render(sound_buffer_device* device, int16_t* output, int32_t frames)
{
    lock_device(device);
    mix_into(device, output, frames);
    unlock_device(device);
}

void sound_buffer_device_lose_buffers(sound_buffer_device* device)
{
    lock_device(device);
    for (sound_buffer* buffer : device->buffers) {
        buffer->lost = 1;
        buffer->playing = 0;
    }
    unlock_device(device);
}

static sound_buffer* new_buffer(sound_buffer_device* device, shared_data* shared)
{
    auto* buffer = new (std::nothrow) sound_buffer{};
    if (!buffer)
        return nullptr;
    buffer->device = device;
    buffer->shared = shared;
    lock_device(device);
    // The count goes up only after the buffer is in the list. On failure the shared data is
    // therefore untouched, and the caller decides whether to free it.
    try {
        device->buffers.push_back(buffer);
    } catch (const std::bad_alloc&) {
        unlock_device(device);
        delete buffer;
        return nullptr;
    }
    shared->reference_count++;
    unlock_device(device);
    return buffer;
}

int sound_buffer_create(sound_buffer_device* device, uint32_t bytes, int32_t frequency, uint32_t controls,
                        sound_buffer** created)
{
    *created = nullptr;
    if (!device || device->released || bytes == 0 || frequency < sound_buffer_min_frequency ||
        frequency > sound_buffer_max_frequency)
        return sound_buffer_error;
    auto* shared = (shared_data*)malloc(sizeof(shared_data));
    uint8_t* data = (uint8_t*)malloc(bytes);
    if (!shared || !data) {
        free(shared);
        free(data);
        return sound_buffer_error;
    }
    memset(data, 128, bytes);
    // new_buffer raises this to 1.
    shared->reference_count = 0;
    shared->bytes = bytes;
    shared->data = data;
    sound_buffer* buffer = new_buffer(device, shared);
    if (!buffer) {
        free(data);
        free(shared);
        return sound_buffer_error;
    }
    buffer->controls = controls;
    buffer->created_frequency = frequency;
    buffer->frequency = frequency;
    update_gains(buffer);
    *created = buffer;
    return sound_buffer_ok;
}

int sound_buffer_duplicate(sound_buffer* original, sound_buffer** duplicate)
{
    *duplicate = nullptr;
    if (!original || original->device->released)
        return sound_buffer_error;
    sound_buffer* buffer = new_buffer(original->device, original->shared);
    if (!buffer)
        return sound_buffer_error;
    // The cursor and the playing flag are not copied, so a duplicate starts out stopped at the
    // beginning even while its original plays.
    lock_device(original->device);
    buffer->controls = original->controls;
    buffer->created_frequency = original->created_frequency;
    buffer->frequency = original->frequency;
    buffer->volume = original->volume;
    buffer->pan = original->pan;
    buffer->lost = original->lost;
    update_gains(buffer);
    unlock_device(original->device);
    *duplicate = buffer;
    return sound_buffer_ok;
}

void sound_buffer_release(sound_buffer* buffer)
{
    if (!buffer)
        return;
    sound_buffer_device* device = buffer->device;
    // A buffer released between lock and unlock still holds the device's lock, which has to be
    // given back or the mixer would stay blocked.
    if (buffer->locked)
        unlock_device(device);
    lock_device(device);
    auto& list = device->buffers;
    list.erase(std::remove(list.begin(), list.end(), buffer), list.end());
    if (--buffer->shared->reference_count == 0) {
        free(buffer->shared->data);
        free(buffer->shared);
    }
    unlock_device(device);
    delete buffer;
    // Checked after the unlock, because unlocking still reads the device.
    if (device->released && device->buffers.empty())
        delete device;
}

int sound_buffer_lock(sound_buffer* buffer, uint32_t offset, uint32_t bytes, uint8_t** first,
                      uint32_t* first_bytes, uint8_t** second, uint32_t* second_bytes)
{
    uint32_t size = buffer->shared->bytes;
    if (buffer->locked || offset >= size || bytes == 0 || bytes > size)
        return sound_buffer_error;
    // On success the lock stays held when this function returns, and sound_buffer_unlock gives it
    // back. The lost case returns it at once, so the caller must not unlock then.
    lock_device(buffer->device);
    if (buffer->lost) {
        unlock_device(buffer->device);
        return sound_buffer_lost;
    }
    // For a buffer of 100 bytes, offset 80 and 50 bytes give a first region of 20 bytes at 80 and
    // a second of 30 at the start. Without a wrap the second is null with 0 bytes.
    uint8_t* data = buffer->shared->data;
    *first = data + offset;
    *first_bytes = std::min(bytes, size - offset);
    *second = *first_bytes < bytes ? data : nullptr;
    *second_bytes = bytes - *first_bytes;
    buffer->locked = 1;
    return sound_buffer_ok;
}

int sound_buffer_unlock(sound_buffer* buffer)
{
    if (!buffer->locked)
        return sound_buffer_error;
    buffer->locked = 0;
    unlock_device(buffer->device);
    return sound_buffer_ok;
}

int sound_buffer_restore(sound_buffer* buffer)
{
    lock_device(buffer->device);
    // A buffer that is not lost keeps its data. Duplicates have lost flags of their own and are
    // restored one by one, but the bytes silenced here are the ones they share.
    if (buffer->lost) {
        buffer->lost = 0;
        memset(buffer->shared->data, 128, buffer->shared->bytes);
    }
    unlock_device(buffer->device);
    return sound_buffer_ok;
}

int sound_buffer_set_position(sound_buffer* buffer, uint32_t play_cursor)
{
    // Refusing a position at or past the end keeps the cursor inside the data for the mixer.
    if (play_cursor >= buffer->shared->bytes)
        return sound_buffer_error;
    lock_device(buffer->device);
    buffer->cursor = (uint64_t)play_cursor << 32;
    unlock_device(buffer->device);
    return sound_buffer_ok;
}

int sound_buffer_get_position(sound_buffer* buffer, uint32_t* play_cursor)
{
    lock_device(buffer->device);
    *play_cursor = (uint32_t)(buffer->cursor >> 32);
    unlock_device(buffer->device);
    return sound_buffer_ok;
}

int sound_buffer_play(sound_buffer* buffer, int looping)
{
    lock_device(buffer->device);
    int result = sound_buffer_lost;
    if (!buffer->lost) {
        // Playing does not rewind: it goes on from the cursor, so a caller who wants the start
        // sets the position first.
        buffer->playing = 1;
        buffer->looping = looping ? 1 : 0;
        result = sound_buffer_ok;
    }
    unlock_device(buffer->device);
    return result;
}

int sound_buffer_stop(sound_buffer* buffer)
{
    lock_device(buffer->device);
    // The cursor stays where it is, so a later play resumes from there.
    buffer->playing = 0;
    unlock_device(buffer->device);
    return sound_buffer_ok;
}

int sound_buffer_set_frequency(sound_buffer* buffer, int32_t frequency)
{
    if (!(buffer->controls & sound_buffer_control_frequency))
        return sound_buffer_error;
    // Replaced before the range check, which would refuse 0.
    if (frequency == 0)
        frequency = buffer->created_frequency;
    if (frequency < sound_buffer_min_frequency || frequency > sound_buffer_max_frequency)
        return sound_buffer_error;
    lock_device(buffer->device);
    buffer->frequency = frequency;
    unlock_device(buffer->device);
    return sound_buffer_ok;
}

int sound_buffer_set_volume(sound_buffer* buffer, int32_t millibels)
{
    if (!(buffer->controls & sound_buffer_control_volume) || millibels < -10000 || millibels > 0)
        return sound_buffer_error;
    lock_device(buffer->device);
    buffer->volume = millibels;
    update_gains(buffer);
    unlock_device(buffer->device);
    return sound_buffer_ok;
}

int sound_buffer_set_pan(sound_buffer* buffer, int32_t millibels)
{
    if (!(buffer->controls & sound_buffer_control_pan) || millibels < -10000 || millibels > 10000)
        return sound_buffer_error;
    lock_device(buffer->device);
    buffer->pan = millibels;
    update_gains(buffer);
    unlock_device(buffer->device);
    return sound_buffer_ok;
}

// Copies the fields under one lock, so they belong to the same moment. The data pointer is not a
// copy: it is valid only while a buffer sharing those bytes is alive.
sound_buffer_state sound_buffer_get_state(sound_buffer* buffer)
{
    lock_device(buffer->device);
    sound_buffer_state state;
    state.bytes = buffer->shared->bytes;
    state.frequency = buffer->frequency;
    state.volume = buffer->volume;
    state.pan = buffer->pan;
    state.playing = buffer->playing;
    state.looping = buffer->looping;
    state.lost = buffer->lost;
    state.data = buffer->shared->data;
    unlock_device(buffer->device);
    return state;
}

/*
 * Implements the sound driver table on top of the system-mixed buffers. A voice pairs one such
 * buffer with a counted copy of the sample bytes, and voices made from it duplicate the buffer and
 * share the copy. The copy is what refills a buffer whose memory was lost, so writes go to it as
 * well as to the buffer. Volume and pan levels pass through a table of millibels before they reach
 * the buffer.
 */
#include "platform/sound_dsound.h"

#include "platform/sound.h"
#include "platform/sound_buffers.h"
#include "platform/sound_mixer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

struct dsound_record {
    int library_loaded;
    sound_buffer_device* device;
};

// The driver's own copy of the sample, allocated with its bytes running on past the one-element
// array. The count is the number of voices using it.
struct dsound_sample {
    int32_t reference_count;
    int32_t length;
    uint8_t data[1];
};

struct dsound_voice {
    dsound_record* driver;
    sound_buffer* buffer;
    dsound_sample* sample;
    int32_t volume;
    int32_t pan;
    uint8_t flags; // bit 0 loop
};

constexpr int32_t buffer_rate_when_unspecified = 22050;

// 1024 steps and one closing entry, so that interpolation can read entry e + 1 when e is 1023.
int16_t millibel_table[1025];
bool millibel_table_built = false;

dsound_voice* as_dsound(voice* v)
{
    return reinterpret_cast<dsound_voice*>(v);
}

} // namespace

static void build_millibel_table()
{
    // The ends are set by hand, since the logarithm of 0 is not finite. Between them, entry 512 is
    // half amplitude: 2000 * log10(50000) - 10000, cut to -602.
    millibel_table[0] = -10000;
    millibel_table[1024] = 0;
    for (int i = 1; i < 1024; i++)
        millibel_table[i] = (int16_t)std::trunc(2000.0 * std::log10(i * 100000.0 / 1024.0) - 10000.0);
    millibel_table_built = true;
}

int32_t millibel_table_entry(int index)
{
    if (!millibel_table_built)
        build_millibel_table();
    return millibel_table[index];
}

// Turns a linear level of 0..0x7fff into attenuation. The upper ten bits pick an entry and the
// lower five interpolate to the next: level 16400 gives e 512 and f 16, halfway between -602 and
// -600, so -601.
int32_t millibels_from_level(int32_t level)
{
    if (!millibel_table_built)
        build_millibel_table();
    if (level < 0)
        return -10000;
    if (level > 0x7fff)
        return 0;
    int e = level >> 5;
    int f = level & 31;
    return millibel_table[e] + ((f * (millibel_table[e + 1] - millibel_table[e])) >> 5);
}

// The side panned away from is faded by the level that remains: 0x4000 leaves level 0x3fff and
// gives 603, -0x4000 gives -603, and the centre gives 0.
int32_t dsound_pan_millibels(int32_t pan)
{
    if (pan < 0)
        return millibels_from_level(pan + 0x7fff);
    return -millibels_from_level(0x7fff - pan);
}

// The buffer's pan only weakens one side, so the volume rises with the pan to make up for it. At
// full volume the centre gives level 16383, or -603, and a pan of 0x7fff gives level 32766, or 0.
int32_t dsound_volume_millibels(int32_t volume, int32_t pan)
{
    int64_t level = ((int64_t)(std::abs(pan) >> 1) + 0x4000) * volume / 0x8000;
    return millibels_from_level((int32_t)level);
}

sound_buffer_device* dsound_device(sound_handle* handle)
{
    return reinterpret_cast<dsound_record*>(handle)->device;
}

sound_buffer* dsound_voice_buffer(voice* v)
{
    return as_dsound(v)->buffer;
}

// The system's audio library is loaded once and kept for the run.
static int load_audio_library()
{
    static bool loaded = false;
    // A failed start is not remembered, so the next open tries again.
    if (!loaded && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
        loaded = true;
    return loaded;
}

static sound_handle* dsound_open(display*)
{
    auto* record = (dsound_record*)calloc(1, sizeof(dsound_record));
    if (!record)
        return nullptr;
    record->library_loaded = load_audio_library();
    // The record starts zeroed, so the device test below also catches a library that did not load.
    if (record->library_loaded)
        record->device = sound_buffer_device_open();
    // The buffers here need no window to share the device with other programs.
    if (!record->device) {
        free(record);
        return nullptr;
    }
    return reinterpret_cast<sound_handle*>(record);
}

static sound_handle* dsound_open_readback(display*, int32_t, int32_t)
{
    return nullptr;
}

static void dsound_close(sound_handle* handle)
{
    auto* record = reinterpret_cast<dsound_record*>(handle);
    if (!record)
        return;
    sound_buffer_device_release(record->device);
    free(record);
}

// Nothing to do here, because the device mixes in its output's callback.
static int dsound_update(sound_handle*)
{
    return 1;
}

static const uint8_t* dsound_render(sound_handle*)
{
    return nullptr;
}

// Spreads the data over the two regions of a lock. With regions of 20 and 30 bytes, 50 bytes of
// data split at byte 20; shorter data leaves the rest as it was.
static void copy_regions(const uint8_t* data, uint32_t length, uint8_t* first, uint32_t first_bytes,
                         uint8_t* second, uint32_t second_bytes)
{
    uint32_t head = std::min(first_bytes, length);
    memcpy(first, data, head);
    if (second && length > head)
        memcpy(second, data + head, std::min(second_bytes, length - head));
}

// Restoring gives the buffer its memory back empty: put the copy back in.
static void restore_and_refill(dsound_voice* v)
{
    sound_buffer_restore(v->buffer);
    uint8_t* first;
    uint8_t* second;
    uint32_t first_bytes;
    uint32_t second_bytes;
    uint32_t length = (uint32_t)v->sample->length;
    if (sound_buffer_lock(v->buffer, 0, length, &first, &first_bytes, &second, &second_bytes) != sound_buffer_ok)
        return;
    copy_regions(v->sample->data, length, first, first_bytes, second, second_bytes);
    sound_buffer_unlock(v->buffer);
}

static int fill_buffer(dsound_voice* v)
{
    uint8_t* first;
    uint8_t* second;
    uint32_t first_bytes;
    uint32_t second_bytes;
    uint32_t length = (uint32_t)v->sample->length;
    int result = sound_buffer_lock(v->buffer, 0, length, &first, &first_bytes, &second, &second_bytes);
    // The data is put back, but the result is still 0, so the operation that met the loss counts
    // as failed.
    if (result == sound_buffer_lost) {
        restore_and_refill(v);
        return 0;
    }
    if (result != sound_buffer_ok)
        return 0;
    copy_regions(v->sample->data, length, first, first_bytes, second, second_bytes);
    sound_buffer_unlock(v->buffer);
    return 1;
}

static void drop_sample(dsound_sample* sample)
{
    if (--sample->reference_count <= 0)
        free(sample);
}

static voice* dsound_create_sample(sound_handle* handle, int32_t length, const uint8_t* data, int32_t rate)
{
    auto* record = reinterpret_cast<dsound_record*>(handle);
    if (!record || !data || length <= 0 || rate < 0)
        return nullptr;
    auto* v = (dsound_voice*)calloc(1, sizeof(dsound_voice));
    auto* sample = (dsound_sample*)malloc(offsetof(dsound_sample, data) + (size_t)length);
    if (!v || !sample) {
        free(v);
        free(sample);
        return nullptr;
    }
    sample->reference_count = 1;
    sample->length = length;
    memcpy(sample->data, data, (size_t)length);
    v->driver = record;
    v->sample = sample;
    v->volume = 0x7fff;

    uint32_t controls = sound_buffer_control_volume | sound_buffer_control_pan;
    int32_t buffer_rate = rate;
    // Only a sample made with rate 0 gets the frequency control. For one with a rate of its own,
    // dsound_set_rate gives 0 and changes nothing.
    if (rate == 0) {
        buffer_rate = buffer_rate_when_unspecified;
        controls |= sound_buffer_control_frequency;
    }
    if (sound_buffer_create(record->device, (uint32_t)length, buffer_rate, controls, &v->buffer) != sound_buffer_ok ||
        !fill_buffer(v)) {
        // The buffer is null here if its creation failed, which the release accepts. The sample's
        // count is still 1, so dropping it frees it.
        sound_buffer_release(v->buffer);
        drop_sample(sample);
        free(v);
        return nullptr;
    }
    return reinterpret_cast<voice*>(v);
}

static voice* dsound_create_voice(voice* original)
{
    dsound_voice* from = as_dsound(original);
    auto* v = (dsound_voice*)calloc(1, sizeof(dsound_voice));
    if (!v)
        return nullptr;
    v->driver = from->driver;
    v->sample = from->sample;
    v->flags = from->flags & 1;
    if (sound_buffer_duplicate(from->buffer, &v->buffer) != sound_buffer_ok) {
        free(v);
        return nullptr;
    }
    // Counted only once the duplicate exists, so the failure path above has just the voice to
    // free.
    v->sample->reference_count++;
    return reinterpret_cast<voice*>(v);
}

static void dsound_free(voice* handle)
{
    dsound_voice* v = as_dsound(handle);
    if (!v)
        return;
    sound_buffer_release(v->buffer);
    drop_sample(v->sample);
    free(v);
}

static int dsound_play(voice* handle)
{
    dsound_voice* v = as_dsound(handle);
    // Each play starts from the beginning, also when the voice is already playing. The loop flag
    // is handed over here, so a change made by dsound_set_loop is heard from the next play on.
    sound_buffer_set_position(v->buffer, 0);
    int result = sound_buffer_play(v->buffer, v->flags & 1);
    if (result == sound_buffer_ok)
        return 1;
    // This play is given up, but the buffer is refilled so that a later one can succeed.
    if (result == sound_buffer_lost)
        fill_buffer(v);
    return 0;
}

static int dsound_stop(voice* handle)
{
    return sound_buffer_stop(as_dsound(handle)->buffer) == sound_buffer_ok;
}

static int dsound_set_rate(voice* handle, int32_t rate)
{
    return sound_buffer_set_frequency(as_dsound(handle)->buffer, rate) == sound_buffer_ok;
}

// The attenuation depends on the pan as well as the volume, so both setters come through here and
// send both values.
static int apply_volume_and_pan(dsound_voice* v)
{
    if (sound_buffer_set_volume(v->buffer, dsound_volume_millibels(v->volume, v->pan)) != sound_buffer_ok)
        return 0;
    return sound_buffer_set_pan(v->buffer, dsound_pan_millibels(v->pan)) == sound_buffer_ok;
}

static int dsound_set_volume(voice* handle, int32_t volume)
{
    dsound_voice* v = as_dsound(handle);
    v->volume = std::clamp(volume, 0, 0x7fff);
    return apply_volume_and_pan(v);
}

static int dsound_set_pan(voice* handle, int32_t pan)
{
    dsound_voice* v = as_dsound(handle);
    // The lowest pan the interface allows, -0x8000, becomes -0x7fff, which keeps the two sides
    // symmetrical.
    v->pan = std::clamp(pan, -0x7fff, 0x7fff);
    return apply_volume_and_pan(v);
}

static int dsound_set_loop(voice* handle, int32_t flag)
{
    dsound_voice* v = as_dsound(handle);
    // Only bit 0 of the flag counts, so a flag of 2 turns looping off.
    v->flags = (uint8_t)((v->flags & ~1) | (flag & 1));
    return 1;
}

static int32_t dsound_get_position(voice* handle)
{
    uint32_t cursor = 0;
    if (sound_buffer_get_position(as_dsound(handle)->buffer, &cursor) != sound_buffer_ok)
        return 0;
    return (int32_t)cursor;
}

static int dsound_write(voice* handle, int32_t length, const uint8_t* data, int32_t offset)
{
    dsound_voice* v = as_dsound(handle);
    ring_span span = ring_write_span(v->sample->length, length, offset);
    // A span with nothing to write counts as success.
    if (span.length <= 0)
        return 1;
    data += span.skipped;
    // The copy is updated before the buffer is locked, so if the buffer turns out to be lost, the
    // refill already contains the new bytes. Voices sharing the sample get them too.
    ring_write(v->sample->data, v->sample->length, span.length, data, span.offset);

    uint8_t* first;
    uint8_t* second;
    uint32_t first_bytes;
    uint32_t second_bytes;
    int result = sound_buffer_lock(v->buffer, (uint32_t)span.offset, (uint32_t)span.length, &first, &first_bytes,
                                   &second, &second_bytes);
    if (result == sound_buffer_lost) {
        restore_and_refill(v);
        return 0;
    }
    if (result != sound_buffer_ok)
        return 0;
    copy_regions(data, (uint32_t)span.length, first, first_bytes, second, second_bytes);
    sound_buffer_unlock(v->buffer);
    return 1;
}

// The entries are matched to the slots by position, so they must follow the order in sound_driver.
const sound_driver dsound_sound_driver = {
    dsound_open,         dsound_open_readback, dsound_close,        dsound_update,
    dsound_render,       dsound_create_sample, dsound_create_voice, dsound_free,
    dsound_play,         dsound_stop,          dsound_set_rate,     dsound_set_volume,
    dsound_set_pan,      dsound_set_loop,      dsound_get_position, dsound_write,
};

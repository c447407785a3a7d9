/*
 * Plays the mixer's output through a wave device from a thread of its own. The thread goes round a
 * ring of fragments: it mixes one, hands it to the device and then waits for the one queued a set
 * distance earlier, which keeps the sound that far ahead. Voice calls from outside reach the same
 * mixer under the audio mutex. Opening builds up the device, the buffers and the thread in that
 * order; closing stops the thread before it releases what the thread uses, and also cleans up
 * after an open that failed halfway.
 */
#include "platform/sound_waveout.h"

#include "platform/log.h"
#include "platform/options.h"
#include "platform/sound.h"
#include "platform/sound_mixer.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// The ring is twice as long as the largest distance ahead, 32, so a fragment is never refilled
// while it can still be queued.
constexpr int fragment_count = 64;
// The first look comes without a sleep, so a reset follows after 66 sleeps of 15 ms, or 990 ms.
constexpr int looks_before_reset = 67;
constexpr int32_t look_interval_ms = 15;

struct waveout_state {
    int open = 0;
    const wave_device_ops* device = nullptr;
    int32_t fragments_ahead = 0;
    int32_t bytes_per_fragment = 0;
    uint8_t* fragments = nullptr;
    wave_header headers[fragment_count];
    // Shared between the audio thread and the main thread.
    std::atomic<int> thread_running{ 0 };
    // Set to 1 by waveout_close and back to 0 by the thread as its last act, which tells the
    // closer that the headers are released.
    std::atomic<int> stop{ 0 };
    std::atomic<int> error{ 0 };
    // Counts a fragment from the moment its mixing starts, not from when it has been played.
    std::atomic<uint32_t> fragments_written{ 0 };
    std::mutex audio_mutex;
    // True from just before the thread starts until after it has been joined. The thread itself
    // locks the mutex without looking at this.
    bool mutex_exists = false;
    std::thread thread;
    mixer_block mixer{};
};

waveout_state state;
const wave_device_ops* chosen_device = nullptr;

// Voice operations take the audio mutex only while the driver is open.
struct audio_lock {
    // Remembers what the constructor decided, so that the destructor unlocks exactly when it
    // locked.
    bool held;
    audio_lock() : held(state.mutex_exists)
    {
        if (held)
            state.audio_mutex.lock();
    }
    ~audio_lock()
    {
        if (held)
            state.audio_mutex.unlock();
    }
};

} // namespace

// Takes effect at the next open, where null selects the SDL device. Only the pointer is kept, so
// the table must outlive its use.
void waveout_use_device(const wave_device_ops* device)
{
    chosen_device = device;
}

// After a close the figures other than open keep their last values until the next open clears
// them.
waveout_status waveout_get_status()
{
    waveout_status status;
    status.open = state.open;
    status.stereo = state.mixer.stereo;
    status.rate = state.mixer.output_rate;
    status.voice_budget = state.mixer.voice_budget;
    status.frames_per_fragment = state.mixer.frames;
    status.fragments_ahead = state.fragments_ahead;
    status.fragments_written = state.fragments_written;
    status.error = state.error;
    return status;
}

// Waits until the device has played the fragment. A device that stops
// returning fragments is reset after about a second and waited for again.
static void wait_until_done(wave_header* header)
{
    for (;;) {
        for (int look = 0; look < looks_before_reset; look++) {
            if (look > 0)
                state.device->sleep_ms(look_interval_ms);
            if (header->flags & wave_header_done)
                return;
        }
        state.device->reset();
        log_printf("Audio thread: Timeout on fragment %u\n", (unsigned)state.fragments_written);
    }
}

static void audio_thread()
{
    log_printf("Audio thread begin\n");
    for (int i = 0; i < fragment_count; i++) {
        wave_header& header = state.headers[i];
        // All fragments lie in one allocation, and each header points at its own slice of it.
        header.data = state.fragments + (size_t)i * (size_t)state.bytes_per_fragment;
        header.length = (uint32_t)state.bytes_per_fragment;
        header.flags = 0;
        if (!state.device->prepare(&header)) {
            log_printf("Audio thread: Can't prepare header\n");
            // An error is only recorded for waveout_get_status; the thread carries on.
            state.error = 1;
        }
    }

    int b = 0;
    uint32_t ahead = (uint32_t)state.fragments_ahead;
    while (!state.stop) {
        state.fragments_written++;
        {
            // Held for the mixing alone. Keeping it during the write or the wait would block voice
            // calls for as long as the device takes.
            std::lock_guard<std::mutex> lock(state.audio_mutex);
            state.mixer.output = state.headers[b].data;
            mix_block(&state.mixer);
        }
        if (!state.device->write(&state.headers[b])) {
            log_printf("Audio thread: Write error\n");
            state.error = 1;
        }
        b = (b + 1) % fragment_count;
        // Until enough fragments are queued there is nothing to wait for. With 8 ahead, the first
        // seven are written straight away.
        if (state.fragments_written < ahead)
            continue;
        // Here b is already the next fragment. With 8 ahead and b at 8, this waits for fragment 0,
        // so at most 8 are queued at once.
        wait_until_done(&state.headers[(b + fragment_count - (int)ahead) % fragment_count]);
    }

    for (int i = 0; i < fragment_count; i++)
        state.device->unprepare(&state.headers[i]);
    log_printf("Audio thread end\n");
    state.stop = 0;
}

static void waveout_close(sound_handle*)
{
    if (!state.open) {
        log_printf("Can't close audio, not open\n");
        return;
    }
    log_printf("Closing audio\n");
    if (state.thread_running) {
        state.stop = 1;
        // The thread looks at stop once per fragment, so this lasts at least until its current
        // wait is over.
        while (state.stop)
            std::this_thread::yield();
        state.thread.join();
        state.thread_running = 0;
    }
    // With the thread gone, voice calls no longer need the mutex.
    state.mutex_exists = false;
    // The device may still hold queued fragments, so it is reset before their memory is freed.
    state.device->reset();
    free(state.fragments);
    state.fragments = nullptr;
    state.device->close();
    // The right accumulator is the second half of this allocation and isn't freed separately.
    free(state.mixer.left);
    state.mixer.left = nullptr;
    state.mixer.right = nullptr;
    state.open = 0;
}

// Resets the fields one by one, as the mutex and the atomics rule out assigning the whole struct.
// A new field has to be added here too.
static void clear_state()
{
    state.device = chosen_device ? chosen_device : sdl_wave_device();
    state.fragments_ahead = 0;
    state.bytes_per_fragment = 0;
    state.fragments = nullptr;
    for (wave_header& header : state.headers) {
        header.data = nullptr;
        header.length = 0;
        header.flags = 0;
    }
    state.thread_running = 0;
    state.stop = 0;
    state.error = 0;
    state.fragments_written = 0;
    state.mutex_exists = false;
    state.mixer = mixer_block{};
}

static sound_handle* waveout_open(display*)
{
    log_printf("Opening waveOut audio...\n");
    if (state.open) {
        log_printf("Audio already open\n");
        return nullptr;
    }
    clear_state();

    char product[256];
    int channels = 0;
    if (!state.device->get_caps(product, sizeof product, &channels)) {
        log_printf("No audio device\n");
        return nullptr;
    }
    log_printf("Found a %s\n", product);

    mixer_block& mixer = state.mixer;
    mixer.voice_budget = option_int("sound-channels", 16);
    mixer.output_rate = option_int("sound-rate", 22050);
    // A fragment lasts about 1/64 second: 344 frames at a rate of 22050. Rates below 64 give 0
    // frames and are refused.
    mixer.frames = mixer.output_rate / 64;
    mixer.sixteen_bit = 0;
    if (mixer.frames <= 0) {
        log_printf("Waveout rate %d is too low\n", mixer.output_rate);
        return nullptr;
    }
    int64_t mixahead_ms = option_int("sound-mixahead", 125);
    // Converts milliseconds to fragments: 125 * 64 / 1000 = 8. At least one is needed for the wait
    // in the thread, and the limit of 32 leaves half the ring free.
    state.fragments_ahead = (int32_t)std::clamp<int64_t>(mixahead_ms * 64 / 1000, 1, 32);
    mixer.stereo = channels == 2;

    log_printf("Waveout rate: %d\n", mixer.output_rate);
    log_printf("Waveout channels: %d\n", mixer.voice_budget);
    log_printf("Waveout mixahead: %d\n", state.fragments_ahead * 1000 / 64);

    int output_channels = mixer.stereo ? 2 : 1;
    if (!state.device->open(mixer.output_rate, output_channels)) {
        log_printf("Can't open waveOut\n");
        return nullptr;
    }
    // From here on a failure goes through waveout_close, which does nothing unless open is set.
    state.open = 1;

    state.bytes_per_fragment = mixer.frames * output_channels;
    state.fragments = (uint8_t*)malloc((size_t)fragment_count * (size_t)state.bytes_per_fragment);
    if (!state.fragments) {
        log_printf("GlobalAlloc() failed\n");
        waveout_close(nullptr);
        return nullptr;
    }
    // One 4-byte sum per frame and channel, with left and right in one block.
    mixer.left = (int32_t*)malloc((size_t)mixer.frames * (mixer.stereo ? 8 : 4));
    if (!mixer.left) {
        log_printf("malloc() failed\n");
        waveout_close(nullptr);
        return nullptr;
    }
    mixer.right = mixer.stereo ? mixer.left + mixer.frames : nullptr;
    state.mutex_exists = true;
    state.thread_running = 1;
    try {
        state.thread = std::thread(audio_thread);
    } catch (const std::system_error&) {
        // Without this, waveout_close would wait forever for a thread that never started to clear
        // stop.
        state.thread_running = 0;
        log_printf("Can't create thread\n");
        waveout_close(nullptr);
        return nullptr;
    }
    log_printf("Audio opened!\n");
    return reinterpret_cast<sound_handle*>(&state);
}

static int waveout_update(sound_handle*)
{
    return 1;
}

// There is no block to hand out, as the audio thread sends each one to the device itself.
static const uint8_t* waveout_render(sound_handle*)
{
    return nullptr;
}

static sound_handle* waveout_open_readback(display*, int32_t, int32_t)
{
    return nullptr;
}

static voice* waveout_create_sample(sound_handle*, int32_t length, const uint8_t* data, int32_t rate)
{
    // Creating the first sample also builds the level tables and clears the list heads that the
    // thread reads.
    audio_lock lock;
    return mixer_create_sample(&state.mixer, length, data, rate);
}

static voice* waveout_create_voice(voice* original)
{
    audio_lock lock;
    return mixer_create_voice(original);
}

static void waveout_free(voice* v)
{
    // Keeps mix_block from walking over the voice while it is unlinked and freed.
    audio_lock lock;
    mixer_free(v);
}

static int waveout_play(voice* v)
{
    audio_lock lock;
    return mixer_play(v);
}

static int waveout_stop(voice* v)
{
    audio_lock lock;
    return mixer_stop(v);
}

static int waveout_set_rate(voice* v, int32_t rate)
{
    audio_lock lock;
    return mixer_set_rate(v, rate);
}

static int waveout_set_volume(voice* v, int32_t volume)
{
    // A change of volume moves the nodes to other lists, which mustn't happen while the thread
    // follows their links.
    audio_lock lock;
    return mixer_set_volume(v, volume);
}

static int waveout_set_pan(voice* v, int32_t pan)
{
    audio_lock lock;
    return mixer_set_pan(v, pan);
}

static int waveout_set_loop(voice* v, int32_t flag)
{
    audio_lock lock;
    return mixer_set_loop(v, flag);
}

// The position moves on one mixed block at a time and runs ahead of what is heard by the fragments
// still queued.
static int32_t waveout_get_position(voice* v)
{
    audio_lock lock;
    return mixer_get_position(v);
}

static int waveout_write(voice* v, int32_t length, const uint8_t* data, int32_t offset)
{
    // The thread mixes either before or after the whole copy, so no block contains a half-finished
    // write.
    audio_lock lock;
    return mixer_write(v, length, data, offset);
}

// The entries are matched by position, so their order must follow the fields of sound_driver.
const sound_driver waveout_sound_driver = {
    waveout_open,         waveout_open_readback, waveout_close,        waveout_update,
    waveout_render,       waveout_create_sample, waveout_create_voice, waveout_free,
    waveout_play,         waveout_stop,          waveout_set_rate,     waveout_set_volume,
    waveout_set_pan,      waveout_set_loop,      waveout_get_position, waveout_write,
};

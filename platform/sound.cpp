/*
 * Keeps one pointer to the table of the open driver and sends the sound calls through it. A
 * successful open sets the pointer and sound_close clears it, so the calls in between reach the
 * driver that made the handle and the voices. The wrappers pass handles and voices on as they are,
 * without checking who made them.
 */
#include "platform/sound.h"

#include "platform/options.h"

static const sound_driver* current_driver = nullptr;

const sound_driver* current_sound_driver()
{
    return current_driver;
}

sound_handle* sound_open(display* owner)
{
    // Replacing an open driver here would hand its handles and voices to another driver's
    // functions.
    if (current_driver)
        return nullptr;
    if (option_bool("dsnd", 1) == 1) {
        // The pointer is set only after the open succeeds, so a failed DirectSound open leaves no
        // driver current and goes on to waveOut.
        if (sound_handle* handle = dsound_sound_driver.open(owner)) {
            current_driver = &dsound_sound_driver;
            return handle;
        }
    }
    if (option_bool("waveout", 1) == 1) {
        if (sound_handle* handle = waveout_sound_driver.open(owner)) {
            current_driver = &waveout_sound_driver;
            return handle;
        }
    }
    return nullptr;
}

sound_handle* sound_open_readback(display* owner, int32_t output_rate, int32_t frames_per_block)
{
    // The mixer's level lists are shared by every mixing driver, so a second
    // open driver would corrupt them.
    if (current_driver)
        return nullptr;
    sound_handle* handle = readback_sound_driver.open_readback(owner, output_rate, frames_per_block);
    if (handle)
        current_driver = &readback_sound_driver;
    return handle;
}

void sound_close(sound_handle* handle)
{
    if (!current_driver)
        return;
    // Voices have to be freed before this call: once the pointer is cleared, sound_free does
    // nothing with them.
    current_driver->close(handle);
    current_driver = nullptr;
}

int sound_update(sound_handle* handle)
{
    return current_driver ? current_driver->update(handle) : 0;
}

const uint8_t* sound_render(sound_handle* handle)
{
    return current_driver ? current_driver->render(handle) : nullptr;
}

voice* sound_create_sample(sound_handle* handle, int32_t length, const uint8_t* data, int32_t rate)
{
    return current_driver ? current_driver->create_sample(handle, length, data, rate) : nullptr;
}

voice* sound_create_voice(voice* original)
{
    return current_driver ? current_driver->create_voice(original) : nullptr;
}

void sound_free(voice* v)
{
    // A driver's free slot returns nothing, so this wrapper has no result to give when no driver
    // is open.
    if (current_driver)
        current_driver->free(v);
}

int sound_play(voice* v)
{
    return current_driver ? current_driver->play(v) : 0;
}

int sound_stop(voice* v)
{
    return current_driver ? current_driver->stop(v) : 0;
}

int sound_set_rate(voice* v, int32_t rate)
{
    return current_driver ? current_driver->set_rate(v, rate) : 0;
}

int sound_set_volume(voice* v, int32_t volume)
{
    return current_driver ? current_driver->set_volume(v, volume) : 0;
}

int sound_set_pan(voice* v, int32_t pan)
{
    return current_driver ? current_driver->set_pan(v, pan) : 0;
}

int sound_set_loop(voice* v, int32_t flag)
{
    return current_driver ? current_driver->set_loop(v, flag) : 0;
}

int32_t sound_get_position(voice* v)
{
    return current_driver ? current_driver->get_position(v) : 0;
}

int sound_write(voice* v, int32_t length, const uint8_t* data, int32_t offset)
{
    return current_driver ? current_driver->write(v, length, data, offset) : 0;
}

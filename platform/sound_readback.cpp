// The readback driver: plays nothing. The front end asks it for one mixed
// block per tic and writes the blocks to the audio recording. Everything runs
// on the main thread, so the mixer's voice operations are called directly.
#include "platform/log.h"
#include "platform/options.h"
#include "platform/sound.h"
#include "platform/sound_mixer.h"

#include <cstdlib>

static mixer_block* as_block(sound_handle* handle)
{
    return reinterpret_cast<mixer_block*>(handle);
}

static sound_handle* readback_open(display*)
{
    return nullptr;
}

static sound_handle* readback_open_readback(display*, int32_t output_rate, int32_t frames)
{
    log_printf("Opening readback audio...\n");
    if (output_rate <= 0 || frames <= 0) {
        log_printf("Bad readback audio format: rate %d, %d frames\n", output_rate, frames);
        return nullptr;
    }
    auto* block = (mixer_block*)calloc(1, sizeof(mixer_block));
    // One buffer: left accumulator, right accumulator, then the 2-byte frames.
    auto* buffer = (uint8_t*)malloc((size_t)frames * 10);
    if (!block || !buffer) {
        free(block);
        free(buffer);
        log_printf("Malloc failed\n");
        return nullptr;
    }
    block->stereo = 1;
    block->sixteen_bit = 0;
    block->output_rate = output_rate;
    block->frames = frames;
    block->voice_budget = option_int("sound-channels", 16);
    block->left = (int32_t*)buffer;
    block->right = block->left + frames;
    block->output = buffer + (size_t)frames * 8;
    log_printf("Audio opened!\n");
    return reinterpret_cast<sound_handle*>(block);
}

static void readback_close(sound_handle* handle)
{
    mixer_block* block = as_block(handle);
    if (!block)
        return;
    free(block->left);
    free(block);
}

static int readback_update(sound_handle*)
{
    return 1;
}

static const uint8_t* readback_render(sound_handle* handle)
{
    mixer_block* block = as_block(handle);
    mix_block(block);
    return block->output;
}

static voice* readback_create_sample(sound_handle* handle, int32_t length, const uint8_t* data, int32_t rate)
{
    return mixer_create_sample(as_block(handle), length, data, rate);
}

const sound_driver readback_sound_driver = {
    readback_open,    readback_open_readback, readback_close,   readback_update,
    readback_render,  readback_create_sample, mixer_create_voice, mixer_free,
    mixer_play,       mixer_stop,             mixer_set_rate,   mixer_set_volume,
    mixer_set_pan,    mixer_set_loop,         mixer_get_position, mixer_write,
};

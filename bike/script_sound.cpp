/*
 * Loads sounds by name into a fixed table and plays them as positioned sources, addressed by table
 * index. The setters for frequency, volume, position and velocity only store values;
 * update_script_sounds turns them into rate, volume and pan, so it must run again before a change
 * is heard. Starting, stopping and looping act on the voice at once. Entries are added at the end
 * and released all together, so an index stays valid until free_script_sounds.
 */
#include "bike/script_sound.h"

#include <cstring>

#include "bike/sound_listener.h"
#include "bike/sound_tables.h"
#include "core/alloc.h"
#include "core/intern.h"
#include "core/vfs.h"
#include "platform/log.h"
#include "platform/main_handles.h"
#include "platform/sound.h"

script_sound script_sounds[SCRIPT_SOUND_MAX];
int32_t script_sound_count = 0;

// Null for an index outside the loaded entries, which the callers turn into a return of 0.
static script_sound* sound_at(int index)
{
    if (index < 0 || index >= script_sound_count) return nullptr;
    return &script_sounds[index];
}

// The high byte of each 16-bit sample, as 8-bit unsigned.
static voice* read_sound_file(const char* name)
{
    vfs_file* file = engine_sound_open(name);
    if (!file) return nullptr;
    int32_t capacity = 1024, count = 0;
    auto* samples = (uint8_t*)xmalloc((uint32_t)capacity);
    bool too_large = false;
    for (;;) {
        // Samples are read low byte first; an odd byte at the end of the file is dropped.
        int low = vfs_getc(file);
        int high = low < 0 ? -1 : vfs_getc(file);
        if (high < 0) break;
        // The limit is in bytes and count is in two-byte samples, hence the half. A file of
        // exactly the limit still loads.
        if (count == SCRIPT_SOUND_FILE_LIMIT / 2) {
            too_large = true;
            break;
        }
        if (count == capacity) {
            // Doubling keeps a long file's read linear; growing by a fixed
            // step would copy it over and over.
            capacity = capacity ? capacity * 2 : 4096;
            samples = (uint8_t*)checked_realloc(samples, (uint64_t)capacity);
            if (!samples) fatal_out_of_memory();
        }
        // Adding 128 and keeping eight bits turns signed into unsigned: 0 becomes 128, the middle
        // level, and 255 (that is, -1) becomes 127.
        samples[count++] = (uint8_t)(high + 128);
    }
    vfs_close(file);
    voice* v = nullptr;
    if (too_large)
        log_printf("Sound file %s is larger than %d bytes\n", name, (int)SCRIPT_SOUND_FILE_LIMIT);
    else if (count > 0)
        v = sound_create_sample(main_sound, count, samples, 0);
    checked_free(samples);
    return v;
}

int script_sound_load(const char* name)
{
    if (!name || script_sound_count >= SCRIPT_SOUND_MAX || !main_sound) return -1;
    const char* key = intern_string(name);
    voice* v = nullptr;
    bool shared = false;
    for (int32_t i = 0; i < script_sound_count && !shared; i++) {
        // Both names are interned, so equal pointers mean equal names. A repeated name gets its
        // own entry and voice without reading the file again.
        if (script_sounds[i].name == key) {
            v = sound_create_voice(script_sounds[i].sound_voice);
            shared = true;
        }
    }
    if (!shared) v = read_sound_file(name);
    // A failed load leaves the count unchanged, so the place is used by the next one.
    if (!v) return -1;
    script_sound* sound = &script_sounds[script_sound_count];
    // Frequency and volume start at 0, so a sound stays silent until the script sets its volume.
    memset(sound, 0, sizeof *sound);
    sound->sound_voice = v;
    sound->name = key;
    sound_set_loop(v, 0);
    sound_set_volume(v, 0);
    return script_sound_count++;
}

int script_sound_start(int index)
{
    script_sound* sound = sound_at(index);
    return sound ? sound_play(sound->sound_voice) : 0;
}

int script_sound_stop(int index)
{
    script_sound* sound = sound_at(index);
    return sound ? sound_stop(sound->sound_voice) : 0;
}

int script_sound_set_loop(int index, int flag)
{
    script_sound* sound = sound_at(index);
    return sound ? sound_set_loop(sound->sound_voice, flag != 0) : 0;
}

int script_sound_set_freq(int index, float frequency)
{
    script_sound* sound = sound_at(index);
    if (!sound) return 0;
    sound->frequency = frequency;
    return 1;
}

int script_sound_set_vol(int index, float volume)
{
    script_sound* sound = sound_at(index);
    if (!sound) return 0;
    sound->volume = volume;
    return 1;
}

int script_sound_set_pos(int index, float x, float y, float z)
{
    script_sound* sound = sound_at(index);
    if (!sound) return 0;
    sound->position[0] = x;
    sound->position[1] = y;
    sound->position[2] = z;
    return 1;
}

int script_sound_set_vel(int index, float x, float y, float z)
{
    script_sound* sound = sound_at(index);
    if (!sound) return 0;
    sound->velocity[0] = x;
    sound->velocity[1] = y;
    sound->velocity[2] = z;
    return 1;
}

static int32_t script_rate(float rate)
{
    // Written as a negated test so that NaN also gives 100; the upper bound keeps the conversion
    // to an integer in range.
    if (!(rate >= 100)) return 100;
    if (rate > 1000000) return 1000000;
    return (int32_t)rate;
}

void update_script_sounds(float volume)
{
    for (int32_t i = 0; i < script_sound_count; i++) {
        script_sound* sound = &script_sounds[i];
        float rate = doppler_factor(sound->position, sound->velocity) * sound->frequency;
        float g = sound->volume / distance_factor(sound->position);
        // Clamped before the outer volumes are applied, so a loud sound close by cannot exceed
        // full strength. With both outer volumes at 1, that is a gain of 0.1.
        g = g < 0 ? 0 : g > 1 ? 1 : g;
        float gain = g * volume * 0.1f * menu_competitor_volume;
        sound_set_rate(sound->sound_voice, script_rate(rate));
        sound_set_volume(sound->sound_voice, gain_to_volume(gain));
        sound_set_pan(sound->sound_voice, listener_pan(sound->position));
    }
}

void free_script_sounds()
{
    for (int32_t i = 0; i < script_sound_count; i++) sound_free(script_sounds[i].sound_voice);
    // The clearing needs the old count, so the count is reset last; from then on every earlier
    // index is refused.
    memset(script_sounds, 0, sizeof(script_sound) * (size_t)script_sound_count);
    script_sound_count = 0;
}

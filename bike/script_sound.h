// Sounds a track script places in the world: loaded from raw 16-bit files,
// addressed by index, and given a Doppler-shifted rate, a distance-attenuated
// volume and a pan every drawn frame, the same way as the engines.
#pragma once
#include <cstdint>

struct voice;

enum {
    SCRIPT_SOUND_MAX = 4096,
    // Larger sound files are refused rather than read into memory.
    SCRIPT_SOUND_FILE_LIMIT = 16 * 1024 * 1024,
};

struct script_sound {
    voice* sound_voice;
    const char* name; // interned, as given
    float position[3]; // feet
    float velocity[3]; // feet per second
    float frequency; // samples per second before the Doppler shift
    float volume; // 0..1 at one foot
};

extern script_sound script_sounds[SCRIPT_SOUND_MAX];
extern int32_t script_sound_count;

// A new sound's index, or -1 (nothing changed): 4,096 loaded, no sound
// driver, a file that cannot be read, is empty or too large. A name already
// loaded shares that sound's sample.
int script_sound_load(const char* name);
// The driver's result, or 0 for an index outside 0..count-1.
int script_sound_start(int index);
int script_sound_stop(int index);
int script_sound_set_loop(int index, int flag);
// 1, or 0 for a bad index.
int script_sound_set_freq(int index, float frequency);
int script_sound_set_vol(int index, float volume);
int script_sound_set_pos(int index, float x, float y, float z);
int script_sound_set_vel(int index, float x, float y, float z);

// Per frame, from update_engine_sounds with its volume (0.1 x menu volume x
// the front end's factor).
void update_script_sounds(float volume);

// Frees every sound's voice and empties the list (track load, shutdown).
void free_script_sounds();

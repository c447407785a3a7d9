// The software mixer shared by the readback and waveOut drivers. Playing
// voices sit in lists by their left and right levels (0..31); a block is mixed
// from the loudest level down so that the voice budget goes to the loudest
// nodes without sorting, each audible node adding one table byte per frame.
// Level changes and restarts wait for the waveform's next top-bit change so
// that they do not click.
#pragma once
#include "platform/sound.h"

#include <cstdint>

struct mixer_voice;

// One channel of a voice: its place in a level list and its play position.
struct voice_node {
    mixer_voice* owner;
    voice_node* next;
    voice_node* previous;
    const uint8_t* position;
    uint32_t fraction; // the top 31 bits hold the fraction of a sample
    uint8_t level;      // 0..31
    uint8_t last_level; // the level of the last mixed block
};

// Shared by every voice made from it; freed with the last one.
struct mixer_sample {
    int32_t reference_count;
    int32_t length;
    uint8_t data[1]; // length bytes, then spare bytes
};

enum : uint8_t {
    voice_loop = 1,
    voice_playing = 2,
    voice_stereo = 4,
    voice_restart_pending = 8,
    voice_ending = 16,
};

struct mixer_voice {
    voice_node left;
    voice_node right;
    int32_t output_rate;
    int32_t rate;
    int32_t volume; // 0..0x7fff
    int32_t pan;    // -0x8000..0x7fff
    uint8_t flags;
    mixer_sample* sample;
};

// One per mixing driver.
struct mixer_block {
    uint8_t* output;  // frames x channels bytes, 8-bit unsigned
    int32_t* left;    // accumulators, one per frame
    int32_t* right;   // stereo only
    int32_t voice_budget;
    int stereo;
    int32_t output_rate;
    int32_t frames;
    int sixteen_bit; // always 0: the output is 8-bit
};

// The table of level 1..31: sample byte to signed contribution.
const int8_t* mixer_level_table(int level);

// The voice operations of the sound_driver table.
voice* mixer_create_sample(mixer_block* block, int32_t length, const uint8_t* data, int32_t rate);
voice* mixer_create_voice(voice* original);
void mixer_free(voice* v);
int mixer_play(voice* v);
int mixer_stop(voice* v);
int mixer_set_rate(voice* v, int32_t rate);
int mixer_set_volume(voice* v, int32_t volume);
int mixer_set_pan(voice* v, int32_t pan);
int mixer_set_loop(voice* v, int32_t flag);
int32_t mixer_get_position(voice* v);
int mixer_write(voice* v, int32_t length, const uint8_t* data, int32_t offset);

// Mixes one block of every playing voice into block->output.
void mix_block(mixer_block* block);

// Where a ring write into a sample of `size` bytes lands: only the last
// `size` bytes of a longer write count (the first `skipped` bytes are
// dropped and the offset moves on by as many); the offset is taken modulo the
// size. A write into an empty sample, or of nothing, has length 0.
struct ring_span {
    int32_t skipped;
    int32_t length;
    int32_t offset;
};
ring_span ring_write_span(int32_t size, int32_t length, int32_t offset);

// Copies the bytes into the sample from the span's offset on, continuing at
// the sample's start with what does not fit before its end.
void ring_write(uint8_t* sample, int32_t size, int32_t length, const uint8_t* data, int32_t offset);

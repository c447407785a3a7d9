// The DirectSound driver: every voice is a sound buffer of its own that the
// system mixes (platform/sound_buffers.h); voices made from one sample
// duplicate its buffer and share the program's copy of the data, which
// refills a lost buffer and takes the engine sound's streamed writes.
#pragma once
#include <cstdint>

struct sound_handle;
struct sound_buffer;
struct sound_buffer_device;
struct voice;

// A level 0..0x7fff as attenuation in millibels: below 0 gives -10000, above
// 0x7fff gives 0, else interpolated in a 1,025-entry table of
// 2000 log10(i / 1024).
int32_t millibels_from_level(int32_t level);
// The table entry i (0..1024).
int32_t millibel_table_entry(int index);

// Pan -0x7fff..0x7fff to the buffer pan: the side away from the voice is
// turned down.
int32_t dsound_pan_millibels(int32_t pan);
// A centred voice plays at half its volume on each side, a voice at one
// side at about its full volume.
int32_t dsound_volume_millibels(int32_t volume, int32_t pan);

// What the driver opened and the buffer behind a voice, to look at.
sound_buffer_device* dsound_device(sound_handle* handle);
sound_buffer* dsound_voice_buffer(voice* v);

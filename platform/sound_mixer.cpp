/*
 * Turns 8-bit samples into blocks of output, one voice node at a time. Creating a sample resamples
 * its data once to the output rate, so a voice steps one byte per frame until its rate is changed.
 * Play and stop only leave flags behind; mix_block acts on them at the next block, adding up the
 * nodes and taking ended voices off the lists. A voice is linked exactly while voice_playing is
 * set, which is how the other functions know whether to unlink it. Nothing here takes a lock, so
 * callers must keep voice calls and mix_block apart.
 */
#include "platform/sound_mixer.h"

#include "platform/log.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>

// Only one mixing driver is open at a time, so the tables and the level
// lists are process-wide. They are touched only under the audio mutex (or on
// the main thread with the readback driver).
static int8_t level_tables[32][256]; // index 0 unused: level 0 is silence
static bool level_tables_built = false;
// Heads of the lists of playing voices, indexed by node level. The links live inside the voices
// themselves, so a voice must be unlinked before its memory is freed.
static voice_node* left_heads[32];
static voice_node* right_heads[32];

const int8_t* mixer_level_table(int level)
{
    return level_tables[level];
}

// Maps an unsigned sample byte, with silence at 128, to a signed value scaled by level / 32. The
// bytes next to the middle, 127 and 129, also give 0. At level 31, byte 255 gives 126 * 31 / 32 =
// 122.
static void build_level_tables()
{
    for (int level = 1; level < 32; level++) {
        int8_t* table = level_tables[level];
        table[128] = 0;
        for (int k = 1; k < 128; k++) {
            int value = (k - 1) * level / 32;
            table[128 + k] = (int8_t)value;
            table[128 - k] = (int8_t)-value;
        }
        // Byte 0 lies 128 below the middle and has no counterpart above it, so the loop doesn't
        // reach it.
        table[0] = (int8_t)-(127 * level / 32);
    }
}

// The handle given out is the address of the mixer_voice itself, so only voices made by this mixer
// may be passed in.
static mixer_voice* as_mixer(voice* v)
{
    return reinterpret_cast<mixer_voice*>(v);
}

static voice* as_voice(mixer_voice* v)
{
    return reinterpret_cast<voice*>(v);
}

// Pushes the node onto the front of the list for its current level, so the level must be computed
// first.
static void link_node(voice_node* node, voice_node** heads)
{
    voice_node*& head = heads[node->level];
    node->previous = nullptr;
    node->next = head;
    if (head)
        head->previous = node;
    head = node;
}

// Finds the list head through node->level, which must therefore still be the level the node was
// linked with. A node that is in no list is left as it is.
static void unlink_node(voice_node* node, voice_node** heads)
{
    if (node->previous)
        node->previous->next = node->next;
    else if (heads[node->level] == node)
        heads[node->level] = node->next;
    if (node->next)
        node->next->previous = node->previous;
    node->next = nullptr;
    node->previous = nullptr;
}

// A mono voice is linked on the left only; its right node never enters a list.
static void link_voice(mixer_voice* v)
{
    link_node(&v->left, left_heads);
    if (v->flags & voice_stereo)
        link_node(&v->right, right_heads);
}

static void unlink_voice(mixer_voice* v)
{
    unlink_node(&v->left, left_heads);
    if (v->flags & voice_stereo)
        unlink_node(&v->right, right_heads);
}

// Volume is quantised to 32 levels per channel: a centred voice at full
// volume gets 15 on both sides, a fully left one 31 and 0.
static void compute_levels(mixer_voice* v)
{
    // The shift by 26 brings the product down to 0..31. The largest one, 65535 * 32767, is just
    // under 2^31 and gives 31, so a level can't run past the tables.
    v->left.level = (uint8_t)(((int64_t)(0x7fff - v->pan) * v->volume) >> 26);
    v->right.level = (uint8_t)(((int64_t)v->volume * (v->pan + 0x8000)) >> 26);
}

// Takes a playing voice out of its lists before the levels change and puts it back afterwards.
// Computing first would make unlink_node look in the wrong list and leave a stale head behind.
static void change_levels(mixer_voice* v)
{
    bool playing = v->flags & voice_playing;
    if (playing)
        unlink_voice(v);
    compute_levels(v);
    if (playing)
        link_voice(v);
}

voice* mixer_create_sample(mixer_block* block, int32_t length, const uint8_t* data, int32_t rate)
{
    if (!block || !data || length <= 0 || rate < 0) {
        log_printf("Can't create a sound sample of %d bytes at rate %d\n", length, rate);
        return nullptr;
    }
    // A rate of 0 keeps the data as it is. Otherwise the length is scaled to the output rate: 1000
    // bytes at 11025 become 2000 at an output rate of 22050. The product is formed in 64 bits
    // because it can exceed 32.
    int64_t stored = rate ? (int64_t)length * block->output_rate / rate : length;
    if (stored <= 0 || stored > INT32_MAX - 64) {
        log_printf("Can't create a sound sample of %d bytes at rate %d\n", length, rate);
        return nullptr;
    }
    if (!level_tables_built) {
        build_level_tables();
        std::fill(std::begin(left_heads), std::end(left_heads), nullptr);
        std::fill(std::begin(right_heads), std::end(right_heads), nullptr);
        level_tables_built = true;
    }

    int32_t m = (int32_t)stored;
    auto* sample = (mixer_sample*)malloc(offsetof(mixer_sample, data) + (size_t)m + 3);
    auto* v = (mixer_voice*)malloc(sizeof(mixer_voice));
    if (!sample || !v) {
        free(sample);
        free(v);
        return nullptr;
    }

    // Nearest-sample resampling: output byte i is input byte floor(i n / m).
    int32_t step = length / m;
    // The remainder is carried along as an integer error term. For 1000 bytes stretched to 2000,
    // step is 0 and remainder 1000, so the source moves on after every second output byte. It
    // stays below length, as source is floor(i * length / m) with i < m.
    int32_t remainder = length % m;
    int32_t source = 0;
    int32_t accumulated = 0;
    for (int32_t i = 0; i < m; i++) {
        sample->data[i] = data[source];
        source += step;
        accumulated += remainder;
        if (accumulated >= m) {
            accumulated -= m;
            source++;
        }
    }
    // The spare bytes hold 128, the silent middle value.
    memset(sample->data + m, 128, 3);
    sample->reference_count = 1;
    sample->length = m;

    // Zeroing also sets both last levels to 0, so the first block has no old sound to fade out.
    memset(v, 0, sizeof *v);
    v->left.owner = v;
    v->right.owner = v;
    v->left.position = sample->data;
    v->right.position = sample->data;
    v->output_rate = block->output_rate;
    // The data is already at the output rate, so this rate means normal speed. Later calls to
    // mixer_set_rate are relative to it, not to the rate the sample came with.
    v->rate = block->output_rate;
    v->volume = 0x7fff;
    // With mono output the pan is held at the far left, which gives the left node the full volume.
    v->pan = block->stereo ? 0 : -0x8000;
    v->flags = block->stereo ? voice_stereo : 0;
    v->sample = sample;
    compute_levels(v);
    return as_voice(v);
}

// Makes an idle voice with the same settings and the same sample data. The playing and pending
// flags aren't taken over, because the new voice is in no list yet.
voice* mixer_create_voice(voice* original)
{
    mixer_voice* from = as_mixer(original);
    auto* v = (mixer_voice*)malloc(sizeof(mixer_voice));
    if (!v)
        return nullptr;
    memset(v, 0, sizeof *v);
    v->left.owner = v;
    v->right.owner = v;
    v->left.position = from->left.position;
    v->right.position = from->right.position;
    v->left.level = from->left.level;
    v->right.level = from->right.level;
    v->output_rate = from->output_rate;
    v->rate = from->rate;
    v->volume = from->volume;
    v->pan = from->pan;
    v->flags = from->flags & (voice_loop | voice_stereo);
    v->sample = from->sample;
    // Each voice counts as one owner of the sample; mixer_free gives this up again.
    v->sample->reference_count++;
    return as_voice(v);
}

void mixer_free(voice* handle)
{
    mixer_voice* v = as_mixer(handle);
    if (!v)
        return;
    // The lists point into the voice, so it has to leave them before the memory goes.
    if (v->flags & voice_playing)
        unlink_voice(v);
    if (--v->sample->reference_count <= 0)
        free(v->sample);
    free(v);
}

// Starts an idle voice, or restarts one that is already playing. In the second case the voice
// stays linked and only the pending flag is set, so that mix_voice can finish the current
// half-wave first.
int mixer_play(voice* handle)
{
    mixer_voice* v = as_mixer(handle);
    // Cancels a stop that no block has acted on yet.
    v->flags &= (uint8_t)~voice_ending;
    v->flags |= voice_restart_pending;
    if (!(v->flags & voice_playing)) {
        v->flags = (uint8_t)((v->flags & (voice_loop | voice_stereo)) | voice_playing | voice_restart_pending);
        // An idle voice has no sound left to fade out: without this a replayed
        // one-shot would first play its opening half-wave at its old level.
        v->left.last_level = 0;
        v->right.last_level = 0;
        link_voice(v);
    }
    return 1;
}

// Only marks the voice. It stays linked and counts as playing until the next mix_block has faded
// it out and removed it.
int mixer_stop(voice* handle)
{
    as_mixer(handle)->flags |= voice_ending;
    return 1;
}

int mixer_set_rate(voice* handle, int32_t rate)
{
    // A voice that does not move would make the position arithmetic divide
    // by zero.
    if (rate <= 0)
        return 0;
    as_mixer(handle)->rate = rate;
    return 1;
}

int mixer_set_volume(voice* handle, int32_t volume)
{
    mixer_voice* v = as_mixer(handle);
    v->volume = std::clamp(volume, 0, 0x7fff);
    change_levels(v);
    return 1;
}

int mixer_set_pan(voice* handle, int32_t pan)
{
    mixer_voice* v = as_mixer(handle);
    // A mono voice ignores the given pan, since moving it right would only make it quieter.
    v->pan = (v->flags & voice_stereo) ? std::clamp(pan, -0x8000, 0x7fff) : -0x8000;
    change_levels(v);
    return 1;
}

int mixer_set_loop(voice* handle, int32_t flag)
{
    mixer_voice* v = as_mixer(handle);
    if (flag & 1)
        v->flags |= voice_loop;
    else
        v->flags &= (uint8_t)~voice_loop;
    return 1;
}

// The position counts bytes of the stored, resampled data. It is 0 for an idle voice and also
// while a restart is waiting, when the node still points into the old pass.
int32_t mixer_get_position(voice* handle)
{
    mixer_voice* v = as_mixer(handle);
    if ((v->flags & voice_playing) && !(v->flags & voice_restart_pending))
        return (int32_t)(v->left.position - v->sample->data);
    return 0;
}

ring_span ring_write_span(int32_t size, int32_t length, int32_t offset)
{
    ring_span span = { 0, 0, 0 };
    if (size <= 0 || length <= 0)
        return span;
    // 64 bits keep the sum of offset and skipped length from overflowing.
    int64_t at = offset;
    if (length > size) {
        span.skipped = length - size;
        at += length - size;
        length = size;
    }
    at %= size;
    // The remainder of a negative offset is negative in C++: -10 in a ring of 100 becomes 90.
    if (at < 0)
        at += size;
    span.length = length;
    span.offset = (int32_t)at;
    return span;
}

void ring_write(uint8_t* sample, int32_t size, int32_t length, const uint8_t* data, int32_t offset)
{
    ring_span span = ring_write_span(size, length, offset);
    if (span.length <= 0)
        return;
    data += span.skipped;
    // For size 100, length 250 and offset 30, the span skips 150 bytes and starts at 80. Twenty
    // bytes then fit before the end and the other 80 go to the start.
    int32_t first = std::min<int32_t>(span.length, size - span.offset);
    memcpy(sample + span.offset, data, (size_t)first);
    memcpy(sample, data + first, (size_t)(span.length - first));
}

// Writes into the shared sample, so every voice made from it plays the new bytes. Length and
// offset count stored bytes, after resampling.
int mixer_write(voice* handle, int32_t length, const uint8_t* data, int32_t offset)
{
    mixer_voice* v = as_mixer(handle);
    ring_write(v->sample->data, v->sample->length, length, data, offset);
    return 1;
}

// One frame's step through the sample: the integer part, plus one more when
// the 31-bit fraction (kept in the top 31 bits of a 32-bit word) overflows.
struct voice_step {
    int64_t whole;
    uint32_t fraction;
};

static voice_step step_of(const mixer_voice* v)
{
    voice_step step;
    step.whole = v->rate / v->output_rate;
    // The division is rounded down, so the fraction falls slightly short. At rate 33075 and output
    // rate 22050, the step is 1 plus 11025 * 97391 / 2^31, just under a half.
    uint64_t fraction31 = (uint64_t)(v->rate % v->output_rate) * ((1u << 31) / (uint32_t)v->output_rate);
    step.fraction = (uint32_t)(fraction31 << 1);
    return step;
}

static void advance(int64_t& index, uint32_t& fraction, voice_step step)
{
    index += step.whole;
    uint32_t sum = fraction + step.fraction;
    // The unsigned sum wraps on overflow, so a sum smaller than its operand means a carry into the
    // index.
    if (sum < fraction)
        index++;
    fraction = sum;
}

// Adds one node to an accumulator in two phases: first the old level up to the next top-bit
// change, then the new level for the frames that remain. A node that isn't audible runs through
// the same phases with a new level of 0, so losing its place in the budget fades it like a stop.
static void mix_voice(const mixer_block* block, voice_node* node, int32_t* accumulator, bool audible)
{
    mixer_voice* v = node->owner;
    const uint8_t* start = v->sample->data;
    int64_t length = v->sample->length;
    int64_t index = node->position - start;
    uint32_t fraction = node->fraction;
    int32_t frames = block->frames;
    int32_t frame = 0;
    voice_step step = step_of(v);

    int new_level = (audible && !(v->flags & voice_ending)) ? node->level : 0;
    int old_level = node->last_level;

    // Keep the old level until the waveform's top bit changes, so that a
    // volume change, a stop or a restart does not click.
    if (old_level != 0 && (new_level != old_level || (v->flags & voice_restart_pending))) {
        const int8_t* table = level_tables[old_level];
        int top_bit = start[index] & 0x80;
        // The number of frames that can be played before the position passes the last sample.
        int64_t phase_limit = (int64_t)v->output_rate * (length - index - 1) / v->rate;
        for (;;) {
            if (frame >= frames)
                break;
            if (frame >= phase_limit || index >= length) {
                // The sample ended before the top bit changed. A looping voice goes on from the
                // start at its new level, while a one-shot ends.
                index = 0;
                fraction = 0;
                if (!(v->flags & voice_loop))
                    v->flags |= voice_ending;
                break;
            }
            uint8_t byte = start[index];
            if ((byte & 0x80) != top_bit)
                break;
            accumulator[frame++] += table[byte];
            advance(index, fraction, step);
        }
    }

    node->last_level = (uint8_t)new_level;
    if (v->flags & voice_restart_pending) {
        index = 0;
        fraction = 0;
    }

    if (!(v->flags & voice_ending) && frame < frames) {
        int32_t frames_left = frames - frame;
        if (new_level == 0) {
            // Silent nodes only move on, so they resume in step later.
            int64_t offset = index + (int64_t)v->rate * frames_left / v->output_rate;
            fraction = 0;
            if (offset < length) {
                index = offset;
            } else if (v->flags & voice_loop) {
                index = offset % length;
            } else {
                // A one-shot that runs out while silent still ends, so it doesn't stay in the
                // lists forever.
                v->flags |= voice_ending;
                index = 0;
            }
        } else {
            const int8_t* table = level_tables[new_level];
            bool loops = v->flags & voice_loop;
            // At normal speed the fraction can't change the index, so this loop leaves it out.
            if (step.whole == 1 && step.fraction == 0) {
                while (frame < frames) {
                    accumulator[frame++] += table[start[index++]];
                    if (index >= length) {
                        index = 0;
                        if (!loops) {
                            v->flags |= voice_ending;
                            fraction = 0;
                            break;
                        }
                    }
                }
            } else {
                while (frame < frames) {
                    accumulator[frame++] += table[start[index]];
                    advance(index, fraction, step);
                    if (index >= length) {
                        // What the step overshot is dropped. Testing after each step keeps the
                        // index inside the sample for the next read.
                        index = 0;
                        if (!loops) {
                            v->flags |= voice_ending;
                            fraction = 0;
                            break;
                        }
                    }
                }
            }
        }
    }
    node->position = start + index;
    node->fraction = fraction;
}

static uint8_t to_output_byte(int32_t value)
{
    // The sum of many voices can leave the 8-bit range, so it is clamped before the middle is
    // moved back to 128: 200 gives 255 and -300 gives 0.
    return (uint8_t)(std::clamp(value, -128, 127) + 128);
}

// Mixes all levels, then settles the voice flags, then converts the sums to bytes. The budget
// counts nodes, so a stereo voice heard on both sides uses two: of ten centred voices at full
// volume, a budget of 16 lets eight be heard.
void mix_block(mixer_block* block)
{
    int32_t frames = block->frames;
    memset(block->left, 0, sizeof(int32_t) * (size_t)frames);
    if (block->stereo)
        memset(block->right, 0, sizeof(int32_t) * (size_t)frames);

    int32_t budget = block->voice_budget;
    // Level 0 is walked too, because silent nodes must still move on and may reach their end.
    for (int level = 31; level >= 0; level--) {
        voice_node* left = left_heads[level];
        voice_node* right = right_heads[level];
        while (left || right) {
            if (left) {
                bool audible = budget > 0 && level > 0;
                if (audible)
                    budget--;
                mix_voice(block, left, block->left, audible);
                left = left->next;
            }
            if (right) {
                bool audible = budget > 0 && level > 0;
                if (audible)
                    budget--;
                mix_voice(block, right, block->right, audible);
                right = right->next;
            }
        }
    }

    // The right channel follows the left one's position, so the two never
    // drift apart; voices that ended leave the lists.
    for (int level = 0; level < 32; level++) {
        voice_node* node = left_heads[level];
        while (node) {
            // Unlinking clears the node's links, so the next one is fetched beforehand.
            voice_node* next = node->next;
            mixer_voice* v = node->owner;
            // The flag is cleared only here, after both nodes of the voice have seen it. The left
            // lists are enough for this pass, as every playing voice has a left node.
            v->flags &= (uint8_t)~voice_restart_pending;
            v->right.position = v->left.position;
            v->right.fraction = v->left.fraction;
            if (v->flags & voice_ending) {
                unlink_voice(v);
                v->flags &= (uint8_t)~(voice_ending | voice_playing);
            }
            node = next;
        }
    }

    uint8_t* out = block->output;
    if (block->stereo) {
        for (int32_t i = 0; i < frames; i++) {
            out[2 * i] = to_output_byte(block->left[i]);
            out[2 * i + 1] = to_output_byte(block->right[i]);
        }
    } else {
        for (int32_t i = 0; i < frames; i++)
            out[i] = to_output_byte(block->left[i]);
    }
}

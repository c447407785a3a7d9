/*
 * Synthesises each rider's engine sound and streams it into a looping 8-bit voice. Each sample is
 * the sum of pipe echoes, read back from the sound's own earlier output in its ring, and four
 * waveform readers that every firing restarts around the current rpm and load. The write position,
 * firing phase and previous rpm carry over between calls, so successive chunks join up.
 * setup_engine_sound has to fill in the description and readers before anything is streamed.
 */
#include "bike/engine_sound.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "bike/bike_info.h"
#include "bike/drivetrain.h"
#include "bike/engine_description.h"
#include "bike/race_shared.h"
#include "bike/rider_accessors.h"
#include "bike/script_sound.h"
#include "bike/sound_tables.h"
#include "core/console.h"
#include "core/process_memory.h"
#include "core/vfs.h"
#include "platform/main_handles.h"
#include "platform/sound.h"
#include "render/texture_registry.h"

engine_sound engine_sounds[RIDER_SLOTS];

// A point 0.1 s ahead of the play position, plus one ring so the difference
// stays positive.
static const int32_t stream_lead = ENGINE_RING_SAMPLES + ENGINE_SAMPLE_RATE / 10;

// The bike texture in use, or NULL when it never loaded.
static const char* bike_texture_name(const rider_slot* slot)
{
    if (!slot || !slot->bike_texture[TEXTURE_MAP]) return nullptr;
    return get_texture_name(slot->bike_texture[TEXTURE_MAP]);
}

static voice* make_stream_voice()
{
    if (!main_sound) return nullptr;
    static uint8_t silence[ENGINE_RING_SAMPLES];
    // 128 is the zero level of unsigned 8-bit sound, so the first call fills the shared buffer and
    // later calls find it done.
    if (silence[0] != 128) memset(silence, 128, sizeof silence);
    voice* v = sound_create_sample(main_sound, ENGINE_RING_SAMPLES, silence, 0);
    if (!v) return nullptr;
    sound_set_loop(v, 1);
    // Plays silently from the start, so that its moving play position can pace the stream;
    // set_engine_voice later gives it a volume.
    sound_set_volume(v, 0);
    sound_play(v);
    return v;
}

void setup_engine_sound(engine_sound* sound, rider_slot* slot, const char* name)
{
    build_builtin_engine_sounds();
    sound->engine_voice = make_stream_voice();
    memset(sound->ring, 0, sizeof sound->ring);
    sound->write_position = ENGINE_START_WRITE;
    sound->firing_phase = 0;
    sound->firing_count = 0;
    // A nonzero rate is needed to reach the first firing: 10 a second brings it after about 4,410
    // samples, and fire then sets the real rate.
    sound->firing_rate = 10;
    sound->previous_rpm = 1000;

    engine_description* d = &sound->description;
    *d = *class_engine_description(slot ? rider_get_bike_class(slot) : nullptr);
    // A texture that never loaded has no name: straight to the class default.
    vfs_file* file = find_engine_description(name ? name : bike_texture_name(slot), slot);
    if (file) {
        // Silences the class's pipe first, so taps that the file does not mention do not go on
        // echoing with the built-in gains.
        build_pipe_table(d, 1, 1, 0, 0, ENGINE_PIPE_TAPS - 1);
        read_engine_description(file, d);
        vfs_close(file);
    }
    // A "bias" or "scale" line without numbers leaves a count of 0, and fire takes a remainder by
    // these counts.
    if (d->bias_count <= 0) {
        d->bias[0] = 0;
        d->bias_count = 1;
    }
    if (d->scale_count <= 0) {
        d->scale[0] = 1;
        d->scale_count = 1;
    }
    const sound_table_entry* first = &d->table->entries[0];
    // Zero weight keeps the readers silent until the first firing, while their waveform and length
    // are already fit for reader_sample to use.
    for (waveform_reader& reader : sound->readers) reader = {first->waveform, first->length, 0, 0, 0};
}

void release_engine_sound(engine_sound* sound)
{
    if (sound->engine_voice) {
        sound_free(sound->engine_voice);
        // A cleared voice makes the streaming and update calls skip this sound.
        sound->engine_voice = nullptr;
    }
    give_back_pages(sound->ring, sizeof sound->ring);
}

// Saturating conversions: descriptions come from files, and a wild rpm
// floor or factor must not overflow the fixed-point steps.
static int32_t saturate(float value)
{
    // 2147483520 is the largest float below 2^31, so the cast fits; NaN fails the first test and
    // gives 0.
    if (!(value > -2147483520.0f)) return value != value ? 0 : -2147483520;
    if (value > 2147483520.0f) return 2147483520;
    return (int32_t)value;
}

// More than one firing per sample cannot be heard and would overflow the phase.
static const int32_t max_phase_step = 0x1000000;

static int32_t firing_step_of(float rate)
{
    // A full phase of 2^24 is one firing: 100 firings a second give a step of 38,044 per sample.
    int32_t g = saturate(rate / 44100.0f * 16777216.0f + 0.5f);
    return g < 0 ? 0 : g > max_phase_step ? max_phase_step : g;
}

// NaN passes through both tests, so callers must deal with it themselves.
static float clamp01(float x)
{
    return x < 0 ? 0 : x > 1 ? 1 : x;
}

// Lower and upper row (or column) around `value` and the weight of the upper.
struct bracket {
    int32_t lower, upper;
    float weight;
};

// Finds the first entry above the value; entries must rise along the stride. Rows at 2,000, 4,000
// and 6,000 rpm with 4,500 give rows 1 and 2 and weight 0.25. Outside the table both indices name
// the same end entry, with weight 1, and the division is skipped.
static bracket bracket_of(float value, int32_t count, const sound_table_entry* entries, int32_t stride, bool rpm)
{
    bracket b = {count - 1, count - 1, 1};
    for (int32_t i = 0; i < count; i++) {
        const sound_table_entry* e = &entries[i * stride];
        if ((rpm ? e->rpm : e->torque) > value) {
            b.upper = i;
            b.lower = i == 0 ? 0 : i - 1;
            break;
        }
    }
    if (b.lower != b.upper) {
        float lo = rpm ? entries[b.lower * stride].rpm : entries[b.lower * stride].torque;
        float hi = rpm ? entries[b.upper * stride].rpm : entries[b.upper * stride].torque;
        b.weight = clamp01((value - lo) / (hi - lo));
    }
    return b;
}

// Aims a reader at one recorded cycle, chosen by the firing count directly or through the remap
// list. Four cycles in 4,000 samples with u = 6 start at sample 2,000. The phase has 10 fraction
// bits, and the step is chosen so that one cycle lasts one firing interval.
static void start_cycle(waveform_reader* reader, const sound_table_entry* e, float weight, uint32_t count,
                        float rate)
{
    uint32_t u = count;
    if (e->remap) u = (uint32_t)e->remap[count % (uint32_t)e->remap_count];
    float ratio = (float)e->length / (float)e->cycles;
    reader->waveform = e->waveform;
    reader->length = e->length;
    reader->weight = weight;
    reader->phase = (uint32_t)saturate((float)(u % (uint32_t)e->cycles) * ratio) << 10;
    reader->step = saturate(ratio * rate / 44100.0f * 1024.0f);
}

// One firing at sample k of n: the firing rpm, the new rate, and a new cycle
// for each reader from the four entries around rpm and load.
static void fire(engine_sound* sound, float rpm, float load, int32_t k, int32_t n, int32_t* step)
{
    const engine_description* d = &sound->description;
    uint32_t q = sound->firing_count;
    // The rpm slides from the last call's value to this one's across the chunk: 3,000 to 4,000
    // gives 3,500 at its middle, so the pitch does not jump between calls.
    float r = sound->previous_rpm + (float)k / (float)n * (rpm - sound->previous_rpm);
    r = (r + d->bias[q % (uint32_t)d->bias_count]) * d->scale[q % (uint32_t)d->scale_count];
    // Written as a negated test so that NaN also ends at the minimum; the rate below is floored
    // the same way.
    if (!(r >= d->minimum_rpm)) r = d->minimum_rpm;
    sound->firing_count = q + 1;
    float rate = d->firings_per_revolution / 60 * r;
    if (!(rate >= 5)) rate = 5;
    sound->firing_rate = rate;
    *step = firing_step_of(rate);

    const sound_table* t = d->table;
    bracket rows = bracket_of(r, t->rows, t->entries, t->columns, true);
    bracket columns = bracket_of(load, t->columns, t->entries, 1, false);
    const sound_table_entry* e = t->entries;
    int32_t u = t->columns;
    // The four weights add up to 1: tr = 0.25 and tc = 0.5 give 0.375, 0.125, 0.375 and 0.125.
    float tr = rows.weight, tc = columns.weight;
    start_cycle(&sound->readers[0], &e[rows.lower * u + columns.lower], (1 - tr) * (1 - tc), q + 1, rate);
    start_cycle(&sound->readers[1], &e[rows.upper * u + columns.lower], tr * (1 - tc), q + 1, rate);
    start_cycle(&sound->readers[2], &e[rows.lower * u + columns.upper], (1 - tr) * tc, q + 1, rate);
    start_cycle(&sound->readers[3], &e[rows.upper * u + columns.upper], tr * tc, q + 1, rate);
}

static float reader_sample(waveform_reader* reader)
{
    uint32_t index = reader->phase >> 10;
    // A cycle stretched by a late firing holds its last sample.
    if (index >= (uint32_t)reader->length) index = (uint32_t)reader->length - 1;
    float value = reader->weight * reader->waveform[index];
    reader->phase += (uint32_t)reader->step;
    return value;
}

void synthesise_engine_sound(engine_sound* sound, float rpm, float torque, int32_t count)
{
    const engine_description* d = &sound->description;
    // Torque 0 between limits of -2.5 and 2.5 is a load of 0.5. Equal limits can give 0/0, which
    // the next line turns into 0.
    float load = clamp01((torque - d->low_torque) / (d->high_torque - d->low_torque));
    if (load != load) load = 0;
    // A description's huge scale gives a rate whose step would not fit an
    // integer: such a step is the largest one.
    const float scaled_rate = 380.43573f * sound->firing_rate;
    int32_t step = scaled_rate < (float)max_phase_step ? (int32_t)std::lround(scaled_rate) : max_phase_step;
    int32_t w = sound->write_position;
    for (int32_t k = 0; k < count; k++) {
        float s = 0;
        for (int t = 0; t < ENGINE_PIPE_TAPS; t++)
            s += d->tap_gains[t] * sound->ring[(w + d->tap_words[t]) & (ENGINE_RING_SAMPLES - 1)];
        for (waveform_reader& reader : sound->readers) s += reader_sample(&reader);
        // The sample feeds later echoes, so the limit stops a large gain from growing without end,
        // and a NaN would otherwise keep coming back through the taps.
        if (s > 16) s = 16;
        else if (s < -16) s = -16;
        else if (s != s) s = 0;
        sound->ring[w] = s;
        sound->firing_phase += step;
        if (sound->firing_phase > 0xFFFFFF) {
            fire(sound, rpm, load, k, count, &step);
            // Keeping the remainder holds the firing times exact. One subtraction is enough,
            // because no step exceeds 0x1000000.
            sound->firing_phase -= 0x1000000;
        }
        w = (w + 1) & (ENGINE_RING_SAMPLES - 1);
    }
    sound->write_position = w;
    sound->previous_rpm = rpm;
}

static uint8_t to_byte(float v)
{
    // Maps -1, 0 and 1 to 0, 127 and 254; louder samples are clipped.
    long b = std::lround((v + 1) * 127);
    return (uint8_t)(b < 0 ? 0 : b > 255 ? 255 : b);
}

int32_t stream_engine_sound(engine_sound* sound, float rpm, float torque)
{
    if (!sound->engine_voice) return 0;
    int32_t position = sound_get_position(sound->engine_voice);
    // The samples still due to stay a fixed lead ahead of the play position: position 1,000, a
    // lead of 4,410 and a write position of 3,000 make 2,410. The second remainder keeps the
    // result from being negative.
    int32_t count = ((position + stream_lead - sound->write_position) % ENGINE_RING_SAMPLES + ENGINE_RING_SAMPLES) %
                    ENGINE_RING_SAMPLES;
    if (count <= 0) return 0;
    if (count > ENGINE_MAX_SAMPLES_PER_FRAME) count = ENGINE_MAX_SAMPLES_PER_FRAME;
    // Taken before synthesis, which moves write_position on.
    int32_t first = sound->write_position;
    synthesise_engine_sound(sound, rpm, torque, count);
    uint8_t bytes[ENGINE_MAX_SAMPLES_PER_FRAME];
    for (int32_t k = 0; k < count; k++) bytes[k] = to_byte(sound->ring[(first + k) & (ENGINE_RING_SAMPLES - 1)]);
    sound_write(sound->engine_voice, count, bytes, first);
    return count;
}

static int32_t engine_rate(float f)
{
    // The doppler factor scales the playback rate, kept within 100 to 1,000,000; NaN gives 100.
    if (!(f >= 100.0f / 44100)) return 100;
    if (f > 1000000.0f / 44100) return 1000000;
    return (int32_t)(f * 44100);
}

static void set_engine_voice(voice* v, const float position[3], const float velocity[3], float loudness)
{
    float f = doppler_factor(position, velocity);
    float gain = loudness / distance_factor(position);
    sound_set_rate(v, engine_rate(f));
    sound_set_volume(v, gain_to_volume(gain));
    sound_set_pan(v, listener_pan(position));
}

void update_engine_sounds(float volume_factor)
{
    float heard = 0.1f * menu_volume * volume_factor;
    for (int i = 0; i < RIDER_SLOTS; i++) {
        rider_slot* slot = race.riders[i];
        engine_sound* sound = &engine_sounds[i];
        if (!slot || !sound->engine_voice) continue;
        dBodyID body = rider_get_bike_body(slot);
        if (!body) continue;
        float loudness = 0;
        // A hidden rider gets loudness 0 but is still streamed below, so the ring keeps pace with
        // the voice and sounds right on return.
        if (!slot_hidden(i)) loudness = i == race.viewed_slot ? heard : 0.1f * menu_competitor_volume * heard;
        stream_engine_sound(sound, rider_engine_rpm(slot), engine_torque(slot));
        const dReal* p = dBodyGetPosition(body);
        const dReal* v = dBodyGetLinearVel(body);
        float position[3] = {(float)p[0], (float)p[1], (float)p[2]};
        float velocity[3] = {(float)v[0], (float)v[1], (float)v[2]};
        set_engine_voice(sound->engine_voice, position, velocity, loudness);
    }
    update_script_sounds(heard);
}

int pipe_console_command(const char* arguments)
{
    int viewed = race.viewed_slot;
    if (viewed < 0 || viewed >= RIDER_SLOTS || !race.riders[viewed]) return 0;
    float length = 1.75f, shortening = 0.3f, gain = -0.75f;
    int first = 0, last = ENGINE_PIPE_TAPS - 1;
    // Arguments left out keep the values above. The change reaches only the viewed rider's live
    // description, so the next setup undoes it.
    sscanf(arguments ? arguments : "", "%f %f %f %d %d", &length, &shortening, &gain, &first, &last);
    build_pipe_table(&engine_sounds[viewed].description, length, shortening, gain, first, last);
    console_print("Pipe updated");
    return 1;
}

// Descriptions in engine_sounds still point at the old tables, so setup_engine_sound must run
// again before the next streaming call.
void free_engine_sound_data()
{
    free_sound_tables();
    forget_builtin_engine_sounds();
}

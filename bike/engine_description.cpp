/*
 * Fills in engine descriptions, either from waveforms computed here or from text files read line
 * by line. The three built-in descriptions are made on first request and kept in a static array
 * until they are marked forgotten. A file is read over a description that is already complete, so
 * a setting it leaves out keeps its earlier value. The file search goes from the most specific
 * name to the class default and hands back an open stream or NULL.
 */
#include "bike/engine_description.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bike/bike_info.h"
#include "bike/sound_tables.h"
#include "core/alloc.h"
#include "core/text.h"
#include "core/vfs.h"

// Samples per foot of pipe: down and back at 1,140.63 ft/s, at 44,100 per second.
static const float samples_per_foot = 77.32568794162944f;

// Truncation toward zero that a wild value from a file cannot overflow.
static int32_t truncate_samples(float samples)
{
    // The negated test also catches NaN, which becomes 0. The limit of 1e9 leaves room for the
    // subtraction from 0x8000 in build_pipe_table.
    if (!(samples > -1e9f)) return samples != samples ? 0 : -1000000000;
    if (samples > 1e9f) return 1000000000;
    return (int32_t)samples;
}

void build_pipe_table(engine_description* d, float a, float b, float c, int first, int last)
{
    if (first < 0) first = 0;
    if (first > ENGINE_PIPE_TAPS - 1) first = ENGINE_PIPE_TAPS - 1;
    // Keeps the last tap's length, a - b, from falling below zero when a is positive.
    if (b > a) b = a;
    if (last > ENGINE_PIPE_TAPS - 1) last = ENGINE_PIPE_TAPS - 1;
    // A single tap, or a reversed range, takes the whole gain at length a; n below would otherwise
    // be 0 and divide by zero.
    if (last <= first) {
        d->tap_gains[first] = c;
        d->tap_words[first] = 0x8000 - truncate_samples(a * samples_per_foot);
        return;
    }
    int n = last - first;
    for (int k = 0; k <= n; k++) {
        float along = (float)k / (float)n;
        float length = a - (along * along + (float)k) * b / (float)(n + 1);
        d->tap_gains[first + k] = c / (float)(n + 1);
        d->tap_words[first + k] = 0x8000 - truncate_samples(length * samples_per_foot);
    }
}

// Indexed by the builtin_engine enum, so the two must stay in the same order.
static engine_description builtin[3];
static bool builtin_built = false;

// A table of one row (rpm 0) and two columns (loads 0 and 1), each one cycle
// of the waveform; the light-load column is the same pulse at a quarter.
static sound_table* builtin_table(const char* name, float (*sample)(int))
{
    const int length = 1024;
    // Neither buffer is freed here, because the table entries below point straight at them.
    auto* full = (float*)xmalloc(length * sizeof(float));
    auto* light = (float*)xmalloc(length * sizeof(float));
    for (int i = 0; i < length; i++) {
        full[i] = sample(i);
        light[i] = full[i] * 0.25f;
    }
    char light_name[64], full_name[64];
    snprintf(light_name, sizeof light_name, "%s-load0", name);
    snprintf(full_name, sizeof full_name, "%s-load1", name);
    cache_waveform(light_name, light, length);
    cache_waveform(full_name, full, length);
    sound_table* table = new_sound_table(name, 1, 2);
    const float* waves[2] = {light, full};
    // The column number doubles as the load it stands for, and playback mixes the two columns: a
    // load of 0.5 gives half of 0.25 plus half of 1, or 0.625 of the full pulse.
    for (int c = 0; c < 2; c++) {
        sound_table_entry* e = &table->entries[c];
        e->waveform = waves[c];
        e->length = length;
        e->cycles = 1;
        e->rpm = 0;
        e->torque = (float)c;
    }
    add_sound_table(table);
    return table;
}

static float position_in_cycle(int i)
{
    return (float)i * 0.0009775171f; // i / 1023
}

// A decaying burst over the first quarter of the cycle on a slow rumble.
static float four_stroke_sample(int i)
{
    const double pi = 3.14159265358979323846;
    float d = position_in_cycle(i);
    double s = i == 0 ? 0.5008668350093389 : std::sin(3 * pi * d + 0.5246);
    // The rumble stays between -0.25 and 0.25.
    double e = (std::fabs(s) - 0.5) * 0.5;
    // The burst makes two full swings while its envelope falls from 1 to 0, so it meets the bare
    // rumble at d = 0.25 without a step.
    if (d < 0.25f) return (float)((1 - 4 * (double)d) * std::sin(16 * pi * d) + e);
    return (float)e;
}

static float two_stroke_sample(int i)
{
    const double pi = 3.14159265358979323846;
    float d = position_in_cycle(i);
    // One swing where the four-stroke makes two, then silence for the rest of the cycle.
    if (d < 0.25f) return (float)((1 - 4 * (double)d) * std::sin(8 * pi * d));
    return 0;
}

static void make_description(engine_description* d, sound_table* table, float firings, float low, float high,
                             float pipe_length, float pipe_shortening, float pipe_gain)
{
    memset(d, 0, sizeof *d);
    d->table = table;
    d->firings_per_revolution = firings;
    d->low_torque = low;
    d->high_torque = high;
    d->minimum_rpm = 1000;
    build_pipe_table(d, pipe_length, pipe_shortening, pipe_gain, 0, 15);
    // A bias of 0 and a scale of 1 leave the firing rpm unchanged. Both lists need at least one
    // entry, since playback takes the firing count modulo their lengths.
    d->bias[0] = 0;
    d->bias_count = 1;
    d->scale[0] = 1;
    d->scale_count = 1;
}

void build_builtin_engine_sounds()
{
    if (builtin_built) return;
    builtin_built = true;
    sound_table* four = builtin_table("default_four_stroke", four_stroke_sample);
    sound_table* two = builtin_table("default_two_stroke", two_stroke_sample);
    // Half a firing per revolution, against one for the others: 6,000 rpm gives 50 firings a
    // second here and 100 there.
    make_description(&builtin[FOUR_STROKE_ENGINE], four, 0.5f, -2.5f, 2.5f, 5, 0.91820717f, -0.85f);
    make_description(&builtin[TWO_STROKE_ENGINE], two, 1.0f, -3.5f, 3.5f, 1.75f, 0.3f, -0.75f);
    // Shares the two-stroke's table but reaches full load at a torque of 1.5 instead of 3.5.
    make_description(&builtin[FIFTY_ENGINE], two, 1.0f, -3.5f, 1.5f, 1.75f, 0.3f, -0.75f);
}

// Clears only the flag. The array keeps its old table pointers until the next build, so
// descriptions copied earlier must be set up again before use.
void forget_builtin_engine_sounds()
{
    builtin_built = false;
}

const engine_description* builtin_engine_description(builtin_engine which)
{
    build_builtin_engine_sounds();
    return &builtin[which];
}

// "50" is tested before the suffix, and an empty class falls through to the two-stroke.
const engine_description* class_engine_description(const char* bike_class)
{
    if (!bike_class) return builtin_engine_description(FOUR_STROKE_ENGINE);
    if (strcmp(bike_class, "50") == 0) return builtin_engine_description(FIFTY_ENGINE);
    if (string_ends_with(bike_class, "f") && bike_class[0]) return builtin_engine_description(FOUR_STROKE_ENGINE);
    return builtin_engine_description(TWO_STROKE_ENGINE);
}

// After `word` and the blanks around it.
static const char* after_keyword(const char* line, const char* word)
{
    while (*line == ' ' || *line == '\t') line++;
    // Skips the word without checking it, so match_keyword must have succeeded on the line first.
    // Blanks after the word are left to the readers, which skip them.
    line += strlen(word);
    return line;
}

// Up to 100 numbers one after another; the count is how many were read.
static int32_t read_number_list(const char* text, float* values)
{
    int32_t count = 0;
    while (count < ENGINE_LIST_MAX) {
        char* end = nullptr;
        double value = strtod(text, &end);
        // strtod leaves end at text when it finds no number, which ends the list: "10 -20 x 5"
        // gives two values. An empty list gives 0, which setup_engine_sound replaces with a
        // neutral entry.
        if (end == text) break;
        values[count++] = (float)value;
        text = end;
    }
    return count;
}

static void use_sound_table(engine_description* d, const char* text, const char* source)
{
    while (*text == ' ' || *text == '\t') text++;
    size_t length = strlen(text);
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t' || text[length - 1] == '\r' ||
                          text[length - 1] == '\n'))
        length--;
    char name[1024];
    snprintf(name, sizeof name, "%.*s", (int)length, text);
    if (!file_name_is_contained(name, source)) return;
    sound_table* table = find_sound_table(name);
    if (!table) table = read_sound_table(name);
    // A name that is refused or a table that cannot be read leaves the description on the table it
    // had.
    if (table) d->table = table;
}

static void read_description_line(char* line, engine_description* d, const char* source)
{
    if (char* comment = strchr(line, '#')) *comment = 0;
    // Values for whatever a "pipe" line leaves out: "pipe 3" changes only the length. Several such
    // lines with separate tap ranges add up to several echoes.
    float a = 5, b = 0.91820717f, c = -0.85f, value = 0;
    int first = 0, last = 15;
    if (sscanf(line, "pipe %f %f %f %d %d", &a, &b, &c, &first, &last) >= 1)
        build_pipe_table(d, a, b, c, first, last);
    else if (sscanf(line, "minrpm %f", &value) == 1)
        d->minimum_rpm = value;
    else if (sscanf(line, "lowtorque %f", &value) == 1)
        d->low_torque = value;
    else if (sscanf(line, "hightorque %f", &value) == 1)
        d->high_torque = value;
    else if (match_keyword(line, "bias"))
        d->bias_count = read_number_list(after_keyword(line, "bias"), d->bias);
    else if (match_keyword(line, "scale"))
        d->scale_count = read_number_list(after_keyword(line, "scale"), d->scale);
    else if (match_keyword(line, "soundtable"))
        use_sound_table(d, after_keyword(line, "soundtable"), source);
}

void read_engine_description(vfs_file* file, engine_description* d)
{
    char line[1025];
    const char* source = file->path[0] ? file->path : "an engine description";
    while (vfs_read_line(file, line, sizeof line, "an engine description")) read_description_line(line, d, source);
}

vfs_file* default_engine_sound_file(const rider_slot* slot)
{
    if (!slot) return nullptr;
    static const char* const defaults[][2] = {
        {"50", "@default50.braap"},     {"125", "@default125.braap"},   {"250f", "@default250f.braap"},
        {"250", "@default250.braap"},   {"450f", "@default450f.braap"},
    };
    const char* bike_class = rider_get_bike_class(slot);
    if (!bike_class) return nullptr;
    for (const auto& entry : defaults)
        if (strcmp(bike_class, entry[0]) == 0) return engine_sound_open(entry[1]);
    return nullptr;
}

vfs_file* find_engine_description(const char* name, const rider_slot* slot)
{
    if (!name) return default_engine_sound_file(slot);
    size_t length = strlen(name);
    // Room for the name with ".braap" in place of its shortest tail.
    auto* candidate = (char*)xmalloc((uint32_t)(length + 8));
    memcpy(candidate, name, length + 1);
    char* slash = strrchr(candidate, '/');
    // Searched from the last slash on, so a dot in a directory name is not taken for the
    // extension. A name without an extension goes straight to the class default.
    char* dot = strrchr(slash ? slash : candidate, '.');
    vfs_file* file = nullptr;
    if (dot) {
        strcpy(dot, ".braap");
        file = engine_sound_open(candidate);
        while (!file) {
            char* dash = strrchr(candidate, '-');
            if (!dash) break;
            strcpy(dash, ".braap");
            file = engine_sound_open(candidate);
        }
    }
    checked_free(candidate);
    return file ? file : default_engine_sound_file(slot);
}

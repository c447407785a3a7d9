/*
 * Loads engine sound tables and the sample files they name, and owns both until free_sound_tables.
 * Reading a table parses its header, row and column values and then its entries, and each entry
 * fetches its samples through the shared waveform cache. A table joins the list only once it is
 * complete, so a search cannot meet a half-read one. Entries borrow their samples from the cache
 * but own their remap lists, which decides what each freeing routine may release. Reading does not
 * look for an already loaded table of the same name; that search is the caller's to make first.
 */
#include "bike/sound_tables.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/alloc.h"
#include "core/array.h"
#include "core/console.h"
#include "core/intern.h"
#include "core/vfs.h"
#include "core/vfs_scanf.h"

static vfs_file* open_for_reading(const char* name)
{
    return vfs_open(name, "rb");
}

vfs_file* (*engine_sound_open)(const char* name) = open_for_reading;

static sound_table* tables = nullptr;

// Names are interned, so the cache compares pointers instead of text. The sample block belongs to
// the cache.
struct cached_wave {
    const char* name; // interned
    float* samples;
    int32_t length;
};
static growable_array waveforms = {nullptr, 0, 0, sizeof(cached_wave)};

sound_table* find_sound_table(const char* name)
{
    // Table names are private copies rather than interned strings, hence the text comparison. With
    // two tables of one name the newer is found.
    for (sound_table* table = tables; table; table = table->next)
        if (strcmp(table->name, name) == 0) return table;
    return nullptr;
}

sound_table* new_sound_table(const char* name, int32_t rows, int32_t columns)
{
    // The sides are checked before they are multiplied, and the product separately: 1024 x 1024
    // passes the side limit but is far over 65536 entries.
    if (rows < 1 || columns < 1 || rows > SOUND_TABLE_MAX_SIDE || columns > SOUND_TABLE_MAX_SIDE) return nullptr;
    uint64_t entries = (uint64_t)rows * (uint64_t)columns;
    if (entries > SOUND_TABLE_MAX_ENTRIES) return nullptr;
    // One block: the record, the entries, then the name.
    uint64_t name_bytes = strlen(name) + 1;
    uint64_t bytes = sizeof(sound_table) + entries * sizeof(sound_table_entry) + name_bytes;
    auto* table = (sound_table*)xmalloc((uint32_t)bytes);
    // Clearing matters for failures: entries not yet read have a null remap, so free_table can
    // walk a partly filled table.
    memset(table, 0, (size_t)bytes);
    table->entries = (sound_table_entry*)(table + 1);
    char* text = (char*)(table->entries + entries);
    memcpy(text, name, (size_t)name_bytes);
    table->name = text;
    table->rows = rows;
    table->columns = columns;
    return table;
}

void add_sound_table(sound_table* table)
{
    table->next = tables;
    tables = table;
}

// Releases the remap lists, then the one block holding record, entries and name. Samples are left
// alone because other tables may share them. The table must not be in the list, or must be leaving
// it.
static void free_table(sound_table* table)
{
    int32_t count = table->rows * table->columns;
    for (int32_t i = 0; i < count; i++) checked_free(table->entries[i].remap);
    checked_free(table);
}

// Does not look for an existing entry: under a repeated name the earlier samples keep being found,
// while both blocks stay owned by the cache.
void cache_waveform(const char* name, float* samples, int32_t length)
{
    if (!waveforms.items) array_init(&waveforms, sizeof(cached_wave), 16);
    cached_wave wave = {intern_string(name), samples, length};
    if (!array_append(&waveforms, &wave)) fatal_out_of_memory();
}

// Raw 16-bit little-endian signed samples.
static float* read_waveform(const char* name, int32_t* length)
{
    vfs_file* file = engine_sound_open(name);
    if (!file) return nullptr;
    int32_t capacity = 4096, count = 0;
    auto* samples = (float*)xmalloc(capacity * sizeof(float));
    uint8_t bytes[4096];
    int32_t carried = 0; // a low byte whose high byte is in the next read
    bool too_long = false;
    for (;;) {
        // The carried byte already sits at the front, so new data lands behind it and the pair
        // joins up across reads.
        int32_t got = vfs_read(file, bytes + carried, (int32_t)sizeof bytes - carried);
        if (got <= 0) break;
        // Rounds down to whole samples: 4095 bytes give 4094 used and one carried.
        int32_t available = carried + got, used = available & ~1;
        for (int32_t i = 0; i < used; i += 2) {
            // A file with even one sample over the limit is refused whole, not cut short.
            if (count == WAVEFORM_MAX_SAMPLES) {
                too_long = true;
                break;
            }
            if (count == capacity) {
                // Doubling from 4096 lands exactly on the sample limit, so the capacity cannot
                // pass it.
                capacity *= 2;
                samples = (float*)checked_realloc(samples, (uint64_t)capacity * sizeof(float));
                if (!samples) fatal_out_of_memory();
            }
            // The cast to 16 bits brings back the sign: bytes 00 80 form 0x8000, which is -32768
            // and becomes -1.0.
            auto value = (int16_t)(uint16_t)(bytes[i] | bytes[i + 1] << 8);
            samples[count++] = value / 32768.0f;
        }
        if (too_long) break;
        carried = available - used;
        if (carried) bytes[0] = bytes[used];
    }
    vfs_close(file);
    if (count == 0 || too_long) {
        checked_free(samples);
        return nullptr;
    }
    *length = count;
    return samples;
}

// The returned samples stay the cache's and last until free_sound_tables. A failed read is not
// remembered, so the next request for that name tries the file again.
const float* cached_waveform(const char* name, int32_t* length)
{
    const char* key = intern_string(name);
    auto* waves = array_items<cached_wave>(&waveforms);
    for (int32_t i = 0; i < waveforms.count; i++) {
        if (waves[i].name == key) {
            *length = waves[i].length;
            return waves[i].samples;
        }
    }
    int32_t count = 0;
    float* samples = read_waveform(name, &count);
    if (!samples) return nullptr;
    cache_waveform(name, samples, count);
    *length = count;
    return samples;
}

static void report(const char* format, int row, int column, const char* name)
{
    // Large enough for the 512 characters of name that the formats allow, plus their fixed text.
    char line[640];
    snprintf(line, sizeof line, format, row, column, name);
    console_print(line);
}

static void report_table(const char* name)
{
    char line[640];
    snprintf(line, sizeof line, "Error reading '%.512s'", name);
    console_print(line);
}

// A cycle number in 0..cycles-1, whatever its sign.
static int32_t reduce(int32_t value, int32_t cycles)
{
    // The remainder takes the sign of the value: with 4 cycles, -1 gives -1 and is lifted to 3,
    // while 9 gives 1.
    int32_t r = value % cycles;
    return r < 0 ? r + cycles : r;
}

// The entry's remap list up to its -1; 0 at a value that is not an integer.
static int read_remap(vfs_file* file, sound_table_entry* entry)
{
    growable_array list;
    array_init(&list, sizeof(int32_t), 16);
    for (;;) {
        int32_t value = 0;
        if (vfs_scanf(file, "%d", &value) != 1) {
            array_free(&list);
            return 0;
        }
        // Since -1 ends the list it cannot be an item; other negative numbers are kept and wrapped
        // later by read_entries.
        if (value == -1) break;
        if (!array_append(&list, &value)) fatal_out_of_memory();
    }
    if (list.count > 0) {
        entry->remap_count = list.count;
        // The entry takes over the list's block, to be released by free_table. An empty list
        // leaves the entry's remap null and its count 0.
        entry->remap = (int32_t*)array_detach(&list);
    } else {
        array_free(&list);
    }
    return 1;
}

// The integer part of a cycle count, at least 1.
static int32_t cycle_count(float cycles)
{
    // NaN ends up here too. The floor of 1 keeps reduce from dividing by zero.
    if (!(cycles >= 1)) return 1;
    // This is the largest float below 2^31; anything above it would overflow the conversion.
    if (cycles >= 2147483520.0f) return 2147483520;
    return (int32_t)cycles;
}

// Entries are stored and read row by row: in a table of 5 columns, row 2, column 3 is entry 13.
// The first bad entry stops the reading and is reported with its position; the caller frees what
// was built.
static int read_entries(vfs_file* file, sound_table* table, const float* row_rpm, const float* column_load)
{
    for (int32_t r = 0; r < table->rows; r++) {
        for (int32_t c = 0; c < table->columns; c++) {
            sound_table_entry* entry = &table->entries[r * table->columns + c];
            entry->rpm = row_rpm[r];
            entry->torque = column_load[c];
            if (!read_remap(file, entry)) {
                report("(%d, %d) Bad remap entry", r, c, "");
                return 0;
            }
            float cycles = 0;
            char wave_name[1024] = "";
            if (vfs_scanf(file, "%f %1023s", &cycles, wave_name) != 2) {
                report("(%d, %d) Error reading '%.512s'", r, c, wave_name);
                return 0;
            }
            entry->cycles = cycle_count(cycles);
            // A name that file_name_is_contained turns down is not opened, and is reported just
            // like a file that cannot be read.
            entry->waveform =
                file_name_is_contained(wave_name, file->path[0] ? file->path : "a sound table") ? cached_waveform(wave_name, &entry->length) : nullptr;
            if (!entry->waveform) {
                report("(%d, %d) Error reading '%.512s'", r, c, wave_name);
                return 0;
            }
            // Wrapping has to wait until here because the file gives the cycle count after the
            // remap list.
            for (int32_t i = 0; i < entry->remap_count; i++)
                entry->remap[i] = reduce(entry->remap[i], entry->cycles);
        }
    }
    return 1;
}

static int read_values(vfs_file* file, float* values, int32_t count)
{
    for (int32_t i = 0; i < count; i++)
        if (vfs_scanf(file, "%f", &values[i]) != 1) return 0;
    return 1;
}

sound_table* read_sound_table(const char* name)
{
    vfs_file* file = engine_sound_open(name);
    if (!file) {
        report_table(name);
        return nullptr;
    }
    int32_t rows = 0, columns = 0;
    sound_table* table = nullptr;
    // Both numbers must follow the leading word; otherwise no table is made and the rest of the
    // file is skipped.
    if (vfs_scanf(file, "SOUNDTABLE %d %d", &rows, &columns) == 2) table = new_sound_table(name, rows, columns);
    bool ok = table != nullptr;
    float* row_rpm = nullptr;
    float* column_load = nullptr;
    if (ok) {
        row_rpm = (float*)xmalloc((uint32_t)rows * sizeof(float));
        column_load = (float*)xmalloc((uint32_t)columns * sizeof(float));
        // The order of these calls is the order of the file, and the first failure stops the rest.
        ok = read_values(file, row_rpm, rows) && read_values(file, column_load, columns) &&
             read_entries(file, table, row_rpm, column_load);
    }
    checked_free(row_rpm);
    checked_free(column_load);
    vfs_close(file);
    // Samples cached before the failure stay in the cache for later tables.
    if (!ok) {
        report_table(name);
        if (table) free_table(table);
        return nullptr;
    }
    add_sound_table(table);
    return table;
}

// Tables and samples go together, since table entries point into the cache. Any pointer obtained
// from either is dead afterwards.
void free_sound_tables()
{
    while (tables) {
        sound_table* next = tables->next;
        free_table(tables);
        tables = next;
    }
    auto* waves = array_items<cached_wave>(&waveforms);
    for (int32_t i = 0; i < waveforms.count; i++) checked_free(waves[i].samples);
    array_free(&waveforms);
}

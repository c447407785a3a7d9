// Reads arbitrary input as an engine description (then synthesises a block
// of sound from it over the built-in table, where a wild rate or scale
// would overflow) or as a sound table. The first byte picks which; the next
// four give the rpm and the load of the synthesis.
#include "bike/engine_description.h"
#include "bike/engine_sound.h"
#include "bike/sound_tables.h"
#include "fuzz/memory_stream.h"

#include <cstring>

namespace {

const uint8_t* table_bytes;
size_t table_size;

vfs_file* open_table(const char*)
{
    return open_memory_stream(table_bytes, table_size);
}

engine_sound sound;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5 || size > 1u << 16)
        return 0;
    const int reader = data[0] & 1;
    const float rpm = (float)(data[1] | data[2] << 8) * 0.5f;
    const float torque = (float)(int8_t)data[3];
    data += 5;
    size -= 5;
    // A description naming a sound table reads the same bytes as one.
    table_bytes = data;
    table_size = size;
    engine_sound_open = open_table;
    if (reader == 0) {
        build_builtin_engine_sounds();
        // As setup_engine_sound prepares a description read from a file.
        engine_description description = *builtin_engine_description(FOUR_STROKE_ENGINE);
        build_pipe_table(&description, 1, 1, 0, 0, ENGINE_PIPE_TAPS - 1);
        vfs_file* stream = open_memory_stream(data, size);
        if (!stream)
            return 0;
        read_engine_description(stream, &description);
        close_memory_stream(stream);
        if (description.bias_count <= 0) {
            description.bias[0] = 0;
            description.bias_count = 1;
        }
        if (description.scale_count <= 0) {
            description.scale[0] = 1;
            description.scale_count = 1;
        }
        memset(&sound, 0, sizeof sound);
        sound.description = description;
        sound.write_position = ENGINE_START_WRITE;
        sound.firing_rate = 10;
        sound.previous_rpm = 1000;
        const sound_table_entry* first = &description.table->entries[0];
        for (waveform_reader& reader : sound.readers)
            reader = { first->waveform, first->length, 0, 0, 0 };
        synthesise_engine_sound(&sound, rpm, torque, 4096);
    } else {
        read_sound_table("fuzz");
    }
    free_sound_tables();
    forget_builtin_engine_sounds();
    return 0;
}

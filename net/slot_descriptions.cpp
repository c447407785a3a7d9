// The server's descriptions of the slots' riders and the check of their
// texture names.
#include "net/slot_descriptions.h"

#include <cstring>

#include "core/array.h"
#include "core/file_index.h"
#include "core/intern.h"
#include "frontend/variants.h"
#include "race/race_grid.h"

// Cuts a slot's description text into fields, keeps them in a table of records and reads them back
// for display and for the race grid. Bike and name are interned, while a texture name is stored
// only once it is found in the matching variant list. The bike has to be settled before the
// textures, because the bike graphics list depends on it. The number handed out by the readers
// points into the record itself, so it changes when the slot is described again or cleared.
net_slot_record net_slot_descriptions[160];

namespace {

// The bike graphics variants of the last bike asked about (the Bike
// Graphics list holds only the chosen bike's).
variant_list other_bike_variants;
// Null until the first bike list is built; afterwards it tells which prefix other_bike_variants
// was built for.
const char* other_bike_prefix;

int list_holds(const variant_list* list, const char* name)
{
    const char* const* names = array_items<const char*>(&list->names);
    // Entry 0 is left out of the search, so a name that stands only there counts as not in the
    // list.
    for (int32_t i = 1; i < list->names.count; i++)
        if (names[i] && strcmp(names[i], name) == 0)
            return 1;
    return 0;
}

// A field of at most `size` - 1 characters from [from, to).
void copy_field(const char* from, const char* to, char* out, size_t size)
{
    // A longer field is cut, not refused: with the 4 bytes of the record's number, "1234" is
    // stored as "123".
    size_t n = (size_t)(to - from);
    if (n >= size)
        n = size - 1;
    memcpy(out, from, n);
    out[n] = 0;
}

} // namespace

int net_texture_name_allowed(int32_t field, const char* bike, const char* name)
{
    if (!name || name[0] != '@' || !name[1])
        return 0;
    switch (field) {
    case net_texture_rider:
        return list_holds(&appearance_variants[variant_riding_gear], name);
    case net_texture_head:
        return list_holds(&appearance_variants[variant_helmet], name);
    case net_texture_wheel:
        return list_holds(&appearance_variants[variant_wheel_graphics], name);
    case net_texture_bike: {
        const char* prefix = bike ? bike_graphics_prefix_of(bike) : nullptr;
        if (!prefix)
            return 0;
        // The prefixes are compared by address, not by text, so this relies on each prefix keeping
        // its own address. The list is rebuilt only when the bike graphics asked about change.
        if (prefix != other_bike_prefix) {
            build_variant_list(&other_bike_variants, file_index_build(), prefix);
            other_bike_prefix = prefix;
        }
        return list_holds(&other_bike_variants, name);
    }
    default:
        return 0;
    }
}

void set_slot_description(int32_t slot, const char* text)
{
    if (slot < 0 || slot >= 160 || !text)
        return;
    net_slot_record& record = net_slot_descriptions[slot];
    const char* line_end = strchr(text, '\n');
    const char* first_end = line_end ? line_end : text + strlen(text);

    // The first line: up to five fields split at '|'.
    const char* fields[5] = {};
    char values[5][256];
    const char* at = text;
    // The test allows at == first_end, so "bike|" yields two fields, "bike" and an empty one, and
    // even an empty text yields an empty first field. That keeps an empty field, which resets a
    // texture, apart from an absent one, which leaves it alone.
    for (int k = 0; k < 5 && at <= first_end; k++) {
        const char* bar = (const char*)memchr(at, '|', (size_t)(first_end - at));
        const char* end = bar ? bar : first_end;
        copy_field(at, end, values[k], sizeof values[k]);
        fields[k] = values[k];
        if (!bar)
            break;
        at = bar + 1;
    }
    // Interned because values is a stack array and the record outlives this call.
    if (fields[0])
        record.bike = intern_string(fields[0]);
    const char* bike = record.bike;
    const char** textures[4] = {&record.rider_texture, &record.bike_texture, &record.wheel_texture,
                                &record.head_texture};
    // The fields come as gear, bike graphics, wheels, helmet, an order the enum does not share;
    // this array must stay in step with textures above.
    const int32_t kinds[4] = {net_texture_rider, net_texture_bike, net_texture_wheel, net_texture_head};
    for (int k = 0; k < 4; k++) {
        if (!fields[k + 1])
            continue;
        // An empty field or a name that is not one of the game's variants
        // means the bike's own texture.
        *textures[k] = net_texture_name_allowed(kinds[k], bike, fields[k + 1]) ? intern_string(fields[k + 1]) : nullptr;
    }

    // A text of one line updates the bike and textures only; number and name keep what an earlier
    // description gave them.
    if (!line_end)
        return;
    const char* number = line_end + 1;
    const char* number_end = strchr(number, '\n');
    copy_field(number, number_end ? number_end : number + strlen(number), record.number, sizeof record.number);
    if (!number_end)
        return;
    const char* name = number_end + 1;
    // The name ends at a further line break, if there is one, and what follows it is ignored.
    const char* name_end = strchr(name, '\n');
    char name_text[256];
    copy_field(name, name_end ? name_end : name + strlen(name), name_text, sizeof name_text);
    record.name = intern_string(name_text);
}

void clear_slot_descriptions()
{
    // Zero bytes stand for null pointers and an empty number. The interned texts are only let go
    // of here, not released.
    memset(net_slot_descriptions, 0, sizeof net_slot_descriptions);
}

void net_slot_description(int32_t slot, const char** number, const char** bike, const char** name)
{
    *number = *bike = *name = "";
    if (slot < 0 || slot >= 160)
        return;
    const net_slot_record& record = net_slot_descriptions[slot];
    *number = record.number;
    if (record.bike)
        *bike = record.bike;
    if (record.name)
        *name = record.name;
}

int net_server_rider_identity(int32_t slot, grid_rider* rider)
{
    if (slot < 0 || slot >= 160)
        return 0;
    const net_slot_record& record = net_slot_descriptions[slot];
    // Bike and name are tested as pointers, so an empty but stored text still counts as a
    // description.
    if (!record.bike && !record.name && !record.number[0])
        return 0;
    rider->number = record.number;
    rider->bike = record.bike;
    rider->name = record.name ? record.name : "";
    rider->rider_texture = record.rider_texture;
    rider->head_texture = record.head_texture;
    rider->bike_texture = record.bike_texture;
    rider->wheel_texture = record.wheel_texture;
    return 1;
}

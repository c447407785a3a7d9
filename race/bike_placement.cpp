#include "race/bike_placement.h"

#include <cmath>
#include <cstring>

#include "bike/bike_assembly.h"
#include "bike/ground_contacts.h"
#include "bike/rider_slot.h"
#include "platform/log.h"
#include "terrain/terrain.h"

namespace {

const float row_spacing = 10; // ft between rows
const float first_row_offset = 0.0625f; // rows; 0.625 ft behind the gate
const float gateless_spacing = 5; // ft between riders without gates

grid_place behind_gate(const start_gate& gate, float distance)
{
    const float h = gate.heading;
    return {gate.position[0] + std::sin(h) * distance, gate.position[2] + std::cos(h) * distance, h};
}

} // namespace

grid_place grid_place_of(int32_t k, const start_gate* gates, int32_t n, float extent)
{
    if (n <= 0) return {extent / 2 + gateless_spacing * (float)k, extent / 2, 0};
    const int32_t row = k / n;
    return behind_gate(gates[k % n], ((float)row + first_row_offset) * row_spacing);
}

grid_place warm_up_place(const start_gate* gates, int32_t n, float extent)
{
    if (n <= 0) return {extent / 2, extent / 2, 0};
    return behind_gate(gates[0], first_row_offset * row_spacing);
}

int32_t online_place_number(int32_t n, int32_t c, int32_t p)
{
    const int32_t place = n + c;
    return n <= p && p <= place ? place + 1 : place;
}

const char* current_bike_name(const char* name)
{
    static const char* const aliases[][2] = {
        {"crf250", "crf250(2008)"},
        {"kx250f", "kx250f(2008)"},
        {"rmz250", "rmz250(2008)"},
        {"yz250f", "yz250f(2008)"},
    };
    if (!name) return name;
    for (const auto& alias : aliases)
        if (strcmp(name, alias[0]) == 0) return alias[1];
    return name;
}

int set_down_rider(rider_slot* slot, const terrain* ground, const grid_place& place)
{
    // The raw element under the place, not interpolated: the lifting below
    // finds the height the bike fits at.
    const int32_t last = ground->n - 1;
    int32_t column = (int32_t)(place.x / ground->spacing);
    int32_t row = (int32_t)(place.z / ground->spacing);
    column = column < 0 ? 0 : column > last ? last : column;
    row = row < 0 ? 0 : row > last ? last : row;
    float y = ground->heights[row * ground->n + column];
    // Bounded: a bike whose shapes reach into the ground however high it
    // stands (a broken height field, a bad shape) would be lifted for ever.
    for (int32_t step = 0; step <= SET_DOWN_STEPS; step++) {
        reset_rider(slot);
        rotate_rider(slot, 0, 1, 0, place.heading);
        translate_rider(slot, place.x, y, place.z);
        if (!rider_ground_contacts(slot)) return 1;
        y += SET_DOWN_STEP;
    }
    log_printf("Rider in slot %d still touches the ground %g ft above its place\n", slot->slot,
               (double)((float)SET_DOWN_STEPS * SET_DOWN_STEP));
    return 0;
}

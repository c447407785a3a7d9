// The position log's points and their drawing-order array.
#include "frontend/position_log.h"

#include <cmath>
#include <cstring>

#include "bike/rider_services.h"
#include "core/array.h"
#include "platform/log.h"

// Keeps the logged points in one growable array and scratch space for sorting them in another.
// Creation also puts the append and distance functions into rider_services, through which the
// rider code reaches the log. Appending creates the log if that has not happened yet.
growable_array position_log_points;
growable_array position_log_order;

void create_position_log()
{
    // Arrays that already have storage are left alone, so a repeated call keeps the logged points.
    if (!position_log_points.items)
        array_init(&position_log_points, (int32_t)sizeof(position_log_entry), 16);
    if (!position_log_order.items)
        array_init(&position_log_order, (int32_t)(2 * sizeof(int32_t)), 16);
    rider_services.append_log_point = append_log_point;
    rider_services.distance_to_last_log_point = distance_to_last_log_point;
}

void free_position_log()
{
    // The hooks go first, so nothing can reach the log through them once its arrays are freed.
    rider_services.append_log_point = nullptr;
    rider_services.distance_to_last_log_point = nullptr;
    array_free(&position_log_points);
    array_free(&position_log_order);
}

void append_log_point(float x, float y, float z, const char* text)
{
    // The entry is large; build it in static storage rather than on the stack.
    static position_log_entry entry;
    if (!position_log_points.element_size)
        create_position_log();
    // Clears the previous point's text from the static entry; a null text therefore gives an empty
    // label.
    memset(&entry, 0, sizeof entry);
    entry.x = x;
    entry.y = y;
    entry.z = z;
    if (text) {
        strncpy(entry.text, text, position_log_text_bytes - 1);
        entry.text[position_log_text_bytes - 1] = 0;
    }
    if (!array_append(&position_log_points, &entry))
        log_printf("The position log is full: a point was dropped\n");
}

float distance_to_last_log_point(float x, float y, float z)
{
    if (position_log_points.count <= 0)
        return 1000000.0f;
    const position_log_entry& last = array_items<position_log_entry>(&position_log_points)[position_log_points.count - 1];
    const float dx = x - last.x, dy = y - last.y, dz = z - last.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void clear_position_log()
{
    // Only the counts drop to 0; the storage stays for reuse.
    position_log_points.count = 0;
    position_log_order.count = 0;
}

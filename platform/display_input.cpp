/*
 * Carries key and button events from the window's thread and the devices to the code that takes
 * them, through one ring behind the event mutex. Taking an event tries the ring, polls the devices
 * only when that yields nothing, then tries once more. Devices are linked newest first, and ids
 * and names are looked up by walking that list. Axis names pass through a growing array between
 * begin_axis_names and finish_axis_names, which turns it into the final list.
 */
#include "platform/display_input.h"

#include "platform/clock.h"
#include "platform/control_names.h"
#include "platform/log.h"

#include <cstdlib>
#include <cstring>

namespace {

// Holds the event mutex for a scope.
struct event_lock {
    pthread_mutex_t* mutex;
    explicit event_lock(display_input* input) : mutex(&input->event_mutex) { pthread_mutex_lock(mutex); }
    ~event_lock() { pthread_mutex_unlock(mutex); }
    event_lock(const event_lock&) = delete;
    event_lock& operator=(const event_lock&) = delete;
};

} // namespace

void init_display_input(display_input* input)
{
    // Zeroing is also the ring's set-up: head 0 with count 0 is an empty ring.
    memset(input, 0, sizeof *input);
    pthread_mutex_init(&input->event_mutex, nullptr);
}

void free_display_input(display_input* input)
{
    free_axis_names(input);
    pthread_mutex_destroy(&input->event_mutex);
}

void queue_input_event(display_input* input, uint32_t code, int32_t pressed, int32_t seconds,
                       int32_t microseconds)
{
    event_lock lock(input);
    push_input_event(&input->ring, code, pressed, seconds, microseconds);
}

void queue_input_event_now(display_input* input, uint32_t code, int32_t pressed)
{
    int32_t seconds, microseconds;
    get_time(&seconds, &microseconds);
    queue_input_event(input, code, pressed, seconds, microseconds);
}

int take_input_event(display_input* input, uint32_t* code, int32_t* pressed, int32_t* seconds,
                     int32_t* microseconds)
{
    {
        // The block drops the lock before the poll. The mutex has default attributes, so the
        // thread holding it must not lock it again, as a device queueing an event would.
        event_lock lock(input);
        if (pop_input_event(&input->ring, code, pressed, seconds, microseconds))
            return 1;
    }
    // The devices push their changes through the mutex themselves.
    poll_devices(input->devices);
    event_lock lock(input);
    return pop_input_event(&input->ring, code, pressed, seconds, microseconds);
}

int take_input_event_before(display_input* input, uint32_t* code, int32_t* pressed,
                            int32_t limit_seconds, int32_t limit_microseconds)
{
    {
        event_lock lock(input);
        if (pop_input_event_before(&input->ring, code, pressed, limit_seconds, limit_microseconds))
            return 1;
    }
    // The poll also runs when the oldest event is merely too late. What it adds normally queues
    // behind that event, so the second try then fails as well.
    poll_devices(input->devices);
    event_lock lock(input);
    return pop_input_event_before(&input->ring, code, pressed, limit_seconds, limit_microseconds);
}

static bool device_id_taken(display_input* input, uint32_t id)
{
    for (input_device* d = input->devices; d; d = d->next)
        if (d->device_id == id)
            return true;
    return false;
}

// Sums the characters at even and odd places separately, so that swapping neighbours changes the
// id. "ab" gives 98 * 256 + 97 = 0x6261, hence 0x62610000; a second device of that name steps on
// to 0x62620000. A step past 0x7fff0000 wraps to 0, which is refused, and goes on to 0x00010000.
uint32_t make_device_id(display_input* input, const char* device_name)
{
    const uint32_t id_mask = 0x7fff0000u;
    int32_t even = 0, odd = 0;
    for (int32_t i = 0; device_name[i]; i++) {
        // The cast gives the same id whether plain char is signed or not.
        int32_t c = (signed char)device_name[i];
        if (i % 2 == 0)
            even += c;
        else
            odd += c;
    }
    // Unsigned all the way: names with bytes above 127 make the sum negative.
    uint32_t id = ((uint32_t)(odd * 256 + even) << 16) & id_mask;
    // Stepping stays inside bits 16-30: bit 31 marks a release in the ring.
    while (id == 0 || device_id_taken(input, id))
        id = (id + 0x10000u) & id_mask;
    return id;
}

// An id counts as taken only once its device is linked here, so link each device before making the
// next one's id.
int add_device(display_input* input, input_device* device)
{
    device->owner = input;
    device->next = input->devices;
    input->devices = device;
    return 1;
}

input_device* find_device(display_input* input, const char* name)
{
    for (input_device* d = input->devices; d; d = d->next)
        if (strcmp(d->name, name) == 0)
            return d;
    return nullptr;
}

// The next link is read after the poll returns, so a poll operation must not destroy its own
// device.
void poll_devices(input_device* first)
{
    for (input_device* d = first; d; d = d->next)
        if (d->key_events)
            d->ops->poll(d);
}

void close_devices(display_input* input)
{
    // All axes are closed in a first pass, while every device still exists. One close_axes call
    // serves however many users a device has.
    for (input_device* d = input->devices; d; d = d->next) {
        if (d->axis_users > 0) {
            d->ops->close_axes(d);
            d->axis_users = 0;
        }
    }
    while (input->devices) {
        input_device* d = input->devices;
        // Unlinked first: the record, with its next link, may not be read after destroy.
        input->devices = d->next;
        d->ops->destroy(d);
    }
}

void begin_axis_names(display_input* input)
{
    growable_array* names = (growable_array*)calloc(1, sizeof(growable_array));
    if (names) {
        names->element_size = sizeof(const char*);
        names->items = malloc(16 * sizeof(const char*));
        // Without a block the capacity must be 0, so that it never claims room that is not there.
        names->capacity = names->items ? 16 : 0;
    }
    input->axis_names_building = names;
}

void finish_axis_names(display_input* input)
{
    growable_array* names = input->axis_names_building;
    // From here on add_axis_name finds no list and returns 0.
    input->axis_names_building = nullptr;
    const char* end = nullptr;
    if (!names || !platform_array_append(names, &end)) {
        // Nothing usable was built: an empty list still ends in NULL.
        if (names)
            free(names->items);
        free(names);
        input->axis_names = (const char**)calloc(1, sizeof(const char*));
        return;
    }
    // A failed realloc leaves the old block valid, so that one is kept instead.
    void* shrunk = realloc(names->items, (size_t)names->count * sizeof(const char*));
    input->axis_names = (const char**)(shrunk ? shrunk : names->items);
    // Only the array's header goes; its items now belong to axis_names.
    free(names);
}

void free_axis_names(display_input* input)
{
    free(input->axis_names);
    input->axis_names = nullptr;
}

int add_axis_name(display_input* input, const char* name)
{
    growable_array* names = input->axis_names_building;
    if (!names)
        return 0;
    const char** items = (const char**)names->items;
    for (int32_t i = 0; i < names->count; i++)
        if (strcmp(items[i], name) == 0)
            return 1;
    // The list keeps the interned pointer, not the caller's, and free_axis_names frees only the
    // array. A repeated name has already returned 1 above without being interned again.
    const char* interned = intern_name(name);
    if (!interned)
        return 0;
    return platform_array_append(names, &interned);
}

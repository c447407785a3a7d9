// The binding capture: watching the keys and the axes, and binding the winner.
#include "frontend/binding_capture.h"

#include <cmath>

#include "core/alloc.h"
#include "core/intern.h"
#include "frontend/main_loop.h"
#include "frontend/widgets.h"
#include "platform/display.h"
#include "platform/input_events.h"
#include "platform/log.h"
#include "platform/main_handles.h"
#include "render/render_options.h"

binding_capture_state binding_capture;

namespace {

int is_key(uint32_t key, uint32_t code)
{
    // A code of 0 means no key, so a menu key without a code matches nothing.
    return code != 0 && key == code;
}

int verbose()
{
    return render_options.verbose > 0;
}

float axis_reading(axis_handle* handle)
{
    return (float)read_axis(handle) / 32768.0f;
}

// Closes every watch but the one kept (-1: none) and ends the capture.
void end_capture(int32_t kept)
{
    // The kept handle now belongs to the binding, so closing it here would leave the binding with
    // a dead axis.
    for (int32_t i = 0; i < binding_capture.watch_count; i++)
        if (i != kept && binding_capture.watches[i].handle)
            close_axis(binding_capture.watches[i].handle);
    checked_free(binding_capture.watches);
    // Clearing the state is what ends the capture, and the watches are already freed. Callers must
    // therefore take what they need from both beforehand.
    binding_capture = binding_capture_state{};
    if (verbose())
        log_printf("Done watching pots\n");
}

void drop_previous_axis(control_binding* binding)
{
    if (binding->axis)
        close_axis(binding->axis);
    binding->axis = nullptr;
}

void bind_axis(int32_t index)
{
    axis_watch& w = binding_capture.watches[index];
    control_binding* b = binding_capture.binding;
    drop_previous_axis(b);
    // write_binding and resolve_binding look at the key name first, so it has to go for the axis
    // to count.
    b->key_name = nullptr;
    b->key_code = 0;
    b->axis_name = intern_string(w.name);
    b->axis = w.handle;
    // The range leaves a sixteenth of the travel free at either end. The sign is kept: a rest of 0
    // and a farthest reading of -0.8 give low -0.05 and high -0.75.
    const float travel = w.farthest - w.rest;
    b->axis_low = w.rest + travel / 16.0f;
    b->axis_high = w.rest + 15.0f * travel / 16.0f;
    end_capture(index);
}

void bind_key()
{
    control_binding* b = binding_capture.binding;
    drop_previous_axis(b);
    b->key_name = intern_string(binding_capture.key_name);
    b->key_code = binding_capture.key_code;
    b->axis_name = nullptr;
    end_capture(-1);
}

} // namespace

void start_binding_capture(control_binding* binding, uint32_t key)
{
    const int starts = is_key(key, menu_keys.enter) || is_key(key, menu_keys.keypad_enter) ||
                       (is_key(key, menu_keys.cursor_left) && mouse_in_rect(&binding->rect));
    if (!starts || !binding)
        return;
    // A capture still running for another row is ended first, which closes its axes before the
    // watch list is replaced.
    if (binding_capture.binding)
        cancel_binding_capture();
    binding_capture.binding = binding;
    binding_capture.key_code = 0;
    binding_capture.key_name = nullptr;
    binding_capture.last_change = running_time;
    const char* const* names = main_display ? get_axis_names(main_display) : nullptr;
    if (verbose())
        log_printf("Watching pots\n");
    int32_t count = 0;
    while (names && names[count])
        count++;
    // Without axes the capture stays active and waits for a key alone.
    if (!count)
        return;
    binding_capture.watches = (axis_watch*)xmalloc((uint32_t)(sizeof(axis_watch) * (size_t)count));
    binding_capture.watch_count = count;
    for (int32_t i = 0; i < count; i++) {
        axis_watch& w = binding_capture.watches[i];
        w.name = names[i];
        w.handle = open_axis(main_display, names[i]);
        // Travel is measured from where the axis stands now, so one that does not rest at 0 is not
        // taken for a pushed one.
        w.rest = w.farthest = w.handle ? axis_reading(w.handle) : 0.0f;
        if (verbose())
            log_printf("\t%s %s\n", names[i], w.handle ? "Ok" : "Failed");
    }
}

int binding_capture_running()
{
    return binding_capture.binding != nullptr;
}

void binding_capture_key(uint32_t code)
{
    if (!binding_capture.binding)
        return;
    if (is_key(code, menu_keys.esc)) {
        end_capture(-1);
        return;
    }
    // A typed character always follows the key press that made it (the
    // Enter that started the capture among them), and that key is the one
    // to bind.
    if (code < 256 || binding_capture.key_code)
        return;
    const char* name = main_display ? key_name_from_code(main_display, code) : nullptr;
    // Bindings are stored by name, so a key without one is passed over and the capture goes on
    // waiting.
    if (!name)
        return;
    binding_capture.key_code = code;
    binding_capture.key_name = name;
    binding_capture.last_change = running_time;
}

void binding_capture_tic()
{
    if (!binding_capture.binding)
        return;
    for (int32_t i = 0; i < binding_capture.watch_count; i++) {
        axis_watch& w = binding_capture.watches[i];
        if (!w.handle)
            continue;
        const float v = axis_reading(w.handle);
        const float e = w.farthest;
        // Distance from rest counts in both directions. The farthest reading is kept, so an axis
        // that has been let go again can still win.
        if (std::fabs(w.rest - v) > std::fabs(w.rest - e)) {
            w.farthest = v;
            binding_capture.last_change = running_time;
        }
        // The settle time is shared: a key press or another axis going farther restarts it for
        // all. An axis that got from 0 to 0.6 wins after more than 0.25 s without such a change;
        // one that got to 0.4 does not.
        if (running_time > binding_capture.last_change + capture_settle_seconds && std::fabs(w.rest - e) > 0.5f) {
            bind_axis(i);
            // bind_axis has freed the watches, so the loop must not go on.
            return;
        }
    }
    // Reached when no axis has won, so an axis goes before a key that settles on the same tic.
    if (binding_capture.key_code && running_time > binding_capture.last_change + capture_settle_seconds)
        bind_key();
}

void cancel_binding_capture()
{
    if (binding_capture.binding)
        end_capture(-1);
}

// A device for tests of the naming and axis code: counts what is asked of it
// and reads back axis index x 10.
#pragma once
#include "platform/input_device.h"

struct fake_device {
    input_device device;
    int enable_calls;
    int open_calls;
    int close_calls;
    int destroy_calls;
    int open_result;
};

// Zeroes the record and sets it up with this name and these counts. The name
// must outlive the device.
void make_fake_device(fake_device* fake, const char* name, int32_t buttons, int32_t axes);

#include "platform/display_input.h"

// A display's input half for a test, set up and freed with the scope. Its
// devices are the test's to close.
struct scoped_display_input {
    display_input input;
    scoped_display_input() { init_display_input(&input); }
    ~scoped_display_input() { free_display_input(&input); }
    scoped_display_input(const scoped_display_input&) = delete;
    scoped_display_input& operator=(const scoped_display_input&) = delete;
};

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

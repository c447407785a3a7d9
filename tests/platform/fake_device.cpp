/*
 * Supplies an operations table whose calls are counted in the record around the device, so a test
 * can see which were made. Reading and polling leave no count.
 */
#include "tests/platform/fake_device.h"

#include <cstring>

namespace {

// The device is the record's first member, so both have the same address; this holds only for a
// device inside a fake_device.
fake_device* fake_of(input_device* device)
{
    return (fake_device*)device;
}

int32_t fake_enable(input_device* device)
{
    fake_of(device)->enable_calls++;
    return 1;
}

int32_t fake_open(input_device* device)
{
    fake_of(device)->open_calls++;
    return fake_of(device)->open_result;
}

void fake_close(input_device* device)
{
    fake_of(device)->close_calls++;
}

int32_t fake_read(input_device*, int32_t axis)
{
    return axis * 10;
}

void fake_poll(input_device*)
{
}

void fake_destroy(input_device* device)
{
    fake_of(device)->destroy_calls++;
}

const input_device_ops fake_ops = { fake_enable, fake_open, fake_close, fake_read, fake_poll, fake_destroy };

} // namespace

void make_fake_device(fake_device* fake, const char* name, int32_t buttons, int32_t axes)
{
    memset(fake, 0, sizeof *fake);
    fake->device.name = name;
    fake->device.button_count = buttons;
    fake->device.axis_count = axes;
    fake->device.ops = &fake_ops;
    fake->open_result = 1;
}

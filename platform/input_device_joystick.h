// Generic controllers: every joystick that is not a pad (pads too when the
// option `xinput` is off) and, with the option `dinputsticksonly` off, the
// mouse with relative axes. Button changes are buffered with their own time
// stamps as SDL reports them and turned into events when the device is
// polled or read.
#pragma once
#include <cstdint>

struct display_input;
struct input_device;

// Buffered button changes per device; more are not kept (the button states
// are then read afresh at the next poll).
const int32_t device_buffer_size = 25;

// Adds every generic controller and the aliases of the old control names
// ("mouse-x", "joystick-a-1", ...). 1, or 0 when these devices are off or
// unavailable.
int discover_directinput(display_input* input);

// The time at which a device's event stamped `stamp_ms` is queued: the stamp
// less the adjustment, but never later than now; a stamp ahead of now sets
// the adjustment to how far ahead it was.
int64_t adjust_device_stamp(int32_t* adjustment, int64_t stamp_ms, int64_t now_ms);

// Buffers a button change of a generic device, stamped on the platform timer
// (as the SDL event intake does). Ignored while the device is not acquired.
void buffer_device_button(input_device* device, int32_t button, int32_t down, int64_t stamp_ms);

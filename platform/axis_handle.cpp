/*
 * Turns an axis name into a handle, counting handles per device in axis_users so that the first
 * one opens the device's axes and the last one closes them. A handle keeps a plain pointer to its
 * device and must be closed while that device still exists.
 */
#include "platform/axis_handle.h"

#include "platform/control_names.h"
#include "platform/display_input.h"

#include <cstdio>
#include <cstdlib>

axis_handle* open_axis(display_input* input, const char* name)
{
    name = resolve_alias(name);
    char device_name[device_name_max + 1];
    int index;
    // In the second form %63s stops at white space, so a device name containing a blank can only
    // match the dotted form.
    if (sscanf(name, "%63[^.].axis[%d]", device_name, &index) != 2 &&
        sscanf(name, "%63s axis %d", device_name, &index) != 2)
        return nullptr;
    if (index < 0)
        return nullptr;
    input_device* device = find_device(input, device_name);
    if (!device || index >= device->axis_count)
        return nullptr;
    axis_handle* handle = (axis_handle*)malloc(sizeof(axis_handle));
    if (!handle)
        return nullptr;
    if (device->axis_users == 0 && !device->ops->open_axes(device)) {
        free(handle);
        return nullptr;
    }
    device->axis_users++;
    handle->device = device;
    handle->axis = index;
    return handle;
}

int32_t read_axis(axis_handle* handle)
{
    return handle->device->ops->read(handle->device, handle->axis);
}

void close_axis(axis_handle* handle)
{
    input_device* device = handle->device;
    device->axis_users--;
    if (device->axis_users <= 0) {
        device->ops->close_axes(device);
        device->axis_users = 0;
    }
    free(handle);
}

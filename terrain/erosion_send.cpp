// The hand-over of finished erosion records.
#include "terrain/erosion_send.h"

#include "terrain/erode_queue.h"

void (*erosion_network_sender)(const uint8_t* record, int32_t length) = nullptr;

void send_erosion_record(const uint8_t* record, int32_t length)
{
    // Exactly one route is taken: with a sender set, nothing is queued here, so local digging is
    // the sender's task.
    if (erosion_network_sender)
        erosion_network_sender(record, length);
    else
        enqueue_erosion_message(record, length);
}

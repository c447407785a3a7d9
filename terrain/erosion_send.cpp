#include "terrain/erosion_send.h"

#include "terrain/erode_queue.h"

void send_erosion_record(const uint8_t* record, int32_t length)
{
    // The network client fills the connected path: a reliable message holding the race id and the record.
    enqueue_erosion_message(record, length);
}

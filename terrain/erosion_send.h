// Where a finished erosion record goes: to the network client when it has
// put its sender here (it sends the record to the race server while
// connected and queues it here while offline), else straight into this
// machine's erode queue.
#pragma once
#include <cstdint>

extern void (*erosion_network_sender)(const uint8_t* record, int32_t length);

void send_erosion_record(const uint8_t* record, int32_t length);

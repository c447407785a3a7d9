// Where a finished erosion record goes: to the race server when connected,
// else straight into this machine's erode queue.
#pragma once
#include <cstdint>

void send_erosion_record(const uint8_t* record, int32_t length);

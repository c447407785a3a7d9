// Track script steps that wait for the network client's connection state machine.
#include "script/later_steps.h"

void script_broadcast_to_server(const char*)
{
    // Queues the text with the race id as a reliable script message.
}

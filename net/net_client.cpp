// The network client's connection record.
#include "net/net_client.h"

// The first setup-change report is due 5 s after start-up.
net_client_state net_client = {.socket = -1, .server = {}, .own_slot = 160, .setup_report_time = 5.0};

int net_socket_open()
{
    return net_client.socket != -1;
}
